#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// A record's JSON form could not be read. Callers decide what it means:
// backup import reports it to the user, sync treats it as a parse error.
class DecodeError : public std::runtime_error
{
public:
    explicit DecodeError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
