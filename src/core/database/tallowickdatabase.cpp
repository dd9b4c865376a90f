/*
 * Holds the vault in memory as one RecordMap per collection, loaded from a PrefsStore and kept in
 * step with other processes through the store's change log. A timer refreshes when the store's
 * data version moves, and every write transaction pulls first. put and remove open a WriteScope,
 * and nested scopes join the outermost one, which alone commits or rolls back. Records whose write
 * failed stay in memory, listed as unsaved, shielded from pulls and written first next time. A
 * note another process stored under one being replaced may become a conflict copy. revisionChanged
 * fires once per step after a transaction ends.
 */
#include "tallowickdatabase.h"

#include "util/json.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

namespace tallowick {

TallowickDatabase::TallowickDatabase(std::unique_ptr<PrefsStore> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
{}

TallowickDatabase::~TallowickDatabase() = default;

// Throws StoreError when the path exists as a non-directory or cannot be created. Otherwise the
// store file is opened inside the directory and the whole vault is loaded before returning.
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

namespace {

size_t textKey(const Note &note)
{
    // This is a hash of title and body only. It is compared against the text this process last
    // read or wrote for the uuid, to tell whether someone else changed the text in between.
    return qHashMulti(0, note.title, note.body);
}

template<class T>
std::optional<T> decodeRow(const char *name, std::string_view json, std::string_view uuid)
{
    // A row that does not decode is skipped so the rest of the vault still
    // loads; the row itself stays untouched in the store.
    try {
        boost::system::error_code ec;
        boost::json::value v = json::parse(json, ec);
        if (ec)
            throw std::runtime_error(ec.message());
        if (!v.is_object())
            return std::nullopt;
        return T::fromJson(v.get_object());
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("TallowickDatabase._decode(%1) failed: %2\n(row %3)")
                                  .arg(QLatin1String(name), QString::fromUtf8(e.what()),
                                       QString::fromUtf8(uuid.data(), qsizetype(uuid.size())));
        return std::nullopt;
    }
}

} // namespace

void TallowickDatabase::initialize()
{
    loadAll();
    // The watch timer needs a running Qt application. The isActive check and UniqueConnection keep
    // a repeated initialize from adding a second timer connection.
    if (QCoreApplication::instance() && !m_watch.isActive()) {
        m_watch.setInterval(kWatchIntervalMs);
        connect(&m_watch, &QTimer::timeout, this, &TallowickDatabase::watchTick, Qt::UniqueConnection);
        m_watch.start();
    }
}

template<class F>
void TallowickDatabase::forCollection(const QString &name, F &&fn)
{
    if (name == QLatin1String("notes"))
        fn("notes", m_notes);
    else if (name == QLatin1String("folders"))
        fn("folders", m_folders);
    else if (name == QLatin1String("tags"))
        fn("tags", m_tags);
    else if (name == QLatin1String("sprints"))
        fn("sprints", m_sprints);
    else if (name == QLatin1String("schedules"))
        fn("schedules", m_schedules);
    else if (name == QLatin1String("locationPresets"))
        fn("locationPresets", m_presets);
}

template<class T>
void TallowickDatabase::loadCollection(const char *name, RecordMap<T> &map)
{
    // The map is rebuilt from scratch. Rows that fail to decode are left out and only logged.
    map.clear();
    for (const auto &row : m_store->loadRecords(name)) {
        auto record = decodeRow<T>(name, row.json, row.uuid);
        if (!record)
            continue;
        auto ptr = std::make_shared<T>(std::move(*record));
        if constexpr (std::is_same_v<T, Note>)
            rememberStoredText(*ptr);
        map.put(ptr);
    }
}

void TallowickDatabase::loadAll()
{
    // A full load replaces memory, so the text hashes and unsaved lists of the old state are
    // dropped first.
    m_storedText.clear();
    m_unsaved.clear();
    m_store->beginRead();
    try {
        // m_nextId falls back to 1 when the store has no counter yet. m_seenChange is read in the
        // same read section as the records, so later pulls start exactly after what was loaded.
        m_nextId = m_store->getInt(kNextIdKey).value_or(1);
        m_seenChange = m_store->changeNumber();
        loadCollection("notes", m_notes);
        loadCollection("folders", m_folders);
        loadCollection("tags", m_tags);
        loadCollection("sprints", m_sprints);
        loadCollection("schedules", m_schedules);
        loadCollection("locationPresets", m_presets);
    } catch (...) {
        // endRead runs on both the failing and the normal path so the read section is always
        // closed.
        m_store->endRead();
        throw;
    }
    m_store->endRead();
    // watchTick compares against this value to skip refreshes when the store has not moved.
    m_dataVersion = m_store->dataVersion();
}

void TallowickDatabase::rememberStoredText(const Note &note)
{
    m_storedText.insert(note.uuid, textKey(note));
}

template<class T>
bool TallowickDatabase::applyChange(const QString &name, RecordMap<T> &map, const PrefsStore::Change &change,
                                    const UuidsByCollection &protect)
{
    const QString uuid = QString::fromStdString(change.uuid);
    // protect lists uuids this process is about to write or still owes the store. The other
    // process's version is not applied, so it cannot overwrite memory; for notes it is kept in
    // m_overwritten for keepOverwrittenText.
    if (protect.value(name).contains(uuid)) {
        // This process is about to replace the record: what the other
        // process stored is kept aside so its text can survive the write.
        if constexpr (std::is_same_v<T, Note>) {
            if (!change.removed) {
                if (auto note = decodeRow<Note>("notes", change.json, change.uuid))
                    m_overwritten.insert(uuid, std::move(*note));
            }
        }
        return false;
    }
    // This returns whether the uuid was present, so a removal of an unknown record does not count
    // as a change.
    if (change.removed)
        return map.remove(uuid);
    auto record = decodeRow<T>(name.toLatin1().constData(), change.json, change.uuid);
    if (!record)
        return false;
    // The hash is updated so a later overwrite compares against the text just taken in, not an
    // older one.
    if constexpr (std::is_same_v<T, Note>)
        rememberStoredText(*record);
    // Updated in place: screens holding the live object see the new state.
    if (const auto existing = map.get(uuid))
        *existing = std::move(*record);
    else
        map.put(std::make_shared<T>(std::move(*record)));
    return true;
}

bool TallowickDatabase::pull(const UuidsByCollection &protect)
{
    // Nothing happens when the change number has not moved. m_seenChange advances before applying,
    // so the same changes are not read twice even if applying throws.
    const qint64 latest = m_store->changeNumber();
    if (latest == m_seenChange)
        return false;
    const auto changes = m_store->changesSince(m_seenChange);
    m_seenChange = latest;
    bool changed = false;
    for (const auto &change : changes) {
        const QString name = QString::fromStdString(change.collection);
        forCollection(name, [&](const char *, auto &map) {
            // applyChange is called before the || so it runs for every change even after one has
            // already set changed.
            changed = applyChange(name, map, change, protect) || changed;
        });
    }
    return changed;
}

bool TallowickDatabase::refresh()
{
    // Inside a write transaction the refresh is skipped, because enterWrite already pulls under
    // the write lock.
    if (m_depth > 0)
        return false;
    bool changed = false;
    m_store->beginRead();
    try {
        // m_unsaved is passed as protect, so records this process still has to store keep their
        // in-memory state.
        changed = pull(m_unsaved);
    } catch (...) {
        m_store->endRead();
        throw;
    }
    m_store->endRead();
    m_dataVersion = m_store->dataVersion();
    if (changed) {
        // A refresh counts as one revision step however many records it applied.
        ++m_revision;
        announceRevision();
    }
    return changed;
}

void TallowickDatabase::watchTick()
{
    if (m_depth > 0)
        return;
    try {
        // dataVersion is compared first as a cheap test; only when it has moved does refresh read
        // the change log.
        if (m_store->dataVersion() == m_dataVersion)
            return;
        refresh();
    } catch (const std::exception &e) {
        // A busy or failing store is asked again on the next tick.
        qDebug().noquote() << QStringLiteral("TallowickDatabase: cannot read other processes' changes: %1")
                                  .arg(QString::fromUtf8(e.what()));
    }
}

qsizetype TallowickDatabase::unsavedCount() const
{
    qsizetype n = 0;
    for (const auto &uuids : m_unsaved)
        n += uuids.size();
    return n;
}

TallowickDatabase::WriteScope::WriteScope(TallowickDatabase &db, const UuidsByCollection &protect)
    : m_db(db)
{
    m_db.enterWrite(protect);
    // The generation is read after enterWrite, so it names the transaction this scope belongs to,
    // whether this scope opened it or joined it.
    m_generation = m_db.m_generation;
}

TallowickDatabase::WriteScope::~WriteScope()
{
    // This rolls back only if commit was never reached, for example during exception unwinding,
    // and only if the same transaction is still open. A transaction that an inner scope already
    // aborted is not touched.
    if (!m_done && m_generation == m_db.m_generation && m_db.m_depth > 0)
        m_db.abortWrite();
}

void TallowickDatabase::WriteScope::commit()
{
    m_done = true;
    // A transaction an inner scope already rolled back is over; this scope
    // has nothing left to commit.
    if (m_generation != m_db.m_generation || m_db.m_depth == 0)
        return;
    m_db.leaveWrite();
}

void TallowickDatabase::enterWrite(const UuidsByCollection &protect)
{
    // Only the outermost scope begins a store transaction; nested scopes just raise the depth.
    if (m_depth++ > 0)
        return;
    ++m_generation;
    m_steps = 0;
    m_written.clear();
    try {
        m_store->beginWrite();
        UuidsByCollection keep = m_unsaved;
        for (auto it = protect.begin(); it != protect.end(); ++it)
            keep[it.key()].unite(it.value());
        // The pull runs under the write lock with both the unsaved and the about-to-be-written
        // uuids protected. Any change it applies counts as one extra revision step.
        if (pull(keep))
            ++m_revision;
        // The stored counter is the one every process hands ids from; this
        // process's own may be ahead after a write that failed.
        m_nextId = std::max(m_nextId, m_store->getInt(kNextIdKey).value_or(1));
        // Records whose earlier write failed go first, so the store again
        // holds what memory holds.
        const UuidsByCollection unsaved = m_unsaved;
        // Each unsaved uuid still in memory is rewritten, and each one no longer in memory is
        // deleted from the store. This replays both the puts and the removals that failed before.
        for (auto it = unsaved.begin(); it != unsaved.end(); ++it) {
            forCollection(it.key(), [&](const char *, auto &map) {
                using Ptr = typename std::decay_t<decltype(map)>::Ptr;
                QList<Ptr> present;
                QStringList gone;
                for (const QString &uuid : it.value()) {
                    if (const Ptr r = map.get(uuid))
                        present.append(r);
                    else
                        gone.append(uuid);
                }
                writeRows(it.key(), map, present, gone);
            });
        }
    } catch (...) {
        abortWrite();
        throw;
    }
}

void TallowickDatabase::leaveWrite()
{
    // Only the outermost leave commits; inner leaves only lower the depth.
    if (--m_depth > 0)
        return;
    try {
        m_seenChange = m_store->changeNumber();
        m_store->commitWrite();
    } catch (...) {
        // The depth was already lowered to 0, and abortWrite returns early at 0, so it is set back
        // to 1 to make the rollback happen.
        m_depth = 1;
        abortWrite();
        throw;
    }
    m_unsaved.clear();
    m_written.clear();
    m_dataVersion = m_store->dataVersion();
    // The revision advances by one per put or remove in the transaction. Example: three puts in
    // one write raise it by 3 and emit three signals.
    m_revision += m_steps;
    announceRevision();
}

void TallowickDatabase::abortWrite() noexcept
{
    // With no transaction open there is nothing to roll back.
    if (m_depth == 0)
        return;
    m_depth = 0;
    // The generation is bumped so outer WriteScopes see their transaction as ended and neither
    // commit nor abort it again.
    ++m_generation;
    m_store->rollbackWrite();
    // Memory keeps every change of the failed transaction; the next write
    // stores them.
    for (auto it = m_written.begin(); it != m_written.end(); ++it)
        m_unsaved[it.key()].unite(it.value());
    m_written.clear();
    // Nothing of this transaction reached the store, so the change number
    // taken in is the one read when it began (its own writes are rolled
    // back, the others' changes were already applied).
    announceRevision();
}

void TallowickDatabase::announceRevision()
{
    // Listeners hear every step, as they would from separate writes, but
    // only once the transaction is over and the store holds what they read.
    while (m_announcedRevision < m_revision)
        Q_EMIT revisionChanged(++m_announcedRevision);
}

void TallowickDatabase::keepOverwrittenText(QList<NotePtr> &records)
{
    // Only the records passed in are checked; conflict copies appended below are not looked at
    // again.
    const qsizetype given = records.size();
    for (qsizetype i = 0; i < given; ++i) {
        const NotePtr note = records[i];
        const auto it = m_overwritten.find(note->uuid);
        if (it == m_overwritten.end())
            continue;
        const Note stored = std::move(*it);
        m_overwritten.erase(it);
        // The note leaves this process as the newest version, so every
        // device (and every other process) ends with this write.
        if (note->version <= stored.version)
            note->version =
                stored.version < std::numeric_limits<qint64>::max() ? stored.version + 1 : stored.version;
        // A uuid with no remembered hash compares against 0.
        const bool otherChangedText = m_storedText.value(note->uuid, 0) != textKey(stored);
        const bool replacesText = stored.title != note->title || stored.body != note->body;
        // A copy is made only when the other process changed the text, this write replaces that
        // text, and the stored note is not a tombstone. It is added only if no note with the
        // copy's uuid exists yet.
        if (otherChangedText && replacesText && !stored.tombstone) {
            auto copy = std::make_shared<Note>(Note::conflictCopyOf(stored, note->version));
            if (!m_notes.get(copy->uuid))
                records.append(copy);
        }
    }
}

template<class T>
void TallowickDatabase::placeInMemory(RecordMap<T> &map, const QList<std::shared_ptr<T>> &records,
                                      const QStringList &removals)
{
    for (const auto &r : records) {
        // Records without an id get the next number from the shared counter; records that already
        // have one keep it.
        if (r->id == 0)
            r->id = m_nextId++;
        map.put(r);
    }
    for (const QString &uuid : removals)
        map.remove(uuid);
}

template<class T>
void TallowickDatabase::writeRows(const QString &name, RecordMap<T> &map, QList<std::shared_ptr<T>> records,
                                  const QStringList &removals)
{
    // Conflict copies are added before placement, so they receive ids and are stored in the same
    // batch.
    if constexpr (std::is_same_v<T, Note>)
        keepOverwrittenText(records);
    placeInMemory(map, records, removals);
    // Encode after every record is in place, so a record put twice in one
    // batch is written in its final form.
    std::vector<PrefsStore::RecordRow> rows;
    rows.reserve(size_t(records.size()));
    // m_written collects what this transaction stored, so abortWrite can move it into m_unsaved if
    // the commit fails.
    QSet<QString> &written = m_written[name];
    for (const auto &r : records) {
        const QByteArray uuid = r->uuid.toUtf8();
        rows.push_back({std::string(uuid.constData(), size_t(uuid.size())), json::compact(r->toJson())});
        written.insert(r->uuid);
        if constexpr (std::is_same_v<T, Note>)
            rememberStoredText(*r);
    }
    std::vector<std::string> gone;
    gone.reserve(size_t(removals.size()));
    for (const QString &uuid : removals) {
        gone.push_back(uuid.toStdString());
        written.insert(uuid);
    }
    const QByteArray collection = name.toLatin1();
    // The id counter is written with each batch, so other processes continue numbering from here.
    m_store->writeRecords(std::string_view(collection.constData(), size_t(collection.size())), rows, gone,
                          std::make_pair(kNextIdKey, m_nextId));
}

template<class T>
void TallowickDatabase::keepUnsaved(const QString &name, RecordMap<T> &map,
                                    const QList<std::shared_ptr<T>> &records, const QStringList &removals)
{
    // Memory takes the change at once. The uuids are listed in m_unsaved, so the next enterWrite
    // stores them and pulls leave them alone until then.
    placeInMemory(map, records, removals);
    QSet<QString> &unsaved = m_unsaved[name];
    for (const auto &r : records)
        unsaved.insert(r->uuid);
    for (const QString &uuid : removals)
        unsaved.insert(uuid);
}

template<class T>
void TallowickDatabase::put(const char *name, RecordMap<T> &map, const QList<std::shared_ptr<T>> &records)
{
    const QString collection = QLatin1String(name);
    // The uuids being written are protected, so the pull in enterWrite does not replace them with
    // another process's version; for notes it is set aside for conflict handling.
    UuidsByCollection protect;
    QSet<QString> &uuids = protect[collection];
    for (const auto &r : records)
        uuids.insert(r->uuid);
    std::optional<WriteScope> scope;
    try {
        scope.emplace(*this, protect);
    } catch (...) {
        // The store could not be had: memory takes the change all the same,
        // and the next write that gets through stores it.
        keepUnsaved(collection, map, records, {});
        throw;
    }
    writeRows(collection, map, records, {});
    // Each put is one revision step, however many records it holds.
    ++m_steps;
    scope->commit();
}

template<class T>
void TallowickDatabase::remove(const char *name, RecordMap<T> &map, const QString &uuid)
{
    const QString collection = QLatin1String(name);
    std::optional<WriteScope> scope;
    try {
        // The removed uuid is protected in the same way, so a pull cannot bring the record back
        // just before it is deleted.
        scope.emplace(*this, UuidsByCollection{{collection, {uuid}}});
    } catch (...) {
        keepUnsaved(collection, map, QList<std::shared_ptr<T>>{}, {uuid});
        throw;
    }
    writeRows(collection, map, QList<std::shared_ptr<T>>{}, {uuid});
    ++m_steps;
    scope->commit();
}

void TallowickDatabase::putNote(const NotePtr &note)
{
    put("notes", m_notes, {note});
}

void TallowickDatabase::putNotesBulk(const QList<NotePtr> &notes)
{
    // The whole list is one put: one store write and one revision step.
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
