#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tallowick {

class TallowickDatabase;

// What an import did, in the words shown to the user.
struct ImportResult
{
    QString message;
};

// The whole vault as one JSON text, and such a text read back into a vault.
// Import adds and replaces records by uuid and never deletes; device
// settings, identity and widget configurations are not part of a backup.
class BackupService
{
public:
    explicit BackupService(TallowickDatabase &database);

    // The backup document, two-space indented, records exactly as stored.
    std::string exportJsonUtf8() const;
    QString exportJson() const;

    // Raises BackupFormatError (nothing stored) when the text is blank, not
    // JSON, not an object, or holds no usable record; ImportFailedError when
    // a record fails to decode or store, keeping what was stored before it.
    // Records are stored as they are: not stamped, not marked dirty, not
    // pushed.
    ImportResult importJson(std::string_view utf8);
    ImportResult importJson(const QString &text);

private:
    TallowickDatabase &m_database;
};

} // namespace tallowick
