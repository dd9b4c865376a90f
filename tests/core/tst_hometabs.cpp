// The home tab table, tab lookup by id or alias, the shared tab index and the
// theme-mode setting.

#include "home/intstate.h"
#include "home/tabmeta.h"
#include "home/thememode.h"
#include "registry/shellproviders.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

class TestHomeTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Positions in this table are the tab indexes used below, for example "more" is 8 and
    // "presets" is 7.
    void tableOrder()
    {
        QStringList ids;
        for (const TabMeta &t : homeTabs())
            ids << t.id;
        QCOMPARE(ids, (QStringList{"notes", "knowledge", "moving", "sprints", "folders", "routines",
                                   "stickies", "presets", "more"}));
        // Pixel icons exist for exactly these tabs.
        QStringList withPixel;
        for (const TabMeta &t : homeTabs()) {
            if (!t.pixelIcon.isEmpty())
                withPixel << t.id;
        }
        QCOMPARE(withPixel, (QStringList{"notes", "knowledge", "moving", "sprints", "more"}));
        // The last tab's kicker is the same word that indexForId accepts as an alias for index 8.
        QCOMPARE(homeTabs()[8].kicker, QStringLiteral("Settings"));
    }

    // Lookup trims outer whitespace and ignores case, as "  Settings \t" and "CAPTURE" show, but a
    // blank inside the text gives no match.
    void indexForId_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index"); // -1: none
        QTest::newRow("id") << "knowledge" << 1;
        QTest::newRow("last id") << "more" << 8;
        QTest::newRow("alias with blanks and case") << "  Settings \t" << 8;
        QTest::newRow("Packing") << "Packing" << 2;
        QTest::newRow("pack") << "pack" << 2;
        QTest::newRow("home") << "home" << 0;
        QTest::newRow("capture") << "CAPTURE" << 0;
        QTest::newRow("label is not an alias") << "sticky" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("inner blank") << "mov ing" << -1;
    }
    void indexForId()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        const std::optional<int> got = shellTabIndexForId(text);
        QCOMPARE(got.value_or(-1), index);
    }

    // Indexes outside 0 to 8 fall back to the first tab, while 7 is in range and returns its own
    // tab.
    void outOfRangeIndexShowsFirstTab()
    {
        QCOMPARE(tabMetaForIndex(9).id, QStringLiteral("notes"));
        QCOMPARE(tabMetaForIndex(-1).id, QStringLiteral("notes"));
        QCOMPARE(tabMetaForIndex(7).id, QStringLiteral("presets"));
    }

    // Only exact lowercase names are recognised; a null string, other casing or an unknown name
    // all give Dark.
    void themeMode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::newRow("light") << "light" << int(ThemeMode::Light);
        QTest::newRow("system") << "system" << int(ThemeMode::System);
        QTest::newRow("dark") << "dark" << int(ThemeMode::Dark);
        QTest::newRow("missing") << QString() << int(ThemeMode::Dark);
        QTest::newRow("other case") << "Light" << int(ThemeMode::Dark);
        QTest::newRow("unknown") << "sepia" << int(ThemeMode::Dark);
    }
    void themeMode()
    {
        QFETCH(QString, text);
        QFETCH(int, mode);
        QCOMPARE(int(themeModeFromSetting(text)), mode);
    }

    // The registry hands back the same IntState for the provider on each read, and the state
    // starts at 0. Setting the same value twice emits changed only once, carrying the new value 3.
    void registryTabIndex()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        IntState &state = registry.read(shellTabIndexProvider);
        QCOMPARE(state.value(), 0);
        QVERIFY(&registry.read(shellTabIndexProvider) == &state);
        QSignalSpy spy(&state, &IntState::changed);
        state.setValue(3);
        state.setValue(3);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 3);
    }
};

QTEST_APPLESS_MAIN(TestHomeTabs)
#include "tst_hometabs.moc"
