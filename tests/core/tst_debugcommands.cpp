/*
 * Drives the command bus that a service registry builds over a fresh vault fixture, with no sync
 * involved. Each test runs commands by name and checks the JSON envelope that comes back, the bus
 * log, the shell tab index the registry exposes and the notes stored in the vault. init builds the
 * vault, then a registry whose note and moving repositories are bound to the vault's database,
 * then reads the bus, which must become the current one. cleanup tears these down in the reverse
 * order.
 */
#include "database/noterepository.h"
#include "debug/debugcommandbus.h"
#include "home/intstate.h"
#include "moving/movingrepository.h"
#include "registry/debugproviders.h"
#include "registry/movingproviders.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "registry/storeproviders.h"
#include "util/json.h"
#include "vaultfixture.h"

#include <QTest>

using namespace tallowick;

namespace {

// Returns the string stored under key, or an empty QString when the key is missing or holds a
// non-string, so a comparison fails instead of throwing; v itself must be an object.
QString str(const boost::json::value &v, const char *key)
{
    const auto *x = v.as_object().if_contains(key);
    return x && x->is_string() ? json::toQString(x->get_string()) : QString();
}

// Uses at(), so an envelope without "ok" throws instead of reading as a refusal.
bool okOf(const boost::json::object &o)
{
    return o.at("ok").as_bool();
}

} // namespace

// The program's commands against a real vault, without sync.
class TestDebugCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<VaultFixture> m_vault;
    // Destroyed before m_vault in cleanup, because the registry and the repositories it holds were
    // built on the vault's database.
    std::unique_ptr<ServiceRegistry> m_registry;
    // Not owned: points at the bus the registry created, and is invalid once m_registry is reset.
    DebugCommandBus *m_bus = nullptr;

    boost::json::object run(const QString &name, const DebugCommandBus::Args &args = {})
    {
        // Commands may answer later, so the future is polled on the event loop instead of read at
        // once.
        auto f = m_bus->run(name, args);
        // A command that never answers fails the test here; the envelope
        // returned then fails the caller's checks instead of blocking on it.
        if (!QTest::qWaitFor([&] { return f.isFinished(); }, 10000)) {
            QTest::qFail(qPrintable(QStringLiteral("%1 did not answer within 10 s").arg(name)), __FILE__,
                         __LINE__);
            return {{"ok", false}, {"error", "no_answer"}};
        }
        return f.result();
    }

private Q_SLOTS:
    void init()
    {
        m_vault = std::make_unique<VaultFixture>();
        m_registry = std::make_unique<ServiceRegistry>(*m_vault->db);
        // The overrides make both repositories read and write the fixture's database rather than
        // whatever the providers would build by default.
        m_registry->override(noteRepositoryProvider, std::make_shared<NoteRepository>(*m_vault->db));
        m_registry->override(movingRepositoryProvider, std::make_shared<MovingRepository>(*m_vault->db));
        // Reading the provider creates the bus, and the next check shows that creating it also
        // registers it as the current bus.
        m_bus = &m_registry->read(debugCommandBusProvider);
        QVERIFY(DebugCommandBus::current() == m_bus);
    }
    void cleanup()
    {
        // Destroying the registry must unregister the bus as current, and that is checked before
        // the vault and its database go away.
        m_registry.reset();
        QVERIFY(DebugCommandBus::current() == nullptr);
        m_vault.reset();
    }

    // "  NOTES.Create " is trimmed and lower-cased to "notes.create" before lookup, and that
    // normalised name is what the envelope echoes; the note created is also stored dirty with a
    // fixed body.
    void namesAreNormalised()
    {
        const auto env = run(QStringLiteral("  NOTES.Create "), {{"title", "Hello"}});
        QVERIFY(okOf(env));
        QCOMPARE(str(env, "command"), QStringLiteral("notes.create"));
        QCOMPARE(str(env, "title"), QStringLiteral("Hello"));
        const auto note = m_vault->db->noteByUuid(str(env, "uuid"));
        QVERIFY(note);
        QVERIFY(note->dirty);
        QCOMPARE(note->body, QStringLiteral("created by debug API"));
    }

    // An unknown name is answered with every registered name, sorted; the list must match
    // commandNames() exactly and hold 34 entries, of which the loop checks 30 by name.
    void unknownCommandListsEveryName()
    {
        const auto env = run(QStringLiteral("nope"));
        QCOMPARE(str(env, "error"), QStringLiteral("unknown_command"));
        QStringList names;
        for (const auto &n : env.at("commands").as_array())
            names.append(json::toQString(n.as_string()));
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QCOMPARE(names, m_bus->commandNames());
        QCOMPARE(names.size(), 34);
        for (const char *expected : {"health",
                                     "help",
                                     "log",
                                     "tab",
                                     "tab.list",
                                     "vault.stats",
                                     "notes.create",
                                     "notes.list",
                                     "moving.seed",
                                     "moving.create_bin",
                                     "moving.create_tote",
                                     "moving.nest",
                                     "moving.add_item",
                                     "moving.list",
                                     "moving.search",
                                     "moving.seal",
                                     "sprints.list",
                                     "sprints.create",
                                     "sprints.get",
                                     "sprints.add_item",
                                     "sprints.set_duration",
                                     "sprints.set_durations",
                                     "sprints.remove_item",
                                     "sprints.delete",
                                     "workflow.smoke",
                                     "workflow.moving_pack",
                                     "stickies.list",
                                     "stickies.open",
                                     "stickies.close",
                                     "stickies.close_all"})
            QVERIFY2(names.contains(QLatin1String(expected)), expected);
    }

    // index -1 marks a request that must be refused; otherwise it is the tab index the request
    // must select.
    void tabs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        // The id is matched after trimming and ignoring case, so "Settings " reaches index 8, the
        // same tab as the "more" id.
        QTest::newRow("settings alias") << "id"
                                        << "Settings " << 8;
        QTest::newRow("more") << "id"
                              << "more" << 8;
        QTest::newRow("packing") << "tab"
                                 << "packing" << 2;
        QTest::newRow("index") << "index"
                               << "3" << 3;
        // Index 9 is refused: the refusal lists nine tabs, so valid indices run from 0 to 8.
        QTest::newRow("index 9") << "index"
                                 << "9" << -1;
        QTest::newRow("index text") << "index"
                                    << "two" << -1;
        QTest::newRow("unknown id") << "id"
                                    << "sticky" << -1;
        QTest::newRow("nothing") << "id"
                                 << "" << -1;
    }
    void tabs()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, index);
        // The index is preset to 5 so a refused request can be shown to leave it untouched.
        m_registry->read(shellTabIndexProvider).setValue(5);
        const auto env = run(QStringLiteral("tab"), {{key, value}});
        if (index < 0) {
            QVERIFY(!okOf(env));
            QCOMPARE(str(env, "error"), QStringLiteral("bad_tab"));
            // A refusal lists all nine tabs so the caller can pick a valid one.
            QCOMPARE(env.at("tabs").as_array().size(), size_t(9));
            QCOMPARE(m_registry->read(shellTabIndexProvider).value(), 5);
        } else {
            QVERIFY(okOf(env));
            QCOMPARE(env.at("index").to_number<qint64>(), index);
            QCOMPARE(m_registry->read(shellTabIndexProvider).value(), index);
        }
    }

    // A moving command that refuses still comes back as an envelope with ok false and the command
    // name, and it enters the log as a failure; log[0] is the newest entry.
    void movingErrorsAreLoggedAsFailures()
    {
        const auto env = run(QStringLiteral("moving.nest"));
        QVERIFY(!okOf(env));
        QCOMPARE(str(env, "error"), QStringLiteral("parent required"));
        QCOMPARE(str(env, "command"), QStringLiteral("moving.nest"));
        const auto log = m_bus->logEntries();
        QCOMPARE(str(log[0], "command"), QStringLiteral("moving.nest"));
        QCOMPARE(log[0].as_object().at("ok").as_bool(), false);

        // An unknown parent uuid fails too, and the envelope carries a null "stack".
        const auto missing = run(QStringLiteral("moving.nest"), {{"parent", "no-such-uuid"}});
        QVERIFY(!okOf(missing));
        QVERIFY(missing.at("stack").is_null());
    }

    // The checks run in a fixed order: a duration first, then an index or a note, then whether the
    // index exists, which it cannot in an empty sprint.
    void sprintDurationChecksInOrder()
    {
        const auto sprint = run(QStringLiteral("sprints.create"), {{"name", "Deep Work"}});
        const QString uuid = str(sprint, "uuid");
        QCOMPARE(str(run(QStringLiteral("sprints.set_duration"), {{"uuid", uuid}}), "error"),
                 QStringLiteral("minutes or seconds required"));
        QCOMPARE(
            str(run(QStringLiteral("sprints.set_duration"), {{"uuid", uuid}, {"minutes", "5"}}), "error"),
            QStringLiteral("index or note required"));
        QCOMPARE(str(run(QStringLiteral("sprints.set_duration"),
                         {{"uuid", uuid}, {"minutes", "5"}, {"index", "0"}}),
                     "error"),
                 QStringLiteral("not_found_or_bad_index"));
        const auto added = run(QStringLiteral("sprints.add_item"),
                               {{"sprint", uuid}, {"note_uuid", "n1"}, {"minutes", "15"}});
        QCOMPARE(added.at("itemCount").to_number<qint64>(), 1);
        const auto set =
            run(QStringLiteral("sprints.set_duration"), {{"uuid", uuid}, {"note", "n1"}, {"seconds", "90"}});
        // 90 seconds set by note are reported as 2 whole minutes.
        QCOMPARE(set.at("items").as_array()[0].as_object().at("durationMinutes").to_number<qint64>(), 2);
        // Indices and seconds are paired from comma lists; only the first pair, index 0 with 120
        // seconds, is checked here.
        const auto many = run(QStringLiteral("sprints.set_durations"),
                              {{"uuid", uuid}, {"indices", "0, x,5"}, {"seconds", "120,7"}});
        QCOMPARE(many.at("items").as_array()[0].as_object().at("durationSeconds").to_number<qint64>(), 120);
        QCOMPARE(str(run(QStringLiteral("sprints.remove_item"), {{"uuid", uuid}}), "error"),
                 QStringLiteral("uuid and index required"));
        QCOMPARE(str(run(QStringLiteral("sprints.get"), {{"uuid", "zzz"}}), "error"),
                 QStringLiteral("not_found"));
        // Delete takes the uuid under "id" and echoes it back under "deleted".
        QCOMPARE(str(run(QStringLiteral("sprints.delete"), {{"id", uuid}}), "deleted"), uuid);
        QCOMPARE(run(QStringLiteral("sprints.list")).at("count").to_number<qint64>(), 0);
    }

    // The smoke workflow runs nine inner steps, starting with the notes tab, and leaves the shell
    // on tab 8.
    void smokeWorkflowPasses()
    {
        const auto env = run(QStringLiteral("workflow.smoke"));
        QVERIFY2(okOf(env), json::compact(env).c_str());
        QCOMPARE(env.at("passed").to_number<qint64>(), 9);
        QCOMPARE(str(env.at("steps").as_array()[0], "step"), QStringLiteral("tab.notes"));
        QCOMPARE(m_registry->read(shellTabIndexProvider).value(), 8);
        // Inner calls are logged before the workflow itself.
        const auto log = m_bus->logEntries();
        QCOMPARE(str(log[0], "command"), QStringLiteral("workflow.smoke"));
        // Ten entries: the nine inner calls plus the workflow's own entry, which is the newest.
        QCOMPARE(log.size(), size_t(10));
        const auto stats = run(QStringLiteral("vault.stats"));
        // The workflow's steps leave two moving packages and three live notes in the vault.
        QCOMPARE(stats.at("moving_packages").to_number<qint64>(), 2);
        QCOMPARE(stats.at("notes_live").to_number<qint64>(), 3);
    }

    void movingPackWorkflow()
    {
        // "kettle, mugs" is split on the comma into two items; the list shows one root holding
        // both items and one nest.
        const auto env = run(QStringLiteral("workflow.moving_pack"), {{"items", "kettle, mugs"}});
        QVERIFY(okOf(env));
        const auto roots = env.at("list").as_object().at("roots").as_array();
        QCOMPARE(roots.size(), size_t(1));
        QCOMPARE(roots[0].as_object().at("items").to_number<qint64>(), 2);
        QCOMPARE(roots[0].as_object().at("nests").to_number<qint64>(), 1);
        // The nested item can be found by search, and sealing the bin marks it packed.
        const auto hits = run(QStringLiteral("moving.search"), {{"q", "nested-item"}});
        QCOMPARE(hits.at("hits").as_array().size(), size_t(1));
        const QString bin = str(env.at("bin"), "uuid");
        QCOMPARE(str(run(QStringLiteral("moving.seal"), {{"uuid", bin}}), "status"),
                 QStringLiteral("packed"));
    }

    // Creates three notes and one moving tote, so counts differ by whether moving notes are
    // included.
    void notesListAndHealth()
    {
        for (int i = 0; i < 3; ++i)
            run(QStringLiteral("notes.create"), {{"title", QStringLiteral("n%1").arg(i)}});
        run(QStringLiteral("moving.create_tote"));
        // The limit caps the notes returned but not "count", which stays 3.
        auto list = run(QStringLiteral("notes.list"), {{"limit", "2"}});
        QCOMPARE(list.at("count").to_number<qint64>(), 3);
        QCOMPARE(list.at("notes").as_array().size(), size_t(2));
        list = run(QStringLiteral("notes.list"), {{"include_moving", "1"}});
        QCOMPARE(list.at("count").to_number<qint64>(), 4);
        // A negative limit is refused.
        QVERIFY(!okOf(run(QStringLiteral("notes.list"), {{"limit", "-1"}})));
        const auto health = run(QStringLiteral("health"));
        // health counts the tote as well, giving 4, and reports one command per registered name;
        // the platform check holds only when the test runs on Linux.
        QCOMPARE(health.at("notes").to_number<qint64>(), 4);
        QCOMPARE(str(health, "tabId"), QStringLiteral("notes"));
        QCOMPARE(health.at("commands").to_number<qint64>(), m_bus->commandNames().size());
        QCOMPARE(str(health, "platform"), QStringLiteral("linux"));
    }
};

QTEST_GUILESS_MAIN(TestDebugCommands)
#include "tst_debugcommands.moc"
