#pragma once

#include "models/folder.h"
#include "models/locationpreset.h"
#include "models/note.h"
#include "models/schedule.h"
#include "models/sprint.h"
#include "models/tag.h"
#include "services/importfailederror.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace tallowick {

class TallowickDatabase;

// What an import did, in the words shown to the user.
struct ImportResult
{
    QString message;
};

// A backup text read into records, with nothing stored yet: what applying
// it stores, in order. Reading stops at the first record that does not
// decode; `failure` then holds its error, the records read before it are
// kept and every collection after it is empty.
struct DecodedBackup
{
    QList<NotePtr> notes;
    QList<FolderPtr> folders;
    QList<TagPtr> tags;
    QList<SprintPtr> sprints;
    QList<SchedulePtr> schedules;
    QList<LocationPresetPtr> presets;
    std::optional<ImportFailedError> failure;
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
    // pushed. The same as apply(decode(text)).
    ImportResult importJson(std::string_view utf8);
    ImportResult importJson(const QString &text);

    // The import in two halves. decode reads the text and touches no
    // storage, so it may run off the event-loop thread; it raises every
    // BackupFormatError. apply stores what decode read, notes in one write
    // and the other records one by one, then raises the decode failure, if
    // any, with the records before it stored.
    static DecodedBackup decode(std::string_view utf8);
    static DecodedBackup decode(const QString &text);
    ImportResult apply(const DecodedBackup &backup);

private:
    TallowickDatabase &m_database;
};

} // namespace tallowick
