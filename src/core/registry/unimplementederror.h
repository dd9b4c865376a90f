#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// Raised by a registry entry that the entry point must override before use.
class UnimplementedError : public std::logic_error
{
public:
    explicit UnimplementedError(const std::string &message)
        : std::logic_error(message)
    {}
};

} // namespace tallowick
