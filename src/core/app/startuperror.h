#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// The program cannot start: the message is the one line the entry prints
// before it exits with status 1.
class StartupError : public std::runtime_error
{
public:
    explicit StartupError(const std::string &line)
        : std::runtime_error(line)
    {}
};

} // namespace tallowick
