#include "tallowickdatabase.h"

#include "util/json.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace tallowick {

TallowickDatabase::TallowickDatabase(std::unique_ptr<PrefsStore> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
{}

TallowickDatabase::~TallowickDatabase() = default;

std::unique_ptr<TallowickDatabase> TallowickDatabase::open(const QString &dataDir)
{
    const QFileInfo info(dataDir);
    if (info.exists() && !info.isDir())
        throw StoreError("the data directory is not a directory");
    if (!QDir().mkpath(dataDir))
        throw StoreError("the data directory cannot be created");
    auto db = std::make_unique<TallowickDatabase>(
        std::make_unique<PrefsStore>(QDir(dataDir).filePath(QString::fromLatin1(PrefsStore::kFileName))));
    db->initialize();
    return db;
}

template<class T>
void TallowickDatabase::loadCollection(const char *name, RecordMap<T> &map)
{
    map.clear();
    for (const auto &row : m_store->loadRecords(name)) {
        // A row that does not decode is skipped so the rest of the vault
        // still loads; the row itself stays untouched in the store.
        try {
            boost::system::error_code ec;
            boost::json::value v = boost::json::parse(row.json, ec);
            if (ec)
                throw std::runtime_error(ec.message());
            if (!v.is_object())
                continue;
            map.put(std::make_shared<T>(T::fromJson(v.get_object())));
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("TallowickDatabase._decode(%1) failed: %2\n(row %3)")
                                      .arg(QLatin1String(name), QString::fromUtf8(e.what()),
                                           QString::fromStdString(row.uuid));
        }
    }
}

void TallowickDatabase::loadAll()
{
    m_nextId = m_store->getInt(kNextIdKey).value_or(1);
    loadCollection("notes", m_notes);
    loadCollection("folders", m_folders);
    loadCollection("tags", m_tags);
    loadCollection("sprints", m_sprints);
    loadCollection("schedules", m_schedules);
    loadCollection("locationPresets", m_presets);
}

template<class T>
void TallowickDatabase::put(const char *name, RecordMap<T> &map, const QList<std::shared_ptr<T>> &records)
{
    std::vector<PrefsStore::RecordRow> rows;
    rows.reserve(size_t(records.size()));
    for (const auto &r : records) {
        if (r->id == 0)
            r->id = m_nextId++;
        map.put(r);
    }
    // Encode after every record is in place, so a record put twice in one
    // batch is written in its final form.
    for (const auto &r : records) {
        const QByteArray uuid = r->uuid.toUtf8();
        rows.push_back({std::string(uuid.constData(), size_t(uuid.size())), json::compact(r->toJson())});
    }
    m_store->writeRecords(name, rows, {}, std::make_pair(kNextIdKey, m_nextId));
    bumpRevision();
}

template<class T>
void TallowickDatabase::remove(const char *name, RecordMap<T> &map, const QString &uuid)
{
    map.remove(uuid);
    m_store->writeRecords(name, {}, {uuid.toStdString()}, std::make_pair(kNextIdKey, m_nextId));
    bumpRevision();
}

void TallowickDatabase::bumpRevision()
{
    ++m_revision;
    Q_EMIT revisionChanged(m_revision);
}

void TallowickDatabase::putNote(const NotePtr &note)
{
    put("notes", m_notes, {note});
}

void TallowickDatabase::putNotesBulk(const QList<NotePtr> &notes)
{
    put("notes", m_notes, notes);
}

void TallowickDatabase::putFolder(const FolderPtr &folder)
{
    put("folders", m_folders, {folder});
}

void TallowickDatabase::putTag(const TagPtr &tag)
{
    put("tags", m_tags, {tag});
}

void TallowickDatabase::putSprint(const SprintPtr &sprint)
{
    put("sprints", m_sprints, {sprint});
}

void TallowickDatabase::putSchedule(const SchedulePtr &schedule)
{
    put("schedules", m_schedules, {schedule});
}

void TallowickDatabase::putLocationPreset(const LocationPresetPtr &preset)
{
    put("locationPresets", m_presets, {preset});
}

void TallowickDatabase::deleteFolder(const QString &uuid)
{
    remove("folders", m_folders, uuid);
}

void TallowickDatabase::deleteSprint(const QString &uuid)
{
    remove("sprints", m_sprints, uuid);
}

void TallowickDatabase::deleteSchedule(const QString &uuid)
{
    remove("schedules", m_schedules, uuid);
}

void TallowickDatabase::deleteLocationPreset(const QString &uuid)
{
    remove("locationPresets", m_presets, uuid);
}

} // namespace tallowick
