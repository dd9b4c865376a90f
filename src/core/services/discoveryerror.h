#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// The advertising socket could not be bound. Every other discovery failure is
// silent; this one reaches whoever started advertising.
class DiscoveryError : public std::runtime_error
{
public:
    explicit DiscoveryError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
