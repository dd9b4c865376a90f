#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// A pairing or trust operation was refused. what() is the sentence to show
// the user as it is.
class IdentityError : public std::runtime_error
{
public:
    explicit IdentityError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
