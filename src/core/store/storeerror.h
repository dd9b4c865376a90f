#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// The preferences store could not be opened, read or written, or a typed read
// found a value of another kind.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const std::string &message)
        : std::runtime_error(message)
    {}
};

} // namespace tallowick
