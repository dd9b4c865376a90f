/*
 * Tests ServiceRegistry's lazy, cached providers and the LaunchOptions command-line parser.
 * Providers are namespace constants pairing a name with a factory and, for base, a dispose hook;
 * g_events logs creation, disposal and destruction so tests can check order. A registry builds
 * each entry on first read, returns the same object afterwards and on destruction disposes and
 * releases entries newest first. Overrides supply a value before first use; the LaunchOptions rows
 * cover mode selection and data directory forms, and a final test covers precedence of flag,
 * environment and platform default.
 */
#include "app/launchoptions.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "vaultfixture.h"

#include <QTest>

using namespace tallowick;

namespace {

// init clears this before each test, so each test sees only its own events.
QStringList g_events;

struct Thing
{
    explicit Thing(QString l = QString())
        : label(std::move(l))
    {}
    // Copying is deleted so each logged release belongs to one object, the one held by the shared
    // pointer.
    Thing(const Thing &) = delete;
    QString label;
    ~Thing() { g_events.append(QStringLiteral("released ") + label); }
};

std::shared_ptr<Thing> makeBase(ServiceRegistry &)
{
    g_events.append(QStringLiteral("created base"));
    return std::make_shared<Thing>(QStringLiteral("base"));
}
// The dispose hook runs before the Thing is destroyed, which gives the "disposed base" then
// "released base" order the tests expect.
const Provider<Thing> baseProvider{"baseProvider", &makeBase,
                                   [](Thing &t) { g_events.append(QStringLiteral("disposed ") + t.label); }};

// Reading base through the registry it receives makes base created first and ties derived's label
// to whatever base the registry holds.
std::shared_ptr<Thing> makeDerived(ServiceRegistry &r)
{
    const QString base = r.read(baseProvider).label;
    g_events.append(QStringLiteral("created derived"));
    return std::make_shared<Thing>(QStringLiteral("derived from ") + base);
}
const Provider<Thing> derivedProvider{"derivedProvider", &makeDerived};

// This factory always throws UnimplementedError, so the entry only yields a value once overridden.
const Provider<Thing> mustOverrideProvider{"mustOverrideProvider",
                                           [](ServiceRegistry &) -> std::shared_ptr<Thing> {
                                               throw UnimplementedError("Thing must be overridden in main");
                                           }};

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { g_events.clear(); }

    void lazyOncePerRun()
    {
        VaultFixture v;
        {
            ServiceRegistry registry(*v.db);
            // Creating the registry builds nothing; entries appear only on read.
            QVERIFY(g_events.isEmpty());
            Thing &d = registry.read(derivedProvider);
            QCOMPARE(d.label, QStringLiteral("derived from base"));
            // A second read returns the same object, so the factories ran once.
            QVERIFY(&registry.read(derivedProvider) == &d);
            QVERIFY(&registry.database() == v.db.get());
            QCOMPARE(g_events, (QStringList{"created base", "created derived"}));
        }
        // Newest first: the derived entry goes before what it was made from.
        QCOMPARE(g_events, (QStringList{"created base", "created derived", "released derived from base",
                                        "disposed base", "released base"}));
    }

    // Shows reads failing without an override, overrides for an entry never built and for a
    // dependency, and rejection of overriding an entry already read.
    void overrides()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        try {
            registry.read(mustOverrideProvider);
            QFAIL("reading an entry without its override must fail");
        } catch (const UnimplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Thing must be overridden in main"));
        }
        registry.override(mustOverrideProvider, std::make_shared<Thing>(QStringLiteral("given")));
        QCOMPARE(registry.read(mustOverrideProvider).label, QStringLiteral("given"));

        // Overriding base before derived is first read makes derived build from the override.
        registry.override(baseProvider, std::make_shared<Thing>(QStringLiteral("stand-in")));
        QCOMPARE(registry.read(derivedProvider).label, QStringLiteral("derived from stand-in"));
        // derived was read just above, so overriding it afterwards throws std::logic_error.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 registry.override(derivedProvider, std::make_shared<Thing>()));
    }

    void launchOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("stickyArguments");
        QTest::addColumn<QString>("dataDir");
        using M = LaunchOptions::Mode;
        QTest::newRow("none") << QStringList{} << int(M::MainWindow) << QString() << QString();
        QTest::newRow("sticky, two args")
            << QStringList{"multi_window", "7"} << int(M::StickyWindow) << "{}" << QString();
        QTest::newRow("sticky, one arg")
            << QStringList{"multi_window"} << int(M::StickyWindow) << "{}" << QString();
        // Everything after multi_window and its number up to a recognised flag is kept as raw
        // text, not parsed as JSON, and --version there does not switch the mode.
        QTest::newRow("sticky, text passed unchanged")
            << QStringList{"multi_window", "7", R"({"uuid":"u1", "width": 300})", "--version"}
            << int(M::StickyWindow) << R"({"uuid":"u1", "width": 300})" << QString();
        QTest::newRow("sticky takes a data dir after its arguments")
            << QStringList{"multi_window", "2", "{}", "--data-dir", "/x"} << int(M::StickyWindow) << "{}"
            << QStringLiteral("/x");
        QTest::newRow("file name") << QStringList{"notes.txt"} << int(M::MainWindow) << QString()
                                   << QString();
        QTest::newRow("data dir") << QStringList{"--data-dir", "/tmp/v"} << int(M::MainWindow) << QString()
                                  << "/tmp/v";
        QTest::newRow("data dir with =")
            << QStringList{"--data-dir=/tmp/w", "--headless"} << int(M::Headless) << QString() << "/tmp/w";
        // A data dir flag without a value makes the mode Error and records no directory.
        QTest::newRow("data dir missing value")
            << QStringList{"--data-dir"} << int(M::Error) << QString() << QString();
        QTest::newRow("version") << QStringList{"--version"} << int(M::Version) << QString() << QString();
        // --help takes the mode even after --data-dir, whose value is still recorded.
        QTest::newRow("help") << QStringList{"--data-dir", "x", "--help"} << int(M::Help) << QString() << "x";
    }
    void launchOptions()
    {
        QFETCH(QStringList, args);
        const LaunchOptions o = LaunchOptions::parse(args);
        QTEST(int(o.mode), "mode");
        QTEST(o.stickyArguments, "stickyArguments");
        QTEST(o.dataDir.value_or(QString()), "dataDir");
    }

    void dataDirPrecedence()
    {
        // The flag beats TALLOWICK_DATA_DIR, which beats the platform path passed in; unsetting it
        // at the end keeps later tests unaffected.
        qputenv("TALLOWICK_DATA_DIR", "/from/env");
        QCOMPARE(LaunchOptions::parse({"--data-dir", "/from/flag"}).resolveDataDir("/platform"),
                 QStringLiteral("/from/flag"));
        QCOMPARE(LaunchOptions::parse({}).resolveDataDir("/platform"), QStringLiteral("/from/env"));
        qunsetenv("TALLOWICK_DATA_DIR");
        QCOMPARE(LaunchOptions::parse({}).resolveDataDir("/platform"), QStringLiteral("/platform"));
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication without a GUI before running the tests.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
