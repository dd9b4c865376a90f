#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace tallowick {

// A stored identity text could not be read. The stored text is left exactly
// as it was: the device must never silently become another device or leave
// its vault, so the caller stops instead of starting afresh.
class StoredIdentityError : public std::runtime_error
{
public:
    StoredIdentityError(const QString &key, const std::string &reason)
        : std::runtime_error("stored \"" + key.toStdString() + "\" cannot be read: " + reason)
        , m_key(key)
        , m_reason(reason)
    {}

    QString key() const { return m_key; }
    std::string reason() const { return m_reason; }

private:
    QString m_key;
    std::string m_reason;
};

} // namespace tallowick
