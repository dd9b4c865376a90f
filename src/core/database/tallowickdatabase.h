#pragma once

#include "database/recordmap.h"
#include "models/folder.h"
#include "models/locationpreset.h"
#include "models/note.h"
#include "models/schedule.h"
#include "models/sprint.h"
#include "models/tag.h"
#include "store/prefsstore.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <type_traits>

namespace tallowick {

// The vault: every record in memory, keyed by uuid in insertion order, backed
// by the store's record rows. One object per process instance, created by the
// entry and passed to whoever needs it. Writes change the maps first, then
// commit the changed rows together with the id counter, then raise the
// revision, which screens listen to in order to reload.
//
// Several processes may hold the same vault (the main window, sticky windows,
// a headless node). The store is where they meet, and these must stay true:
// - every write is one store transaction that first takes in what the other
//   processes committed, so ids come from the stored counter and a
//   read-modify-write run through write() works on the fresh record;
// - the others' commits are also taken in on a short timer, updating the
//   live objects in place, and raise the revision;
// - a put that replaces a note another process changed since this one last
//   saw it keeps the replaced title and body as a conflict copy;
// - a record whose write failed stays in memory and is written with the next
//   write that succeeds.
// Callers must therefore not keep unsaved changes in a live object across
// event-loop turns: a change is made and put in one go.
class TallowickDatabase : public QObject
{
    Q_OBJECT

public:
    static inline const QString kNextIdKey = QStringLiteral("tallowick_nextId");
    // How often the store is asked whether another process committed.
    static constexpr int kWatchIntervalMs = 400;

    // Takes ownership of the store; call initialize() before any other use.
    explicit TallowickDatabase(std::unique_ptr<PrefsStore> store, QObject *parent = nullptr);
    ~TallowickDatabase() override;

    // Opens the store file in dataDir (creating the directory) and loads the
    // vault. Raises StoreError naming the reason when it cannot.
    static std::unique_ptr<TallowickDatabase> open(const QString &dataDir);

    // Loads the vault and, when the program has an event loop, starts
    // watching for other processes' writes.
    void initialize();
    void loadAll();

    // Runs fn as one write transaction: the changes other processes committed
    // are taken in first, every put and delete fn makes joins the
    // transaction, and the revision moves (one step per put or delete) only
    // at the end. Calls nest: an inner one joins the outer. Raises StoreError
    // when the store cannot be written; whatever fn changed stays in memory
    // and is written with the next successful write. An exception from fn
    // ends the transaction the same way and propagates.
    template<class F>
    auto write(F &&fn) -> std::invoke_result_t<F &>
    {
        WriteScope scope(*this, {});
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
            fn();
            scope.commit();
        } else {
            auto result = fn();
            scope.commit();
            return result;
        }
    }
    // Takes in what other processes committed since the last look; true (and
    // the revision raised) when anything changed.
    bool refresh();
    // Records whose last write failed and that wait for the next one.
    qsizetype unsavedCount() const;

    PrefsStore &prefs() const { return *m_store; }
    qint64 nextId() const { return m_nextId; }
    int revision() const { return m_revision; }

    QList<NotePtr> allNotes() const { return m_notes.all(); }
    QList<FolderPtr> allFolders() const { return m_folders.all(); }
    QList<TagPtr> allTags() const { return m_tags.all(); }
    QList<SprintPtr> allSprints() const { return m_sprints.all(); }
    QList<SchedulePtr> allSchedules() const { return m_schedules.all(); }
    QList<LocationPresetPtr> allLocationPresets() const { return m_presets.all(); }
    qsizetype noteCount() const { return m_notes.size(); }

    NotePtr noteByUuid(const QString &uuid) const { return m_notes.get(uuid); }
    FolderPtr folderByUuid(const QString &uuid) const { return m_folders.get(uuid); }
    SprintPtr sprintByUuid(const QString &uuid) const { return m_sprints.get(uuid); }
    SchedulePtr scheduleByUuid(const QString &uuid) const { return m_schedules.get(uuid); }
    LocationPresetPtr locationPresetByUuid(const QString &uuid) const { return m_presets.get(uuid); }

    // Each assigns an id when the record has 0, inserts or replaces by uuid,
    // and persists. A store failure propagates; the map keeps the change.
    void putNote(const NotePtr &note);
    void putNotesBulk(const QList<NotePtr> &notes);
    void putFolder(const FolderPtr &folder);
    void putTag(const TagPtr &tag);
    void putSprint(const SprintPtr &sprint);
    void putSchedule(const SchedulePtr &schedule);
    void putLocationPreset(const LocationPresetPtr &preset);

    // Removing a uuid that is absent still persists and bumps the revision.
    void deleteFolder(const QString &uuid);
    void deleteSprint(const QString &uuid);
    void deleteSchedule(const QString &uuid);
    void deleteLocationPreset(const QString &uuid);

Q_SIGNALS:
    void revisionChanged(int revision);

private:
    using UuidsByCollection = QHash<QString, QSet<QString>>;

    // One level of write(): the outermost opens the store transaction and
    // takes in the others' changes (leaving the protected records as this
    // process has them); commit() at the outermost level commits. A scope
    // that ends without commit() rolls the whole transaction back.
    class WriteScope
    {
    public:
        WriteScope(TallowickDatabase &db, const UuidsByCollection &protect);
        ~WriteScope();
        void commit();
        WriteScope(const WriteScope &) = delete;
        WriteScope &operator=(const WriteScope &) = delete;

    private:
        TallowickDatabase &m_db;
        quint64 m_generation;
        bool m_done = false;
    };

    template<class F>
    void forCollection(const QString &name, F &&fn);
    template<class T>
    void loadCollection(const char *name, RecordMap<T> &map);
    template<class T>
    void put(const char *name, RecordMap<T> &map, const QList<std::shared_ptr<T>> &records);
    template<class T>
    void remove(const char *name, RecordMap<T> &map, const QString &uuid);
    template<class T>
    void writeRows(const QString &name, RecordMap<T> &map, QList<std::shared_ptr<T>> records,
                   const QStringList &removals);
    template<class T>
    void placeInMemory(RecordMap<T> &map, const QList<std::shared_ptr<T>> &records,
                       const QStringList &removals);
    template<class T>
    void keepUnsaved(const QString &name, RecordMap<T> &map, const QList<std::shared_ptr<T>> &records,
                     const QStringList &removals);
    template<class T>
    bool applyChange(const QString &name, RecordMap<T> &map, const PrefsStore::Change &change,
                     const UuidsByCollection &protect);
    void keepOverwrittenText(QList<NotePtr> &records);
    void rememberStoredText(const Note &note);
    bool pull(const UuidsByCollection &protect);
    void enterWrite(const UuidsByCollection &protect);
    void leaveWrite();
    void abortWrite() noexcept;
    void announceRevision();
    void watchTick();

    std::unique_ptr<PrefsStore> m_store;
    qint64 m_nextId = 1;
    int m_revision = 0;
    int m_announcedRevision = 0;
    // The store's change number this process has taken in.
    qint64 m_seenChange = 0;
    qint64 m_dataVersion = -1;
    QTimer m_watch;

    // Write transaction state, valid while m_depth > 0.
    int m_depth = 0;
    quint64 m_generation = 0;
    int m_steps = 0;
    UuidsByCollection m_written;
    // Notes another process changed while this one was about to replace
    // them, as that process stored them; each is used up by the write that
    // replaces it (kept across a failed transaction for the retry).
    QHash<QString, Note> m_overwritten;

    UuidsByCollection m_unsaved;
    // The title and body each note had when this process last read or wrote
    // its row, so a replaced note counts as a conflict only when another
    // process really changed its text.
    QHash<QString, size_t> m_storedText;
    RecordMap<Note> m_notes;
    RecordMap<Folder> m_folders;
    RecordMap<Tag> m_tags;
    RecordMap<Sprint> m_sprints;
    RecordMap<Schedule> m_schedules;
    RecordMap<LocationPreset> m_presets;
};

} // namespace tallowick
