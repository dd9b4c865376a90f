#pragma once

#include "services/backupservice.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <string>

namespace tallowick {

// Copies of the vault taken just before an import writes into it, kept as
// backup files in one folder (the data directory's "backups/"), so an import
// that replaced newer notes can be undone by importing the copy. Only the
// newest kKept files stay; older ones are removed after each new copy.
class AutomaticBackups
{
public:
    static constexpr int kKept = 10;

    struct Entry
    {
        QString path;
        // When the copy was taken, UTC, read from the file name.
        QDateTime takenAt;
    };

    explicit AutomaticBackups(const QString &folder);
    // The folder the program keeps its copies in for one data directory.
    static QString folderFor(const QString &dataDir);

    QString folder() const { return m_folder; }

    // Writes the text as a new file (temporary file, then rename) and prunes
    // the oldest beyond kKept. Returns the new file's path; raises
    // std::runtime_error when the folder or file cannot be written.
    QString save(const std::string &utf8, const QDateTime &takenAtUtc = QDateTime::currentDateTimeUtc());
    // Newest first.
    QList<Entry> list() const;

    // Imports `text` the way BackupService does, after taking a copy of the
    // current vault when the text can import something at all: a text that
    // the import refuses before storing anything (blank, not JSON, not an
    // object, no usable record) costs no copy and raises the same error. A
    // copy that cannot be written stops the import before anything is
    // stored, with ImportFailedError naming why.
    ImportResult guardedImport(BackupService &backup, TallowickDatabase &database, const QString &text);
    // The copy guardedImport takes between reading the text and storing it,
    // in two halves for callers that run them apart: the vault's backup
    // text (empty when the vault is empty: no copy is needed), then saving
    // it (nothing for an empty text). Both raise ImportFailedError naming
    // why the copy could not be made.
    static std::string textBeforeImport(const BackupService &backup, const TallowickDatabase &database);
    void saveBeforeImport(const std::string &utf8);

    // Writes `utf8` to `path` atomically; raises std::runtime_error naming
    // the reason when it cannot.
    static void writeFileAtomically(const QString &path, const std::string &utf8);
    // The whole file as text; raises std::runtime_error when it cannot be read.
    static QString readFile(const QString &path);

private:
    void prune() const;

    QString m_folder;
};

} // namespace tallowick
