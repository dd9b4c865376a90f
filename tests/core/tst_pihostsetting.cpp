/*
 * Checks that PiHostSetting trims blanks and returns the saved host, which survives a reopen under
 * the tallowick2.pi_moving_host key. Saving only blanks still writes that key but returns an empty
 * string, after which load reports no host.
 */
#include "moving/pihostsetting.h"
#include "vaultfixture.h"

#include <QTest>

using namespace tallowick;

class TestPiHostSetting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedTrimmedAndKeptAcrossRuns()
    {
        VaultFixture v;
        QVERIFY(!PiHostSetting(v.db->prefs()).load());
        QCOMPARE(PiHostSetting(v.db->prefs()).save("  http://desk.local:8000/ "),
                 QStringLiteral("http://desk.local:8000/"));
        v.reopen();
        QCOMPARE(PiHostSetting(v.db->prefs()).load(), std::optional<QString>("http://desk.local:8000/"));
        QCOMPARE(v.db->prefs().getText("tallowick2.pi_moving_host"),
                 std::optional<QString>("http://desk.local:8000/"));
    }

    void emptyTextIsStoredButNoHost()
    {
        VaultFixture v;
        PiHostSetting setting(v.db->prefs());
        setting.save("http://desk");
        QCOMPARE(setting.save("   "), QString());
        QVERIFY(v.db->prefs().contains("tallowick2.pi_moving_host"));
        QVERIFY(!setting.load());
    }
};

QTEST_APPLESS_MAIN(TestPiHostSetting)
#include "tst_pihostsetting.moc"
