/*
 * Tests SprintRepository over a fresh vault: creating sprints, adding, removing and re-timing
 * items, listing by modification time, and the JSON summary. Durations are clamped to 1..10800
 * seconds with 600 as the default, and item orders are renumbered 0..n-1 after a change. Several
 * cases reopen the vault to confirm that the change reached the store. The helpers durations and
 * orders flatten a sprint's items so that whole lists can be compared in one QCOMPARE, and option
 * structs are built with designated initializers that name only what each case sets.
 */
#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "util/json.h"
#include "vaultfixture.h"

#include <QTest>

using namespace tallowick;

// Each case names only the options it sets; the rest stay unset on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

QList<qint64> durations(const Sprint &s)
{
    QList<qint64> out;
    for (const auto &i : s.items)
        out.append(i.durationSeconds);
    return out;
}

QList<qint64> orders(const Sprint &s)
{
    QList<qint64> out;
    for (const auto &i : s.items)
        out.append(i.order);
    return out;
}

using OptInt = std::optional<qint64>;

} // namespace

// Registering std::optional<qint64> with Qt's meta-type system lets QTest columns and QFETCH carry
// it.
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestSprintRepository : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createTrimsTheName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Morning"
                               << "Morning";
        QTest::newRow("padded") << "  Deep work \t"
                                << "Deep work";
        // A name that trims to nothing is stored as "Sprint".
        QTest::newRow("blank") << "   "
                               << "Sprint";
        QTest::newRow("empty") << ""
                               << "Sprint";
    }
    void createTrimsTheName()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr s = repo.create(given);
        QCOMPARE(s->name, stored);
        // A created sprint already has a positive id and is in the store, as the reopened vault
        // shows.
        QVERIFY(s->id > 0);
        v.reopen();
        QCOMPARE(v.db->sprintByUuid(s->uuid)->name, stored);
    }

    void addItemDurations_data()
    {
        QTest::addColumn<OptInt>("seconds");
        QTest::addColumn<OptInt>("minutes");
        QTest::addColumn<qint64>("stored");
        // 10800 s, three hours, is the cap; 20000 is cut down to it.
        QTest::newRow("over the cap") << OptInt(20000) << OptInt() << 10800LL;
        // Zero and negative durations are raised to the minimum of one second.
        QTest::newRow("zero seconds") << OptInt(0) << OptInt() << 1LL;
        QTest::newRow("negative seconds") << OptInt(-5) << OptInt() << 1LL;
        // With neither value given the item gets 600 s, ten minutes.
        QTest::newRow("nothing given") << OptInt() << OptInt() << 600LL;
        // Minutes are multiplied by 60: 5 gives 300.
        QTest::newRow("five minutes") << OptInt() << OptInt(5) << 300LL;
        // When both are given, seconds are used and minutes are ignored.
        QTest::newRow("seconds win over minutes") << OptInt(90) << OptInt(5) << 90LL;
        // Even the largest qint64 count of minutes ends at the cap rather than wrapping negative
        // on the multiplication by 60.
        QTest::newRow("huge minutes") << OptInt() << OptInt(std::numeric_limits<qint64>::max()) << 10800LL;
        QTest::newRow("hugely negative minutes")
            << OptInt() << OptInt(std::numeric_limits<qint64>::min()) << 1LL;
        // 180 minutes is exactly 10800 s and is kept.
        QTest::newRow("three hours exactly") << OptInt() << OptInt(180) << 10800LL;
    }
    void addItemDurations()
    {
        QFETCH(OptInt, seconds);
        QFETCH(OptInt, minutes);
        QFETCH(qint64, stored);
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr s = repo.create(QStringLiteral("s"));
        // The braces fill the seconds and minutes options in that order.
        const SprintPtr back = repo.addItem(s->uuid, QStringLiteral("note"), {seconds, minutes});
        // addItem hands back the same shared sprint that create returned, changed in place.
        QVERIFY(back == s);
        QCOMPARE(durations(*s), QList<qint64>{stored});
    }

    void addItemAppendsWithoutChecks()
    {
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr s = repo.create(QStringLiteral("s"));
        repo.addItem(s->uuid, QStringLiteral("a"));
        repo.addItem(s->uuid, QStringLiteral("a"));
        // Neither a duplicate note nor a note uuid that exists nowhere is refused.
        repo.addItem(s->uuid, QStringLiteral("no such note"));
        QCOMPARE(s->items.size(), 3);
        QCOMPARE(orders(*s), (QList<qint64>{0, 1, 2}));
        // Only an unknown sprint uuid makes addItem return null.
        QVERIFY(!repo.addItem(QStringLiteral("missing"), QStringLiteral("a")));
        v.reopen();
        QCOMPARE(v.db->sprintByUuid(s->uuid)->items.size(), 3);
    }

    void removeItem()
    {
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr s = repo.create(QStringLiteral("s"));
        for (const char *n : {"a", "b", "c"})
            repo.addItem(s->uuid, QString::fromLatin1(n));
        s->currentIndex = 2;
        const int revision = v.db->revision();
        QVERIFY(!repo.removeItem(s->uuid, -1));
        QVERIFY(!repo.removeItem(s->uuid, 3));
        QVERIFY(!repo.removeItem(QStringLiteral("missing"), 0));
        // Out-of-range indices and an unknown sprint return null and write nothing, so the
        // revision is unchanged.
        QCOMPARE(v.db->revision(), revision);

        QVERIFY(repo.removeItem(s->uuid, 0) == s);
        QCOMPARE(s->items[0].noteUuid, QStringLiteral("b"));
        QCOMPARE(orders(*s), (QList<qint64>{0, 1}));
        // Removing an item before the current one moves currentIndex back by one, from 2 to 1, so
        // it still points at c; orders are renumbered from 0.
        QCOMPARE(s->currentIndex, 1);
    }

    void removingTheOnlyItemOfARunningSprint()
    {
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr s = repo.create(QStringLiteral("s"));
        repo.addItem(s->uuid, QStringLiteral("only"));
        s->isRunning = true;
        s->currentIndex = 0;
        QVERIFY(repo.removeItem(s->uuid, 0));
        QVERIFY(s->items.isEmpty());
        // With no items left, currentIndex stays at 0 rather than going below it.
        QCOMPARE(s->currentIndex, 0);
    }

    void setItemDuration()
    {
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr s = repo.create(QStringLiteral("s"));
        repo.addItem(s->uuid, QStringLiteral("a"), {60, {}});
        repo.addItem(s->uuid, QStringLiteral("b"), {60, {}});
        repo.addItem(s->uuid, QStringLiteral("b"), {60, {}});
        int revision = v.db->revision();

        // Neither seconds nor minutes: the sprint as it is, nothing written.
        QVERIFY(repo.setItemDuration(s->uuid, {.index = 0}) == s);
        QCOMPARE(v.db->revision(), revision);
        // A note that is not in the sprint.
        QVERIFY(!repo.setItemDuration(s->uuid, {.noteUuid = QStringLiteral("zzz"), .durationSeconds = 30}));
        // Index 3 is past the three items, and a call naming neither index nor note finds nothing;
        // each returns null.
        QVERIFY(!repo.setItemDuration(s->uuid, {.index = 3, .durationSeconds = 30}));
        QVERIFY(!repo.setItemDuration(s->uuid, {.durationSeconds = 30}));
        QVERIFY(!repo.setItemDuration(QStringLiteral("missing"), {.index = 0, .durationSeconds = 30}));
        QCOMPARE(v.db->revision(), revision);

        // The first item of the note; minutes, clamped.
        QVERIFY(repo.setItemDuration(s->uuid, {.noteUuid = QStringLiteral("b"), .durationMinutes = 500}));
        // "b" first appears at index 1, which alone changes; 500 minutes is 30000 s, clamped to
        // 10800.
        QCOMPARE(durations(*s), (QList<qint64>{60, 10800, 60}));
        QCOMPARE(orders(*s), (QList<qint64>{0, 1, 2}));
        // An index wins over the note.
        QVERIFY(repo.setItemDuration(s->uuid,
                                     {.index = 2, .noteUuid = QStringLiteral("a"), .durationSeconds = 45}));
        // Index 2 was used although "a" sits at index 0.
        QCOMPARE(durations(*s), (QList<qint64>{60, 10800, 45}));
        // Only the two calls that changed an item wrote; the no-op and the failed calls left the
        // revision alone.
        QCOMPARE(v.db->revision(), revision + 2);
    }

    void setDurations()
    {
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr s = repo.create(QStringLiteral("s"));
        repo.addItem(s->uuid, QStringLiteral("a"), {60, {}});
        repo.addItem(s->uuid, QStringLiteral("b"), {60, {}});

        // Indices pair with seconds by position: 0 gets 120, while 5, with no seconds and no such
        // item, changes nothing, and item 1 keeps its 60.
        QVERIFY(repo.setDurations(s->uuid, {.indices = QList<qint64>{0, 5}, .seconds = QList<qint64>{120}}));
        QCOMPARE(durations(*s), (QList<qint64>{120, 60}));
        QVERIFY(repo.setDurations(s->uuid, {.indices = QList<qint64>{1, -1, 0},
                                            .seconds = QList<qint64>{99999, 5, 0},
                                            .defaultMinutes = 1}));
        // Index 1 takes 99999, clamped to 10800, index -1 is skipped, and index 0 takes 0, raised
        // to 1; every item was named, so the default does not show.
        QCOMPARE(durations(*s), (QList<qint64>{1, 10800}));
        // Without pairs every item gets the default.
        QVERIFY(repo.setDurations(s->uuid, {.seconds = QList<qint64>{5}, .defaultMinutes = 2}));
        // With no indices the seconds list is not used: each item takes defaultMinutes, 2 × 60 =
        // 120.
        QCOMPARE(durations(*s), (QList<qint64>{120, 120}));
        QVERIFY(repo.setDurations(s->uuid, {.defaultMinutes = 2, .defaultSeconds = 0}));
        // defaultSeconds, when given, is used over defaultMinutes, and 0 is raised to 1.
        QCOMPARE(durations(*s), (QList<qint64>{1, 1}));
        QVERIFY(repo.setDurations(s->uuid, {}));
        // With no options at all, every item falls back to 600 s.
        QCOMPARE(durations(*s), (QList<qint64>{600, 600}));
        QCOMPARE(orders(*s), (QList<qint64>{0, 1}));
        QVERIFY(!repo.setDurations(QStringLiteral("missing"), {}));
    }

    void listAndDelete()
    {
        VaultFixture v;
        SprintRepository repo(*v.db);
        const SprintPtr a = repo.create(QStringLiteral("a"));
        const SprintPtr b = repo.create(QStringLiteral("b"));
        a->modifiedAt = isotime::now() - std::chrono::hours(1);
        b->modifiedAt = isotime::now() - std::chrono::hours(2);
        const SprintPtr c = repo.create(QStringLiteral("c"));
        // getAll lists the newest modification first: c was just made, a is one hour old and b
        // two.
        QVERIFY(repo.getAll() == (QList<SprintPtr>{c, a, b}));
        // Every write stamps.
        repo.addItem(b->uuid, QStringLiteral("n"));
        // Adding to b stamped it with the current time, moving it to the front.
        QVERIFY(repo.getAll().first() == b);
        QVERIFY(repo.getByUuid(a->uuid) == a);
        repo.remove(a->uuid);
        QVERIFY(!repo.getByUuid(a->uuid));
        v.reopen();
        QCOMPARE(v.db->allSprints().size(), 2);
    }

    void summary_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("90 s") << 90LL << 2LL;
        QTest::newRow("29 s") << 29LL << 0LL;
        // Minutes are rounded half up: 30 s is half a minute and gives 1, 89 s gives 1, and 90 s
        // gives 2.
        QTest::newRow("30 s rounds half up") << 30LL << 1LL;
        QTest::newRow("89 s") << 89LL << 1LL;
        QTest::newRow("10800 s") << 10800LL << 180LL;
    }
    void summary()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, minutes);
        Sprint s = Sprint::create(QStringLiteral("Focus"));
        s.uuid = QStringLiteral("u-1");
        s.items = {SprintItem{QStringLiteral("n-1"), 600, 0}, SprintItem{QStringLiteral("n-2"), seconds, 1}};
        s.currentIndex = 1;
        s.isRunning = true;
        // The summary is compared as exact compact JSON, so key order and the absence of spaces
        // both matter; paused comes out false though never set, and 600 s shows as 10 minutes.
        const std::string text = json::compact(SprintRepository::toSummary(s));
        const std::string expected =
            R"({"uuid":"u-1","name":"Focus","running":true,"paused":false,"currentIndex":1,"itemCount":2,"items":[)"
            R"({"index":0,"noteUuid":"n-1","durationSeconds":600,"durationMinutes":10,"order":0},)"
            R"({"index":1,"noteUuid":"n-2","durationSeconds":)" +
            std::to_string(seconds) + R"(,"durationMinutes":)" + std::to_string(minutes) + R"(,"order":1}]})";
        QCOMPARE(QString::fromStdString(text), QString::fromStdString(expected));
    }
};

// No application object is needed, since nothing here runs an event loop.
QTEST_APPLESS_MAIN(TestSprintRepository)
#include "tst_sprintrepository.moc"
