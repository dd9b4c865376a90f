#pragma once

#include "database/recordmap.h"
#include "models/folder.h"
#include "models/locationpreset.h"
#include "models/note.h"
#include "models/schedule.h"
#include "models/sprint.h"
#include "models/tag.h"
#include "store/prefsstore.h"

#include <QObject>

#include <memory>

namespace tallowick {

// The vault: every record in memory, keyed by uuid in insertion order, backed
// by the store's record rows. One object per process instance, created by the
// entry and passed to whoever needs it. Writes change the maps first, then
// commit the changed rows together with the id counter, then raise the
// revision, which screens listen to in order to reload.
class TallowickDatabase : public QObject
{
    Q_OBJECT

public:
    static inline const QString kNextIdKey = QStringLiteral("tallowick_nextId");

    // Takes ownership of the store; call initialize() before any other use.
    explicit TallowickDatabase(std::unique_ptr<PrefsStore> store, QObject *parent = nullptr);
    ~TallowickDatabase() override;

    // Opens the store file in dataDir (creating the directory) and loads the
    // vault. Raises StoreError naming the reason when it cannot.
    static std::unique_ptr<TallowickDatabase> open(const QString &dataDir);

    void initialize() { loadAll(); }
    void loadAll();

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
    template<class T>
    void loadCollection(const char *name, RecordMap<T> &map);
    template<class T>
    void put(const char *name, RecordMap<T> &map, const QList<std::shared_ptr<T>> &records);
    template<class T>
    void remove(const char *name, RecordMap<T> &map, const QString &uuid);
    void bumpRevision();

    std::unique_ptr<PrefsStore> m_store;
    qint64 m_nextId = 1;
    int m_revision = 0;
    RecordMap<Note> m_notes;
    RecordMap<Folder> m_folders;
    RecordMap<Tag> m_tags;
    RecordMap<Sprint> m_sprints;
    RecordMap<Schedule> m_schedules;
    RecordMap<LocationPreset> m_presets;
};

} // namespace tallowick
