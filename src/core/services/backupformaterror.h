#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// A backup text that cannot be used at all; what() is the message shown to
// the user as it is. Raised before anything is stored.
class BackupFormatError : public std::runtime_error
{
public:
    explicit BackupFormatError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
