#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// The sync host could not listen on its port (in use, no permission). The
// bootstrap turns it into the advertising state with this text.
class SyncHostError : public std::runtime_error
{
public:
    explicit SyncHostError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
