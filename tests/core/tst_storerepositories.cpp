/*
 * Exercises the folder and schedule repositories and the service registry against a temporary
 * vault. The folder and schedule tests check the order getAll returns, that upsert stamps
 * modifiedAt on the stored object, what a delete leaves behind, and that changes survive a reopen
 * of the database. The registry test checks that the settings entry refuses use until it is
 * overridden. It also checks that the repository entries resolve to one shared instance each, and
 * that they all write into the same database.
 */
#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/schedulerepository.h"
#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "registry/identityproviders.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "services/identityservice.h"
#include "services/settingsservice.h"
#include "sync/syncservice.h"
#include "vaultfixture.h"

#include <QTest>

using namespace tallowick;

class TestStoreRepositories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folders()
    {
        VaultFixture v;
        FolderRepository repo(*v.db);
        auto make = [&](const char *name, qint64 order) {
            auto f = std::make_shared<Folder>(Folder::create(QString::fromLatin1(name)));
            f->sortOrder = order;
            f->modifiedAt = isotime::now() - std::chrono::hours(1);
            repo.upsert(f);
            return f;
        };
        auto c = make("c", 2);
        auto a = make("a", 0);
        auto b = make("b", 1);
        QVERIFY(c->modifiedAt > isotime::now() - std::chrono::minutes(1));
        // Folders were inserted as c, a, b, but they come back as a, b, c, ordered by sortOrder.
        QVERIFY(repo.getAll() == (QList<FolderPtr>{a, b, c}));

        // Deleting a folder leaves the notes that name it as they are.
        auto note = std::make_shared<Note>(Note::create(QStringLiteral("in b"), QString()));
        note->folderId = b->uuid;
        v.db->putNote(note);
        repo.remove(b->uuid);
        QVERIFY(repo.getAll() == (QList<FolderPtr>{a, c}));
        // reopen reloads from disk, so the counts that follow show what was actually persisted.
        v.reopen();
        QCOMPARE(v.db->allFolders().size(), 2);
        // The note keeps folderId pointing at the deleted folder b. Nothing is cascaded or
        // cleared.
        QCOMPARE(v.db->noteByUuid(note->uuid)->folderId, std::optional<QString>(b->uuid));
    }

    void schedules()
    {
        VaultFixture v;
        ScheduleRepository repo(*v.db);
        auto make = [&](const char *name, bool enabled) {
            auto s = std::make_shared<Schedule>(
                Schedule::create(QString::fromLatin1(name), QStringLiteral("n"), 480));
            s->isEnabled = enabled;
            repo.upsert(s);
            return s;
        };
        auto first = make("first", true);
        auto off = make("off", false);
        auto last = make("last", true);
        // These stamps are changed on the stored objects after upsert, and getAll reflects them.
        first->modifiedAt = isotime::now() + std::chrono::hours(1);
        off->modifiedAt = isotime::now() - std::chrono::hours(2);
        last->modifiedAt = isotime::now() - std::chrono::hours(1);
        // The order is newest modifiedAt first: first at +1h, then last at -1h, then off at -2h.
        QVERIFY(repo.getAll() == (QList<SchedulePtr>{first, last, off}));
        // getEnabled keeps that same order and leaves out off.
        QVERIFY(repo.getEnabled() == (QList<SchedulePtr>{first, last}));
        // Upserting off again stamps it with the present time. That falls between +1h and -1h, so
        // off moves from third place to index 1.
        repo.upsert(off);
        QVERIFY(repo.getAll()[1] == off);
        repo.remove(first->uuid);
        v.reopen();
        QCOMPARE(v.db->allSchedules().size(), 2);
    }

    void registryEntries()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        try {
            // Reading the settings entry before an override throws UnimplementedError with a
            // message naming the service.
            registry.read(settingsServiceProvider);
            QFAIL("the settings entry must be overridden before use");
        } catch (const UnimplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("SettingsService must be overridden in main"));
        }
        auto settings = std::make_shared<SettingsService>(v.db->prefs());
        registry.override(settingsServiceProvider, settings);
        QVERIFY(&registry.read(settingsServiceProvider) == settings.get());

        // The note repository pushes through the sync service, which needs
        // the identity as well.
        auto identity = std::make_shared<IdentityService>(v.db->prefs());
        identity->init(QStringLiteral("Desk"), QStringLiteral("desktop"));
        registry.override(identityServiceProvider, identity);

        // The note repository pulls in the sync service, which needs the identity. Both overrides
        // must therefore be in place before this read.
        NoteRepository &notes = registry.read(noteRepositoryProvider);
        QVERIFY(&registry.read(noteRepositoryProvider) == &notes);
        // Reading twice gives the same instance, and its push target is the registry's sync
        // service.
        QVERIFY(notes.sync() == static_cast<NotePushTarget *>(&registry.read(syncServiceProvider)));
        auto n = std::make_shared<Note>(Note::create(QStringLiteral("through the registry"), QString()));
        notes.upsert(n);
        QVERIFY(v.db->noteByUuid(n->uuid) == n);

        auto f = std::make_shared<Folder>(Folder::create(QStringLiteral("f")));
        registry.read(folderRepositoryProvider).upsert(f);
        QCOMPARE(v.db->allFolders().size(), 1);
        // Each repository entry writes into the vault database that the registry was built on.
        QVERIFY(registry.read(sprintRepositoryProvider).create(QStringLiteral("s")));
        auto s = std::make_shared<Schedule>(Schedule::create(QStringLiteral("r"), n->uuid, 60));
        registry.read(scheduleRepositoryProvider).upsert(s);
        QCOMPARE(v.db->allSchedules().size(), 1);
    }
};

QTEST_APPLESS_MAIN(TestStoreRepositories)
#include "tst_storerepositories.moc"
