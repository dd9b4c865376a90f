#pragma once

#include <stdexcept>
#include <string>

namespace tallowick {

// A backup import that stopped at a record it could not read or store. The
// records stored before that one stay stored. what() is the full text shown
// to the user ("Import failed: " and the cause); cause() is the bare error.
class ImportFailedError : public std::runtime_error
{
public:
    explicit ImportFailedError(const std::string &cause)
        : std::runtime_error("Import failed: " + cause)
        , m_cause(cause)
    {}

    const std::string &cause() const { return m_cause; }

private:
    std::string m_cause;
};

} // namespace tallowick
