#include "automaticbackups.h"

#include "database/tallowickdatabase.h"
#include "services/importfailederror.h"
#include "util/json.h"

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

// True when the import would store at least one record: the same test the
// import makes before storing, so a refused text never costs a copy.
bool canImportSomething(const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (utf8.isEmpty())
        return false;
    const auto parsed = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!parsed || !parsed->is_object())
        return false;
    for (const char *key : {"notes", "folders", "tags", "sprints", "schedules", "locationPresets"}) {
        const auto *v = parsed->get_object().if_contains(key);
        if (!v || !v->is_array())
            continue;
        for (const auto &e : v->get_array())
            if (e.is_object())
                return true;
    }
    return false;
}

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
    const qint64 written = file.write(utf8.data(), qint64(utf8.size()));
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
    if (!QDir().mkpath(m_folder))
        throw std::runtime_error(("cannot create " + m_folder).toStdString());
    const QDir dir(m_folder);
    const QString stamp = takenAtUtc.toUTC().toString(kStampFormat);
    QString path = dir.filePath(kPrefix + stamp + kSuffix);
    // Two copies within one millisecond keep both.
    for (int n = 2; QFile::exists(path); ++n)
        path = dir.filePath(kPrefix + stamp + QStringLiteral("-%1").arg(n) + kSuffix);
    writeFileAtomically(path, utf8);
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
        const QString stamp = name.mid(kPrefix.size(), kStampFormat.size());
        QDateTime at = QDateTime::fromString(stamp, kStampFormat);
        if (!at.isValid())
            continue;
        at.setTimeZone(QTimeZone::utc());
        out.prepend(Entry{dir.filePath(name), at});
    }
    return out;
}

void AutomaticBackups::prune() const
{
    const QList<Entry> entries = list();
    for (qsizetype i = kKept; i < entries.size(); ++i)
        QFile::remove(entries.at(i).path);
}

ImportResult AutomaticBackups::guardedImport(BackupService &backup, TallowickDatabase &database,
                                             const QString &text)
{
    if (canImportSomething(text) && !vaultIsEmpty(database)) {
        try {
            save(backup.exportJsonUtf8());
        } catch (const std::exception &e) {
            throw ImportFailedError(std::string("no automatic backup could be saved first (") + e.what() +
                                    ")");
        }
    }
    return backup.importJson(text);
}

} // namespace tallowick
