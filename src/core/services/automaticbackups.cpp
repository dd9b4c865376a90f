/*
 * Keeps JSON copies of the vault, named by a UTC time stamp, in one folder, and guards imports
 * with them. save writes a copy atomically, then prune removes all but the kKept newest, using the
 * order that list derives from file names. guardedImport first decodes the incoming text, then
 * copies the current vault unless it is empty, and only then applies the import. Copy failures are
 * turned into ImportFailedError.
 */
#include "automaticbackups.h"

#include "database/tallowickdatabase.h"
#include "services/importfailederror.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>

#include <stdexcept>

namespace tallowick {

namespace {

const QString kPrefix = QStringLiteral("backup-");
const QString kSuffix = QStringLiteral(".json");
// Sorts by time as text; UTC so the order survives zone changes.
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// Wraps any copy failure in the import's own error type, so callers of an import catch one kind of
// failure.
ImportFailedError copyFailed(const std::exception &e)
{
    return ImportFailedError(std::string("no automatic backup could be saved first (") + e.what() + ")");
}

// True only when all six kinds of record are empty; then a copy would have nothing to restore.
bool vaultIsEmpty(const TallowickDatabase &db)
{
    return db.allNotes().isEmpty() && db.allFolders().isEmpty() && db.allTags().isEmpty() &&
           db.allSprints().isEmpty() && db.allSchedules().isEmpty() && db.allLocationPresets().isEmpty();
}

} // namespace

AutomaticBackups::AutomaticBackups(const QString &folder)
    : m_folder(folder)
{}

QString AutomaticBackups::folderFor(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("backups"));
}

void AutomaticBackups::writeFileAtomically(const QString &path, const std::string &utf8)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
    const qint64 written = file.write(utf8.data(), qint64(utf8.size()));
    // A short write also fails; commit is then skipped and the temporary file is discarded.
    if (written != qint64(utf8.size()) || !file.commit())
        throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
}

QString AutomaticBackups::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
    return QString::fromUtf8(file.readAll());
}

QString AutomaticBackups::save(const std::string &utf8, const QDateTime &takenAtUtc)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder))
        throw std::runtime_error(("cannot create " + m_folder).toStdString());
    const QDir dir(m_folder);
    // A time given in any zone is converted to UTC first, so one instant always gives the same
    // stamp.
    const QString stamp = takenAtUtc.toUTC().toString(kStampFormat);
    // When this name is taken, the loop below tries names with -2, then -3, and so on, placed
    // before the suffix.
    QString path = dir.filePath(kPrefix + stamp + kSuffix);
    // Two copies within one millisecond keep both.
    for (int n = 2; QFile::exists(path); ++n)
        path = dir.filePath(kPrefix + stamp + QStringLiteral("-%1").arg(n) + kSuffix);
    writeFileAtomically(path, utf8);
    // Pruning runs after the new file exists, so the new copy counts among the kKept that are
    // kept.
    prune();
    return path;
}

QList<AutomaticBackups::Entry> AutomaticBackups::list() const
{
    QList<Entry> out;
    const QDir dir(m_folder);
    // Name order is time order; ties within a millisecond sort by counter.
    const QStringList names =
        dir.entryList({kPrefix + QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // The cut is the format's length, 19 characters, so a counter suffix such as -2 is dropped
        // and that copy gets the same time as its twin.
        const QString stamp = name.mid(kPrefix.size(), kStampFormat.size());
        QDateTime at = QDateTime::fromString(stamp, kStampFormat);
        // A matching file whose stamp does not parse is skipped, so it is never listed or pruned.
        if (!at.isValid())
            continue;
        // The stamp was written in UTC, so the parsed time is marked as UTC instead of local time.
        at.setTimeZone(QTimeZone::utc());
        // Prepending turns ascending name order into newest first.
        out.prepend(Entry{dir.filePath(name), at});
    }
    return out;
}

void AutomaticBackups::prune() const
{
    const QList<Entry> entries = list();
    // Indices from kKept on are the older copies; with 12 entries, indices 10 and 11 are removed.
    // A failed remove is ignored.
    for (qsizetype i = kKept; i < entries.size(); ++i)
        QFile::remove(entries.at(i).path);
}

std::string AutomaticBackups::textBeforeImport(const BackupService &backup, const TallowickDatabase &database)
{
    // The empty string means that no copy is needed, and saveBeforeImport treats it that way.
    if (vaultIsEmpty(database))
        return std::string();
    try {
        return backup.exportJsonUtf8();
    } catch (const std::exception &e) {
        // Export failures raise the same error type as save failures.
        throw copyFailed(e);
    }
}

void AutomaticBackups::saveBeforeImport(const std::string &utf8)
{
    if (utf8.empty())
        return;
    try {
        save(utf8);
    } catch (const std::exception &e) {
        throw copyFailed(e);
    }
}

ImportResult AutomaticBackups::guardedImport(BackupService &backup, TallowickDatabase &database,
                                             const QString &text)
{
    // A text refused before anything is stored raises here, before a copy.
    const DecodedBackup decoded = BackupService::decode(text);
    // The copy comes before apply, so when the copy fails the import stores nothing.
    saveBeforeImport(textBeforeImport(backup, database));
    return backup.apply(decoded);
}

} // namespace tallowick
