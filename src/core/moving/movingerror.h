#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// A moving write that cannot be done; the message is meant for the user.
class MovingError : public std::runtime_error
{
public:
    explicit MovingError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
