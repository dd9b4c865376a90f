/*
 * Tests SettingsService against a fresh vault's prefs store. init fills in a device id and
 * migrates the legacy sound key, getters apply defaults for absent keys without writing them,
 * setters trim or map their input before storing, and only the theme setter emits a signal. Most
 * cases read the store directly through prefs() alongside the service, so they check both what was
 * written and what the service reports. Several also write the store past the service to show that
 * getters read it on every call.
 */
#include "services/settingsservice.h"
#include "store/prefsstore.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

class TestSettingsService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshStoreDefaults()
    {
        VaultFixture v;
        SettingsService s(v.db->prefs());
        s.init();
        // An absent key gives an empty string here, which fails the length check below.
        const QString deviceId = v.db->prefs().getText(QStringLiteral("device_id")).value_or(QString());
        // 36 characters with '4' at index 14 fits a version-4 UUID in hyphenated form, where the
        // version digit opens the third group.
        QCOMPARE(deviceId.size(), 36);
        QCOMPARE(deviceId.at(14), QChar(u'4'));
        QCOMPARE(s.deviceName(), QStringLiteral("Tallowick Device"));
        QCOMPARE(s.deviceRole(), QStringLiteral("auto"));
        QCOMPARE(s.lanPort(), 8742);
        QCOMPARE(s.syncMode(), QStringLiteral("lan"));
        QCOMPARE(s.themeModeRaw(), QStringLiteral("dark"));
        QVERIFY(s.themeMode() == ThemeMode::Dark);
        QCOMPARE(s.preferredSoundTargetRaw(), QStringLiteral("both"));
        QVERIFY(!s.situationalMute());
        QVERIFY(s.easyLanTrust());
        QVERIFY(!s.tailscaleHost());
        QVERIFY(!s.lastKnownPeer() && !s.lastKnownPeerDeviceId() && !s.lastKnownPeerName());
        // Defaults are applied on read, never written.
        QVERIFY(!v.db->prefs().contains(QStringLiteral("device_name")));
        QVERIFY(!v.db->prefs().contains(QStringLiteral("preferred_sound_target")));

        // The id is made once.
        SettingsService again(v.db->prefs());
        again.init();
        QCOMPARE(v.db->prefs().getText(QStringLiteral("device_id")), std::optional<QString>(deviceId));
    }

    void deviceId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("replaced");
        // Only an exactly empty id is replaced: a single space counts as a stored id and is kept
        // as it is.
        QTest::newRow("empty is replaced") << "" << true;
        QTest::newRow("kept") << "dev-given" << false;
        QTest::newRow("blank is kept") << " " << false;
    }
    void deviceId()
    {
        QFETCH(QString, stored);
        QFETCH(bool, replaced);
        VaultFixture v;
        v.db->prefs().setText(QStringLiteral("device_id"), stored);
        SettingsService s(v.db->prefs());
        s.init();
        const QString now = v.db->prefs().getText(QStringLiteral("device_id")).value_or(QString());
        // A replaced id always differs from the stored one, so inequality alone tells whether init
        // replaced it.
        QCOMPARE(now != stored, replaced);
        if (replaced)
            QCOMPARE(now.size(), 36);
    }

    void settersAndTheirMappings()
    {
        VaultFixture v;
        SettingsService s(v.db->prefs());
        s.init();
        // Leading and trailing whitespace, the newline included, is trimmed before storing.
        s.setDeviceName(QStringLiteral("  Study laptop \n"));
        QCOMPARE(v.db->prefs().getText(QStringLiteral("device_name")),
                 std::optional<QString>("Study laptop"));
        QCOMPARE(s.deviceName(), QStringLiteral("Study laptop"));

        // The sync mode is stored and returned as given, with no check against known modes.
        s.setSyncMode(QStringLiteral("anything at all"));
        QCOMPARE(s.syncMode(), QStringLiteral("anything at all"));

        s.setTailscaleHost(QStringLiteral("  box.tail.net "));
        QCOMPARE(v.db->prefs().getText(QStringLiteral("tailscale_host")),
                 std::optional<QString>("box.tail.net"));
        QCOMPARE(s.tailscaleHost(), std::optional<QString>("box.tail.net"));
        // Writing straight to the store skips the setter: the getter trims on every read and
        // reports a blank value as absent.
        v.db->prefs().setText(QStringLiteral("tailscale_host"), QStringLiteral("   "));
        QVERIFY(!s.tailscaleHost());
        v.db->prefs().setText(QStringLiteral("tailscale_host"), QStringLiteral(" raw "));
        QCOMPARE(s.tailscaleHost(), std::optional<QString>("raw"));

        s.setEasyLanTrust(false);
        QVERIFY(!s.easyLanTrust());
        s.setSituationalMute(true);
        QVERIFY(s.situationalMute());

        // Written by other parts of the program; read here.
        v.db->prefs().setText(QStringLiteral("device_role"), QStringLiteral("client"));
        // lan_port is stored as an int row, the kind lanPort expects; the next case shows what a
        // text row does.
        v.db->prefs().setInt(QStringLiteral("lan_port"), 9000);
        QCOMPARE(s.deviceRole(), QStringLiteral("client"));
        QCOMPARE(s.lanPort(), 9000);
    }

    void wrongKindPropagates()
    {
        VaultFixture v;
        SettingsService s(v.db->prefs());
        // There is no init here and no fallback to the default: a text row under an int key makes
        // lanPort throw StoreError, and an int row under a bool key does the same for
        // situationalMute.
        v.db->prefs().setText(QStringLiteral("lan_port"), QStringLiteral("8742"));
        QVERIFY_THROWS_EXCEPTION(StoreError, s.lanPort());
        v.db->prefs().setInt(QStringLiteral("situational_mute"), 1);
        QVERIFY_THROWS_EXCEPTION(StoreError, s.situationalMute());
    }

    void themeMode_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("mode");
        QTest::newRow("light") << "light" << int(ThemeMode::Light);
        QTest::newRow("system") << "system" << int(ThemeMode::System);
        QTest::newRow("dark") << "dark" << int(ThemeMode::Dark);
        // Matching is exact and case-sensitive: any raw value other than light, system or dark
        // reads as Dark, while themeModeRaw still returns what was stored.
        QTest::newRow("upper case") << "Light" << int(ThemeMode::Dark);
        QTest::newRow("meaningless") << "sepia" << int(ThemeMode::Dark);
        QTest::newRow("empty") << "" << int(ThemeMode::Dark);
    }
    void themeMode()
    {
        QFETCH(QString, raw);
        QFETCH(int, mode);
        VaultFixture v;
        SettingsService s(v.db->prefs());
        // Reading the argument with value<ThemeMode> relies on ThemeMode being known to Qt's
        // meta-type system; one signal arrives even for a value that maps to the default.
        QSignalSpy spy(&s, &SettingsService::themeModeChanged);
        s.setThemeMode(raw);
        QCOMPARE(s.themeModeRaw(), raw);
        QCOMPARE(int(s.themeMode()), mode);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(int(spy.first().first().value<ThemeMode>()), mode);
    }

    void onlyTheThemeNotifies()
    {
        VaultFixture v;
        SettingsService s(v.db->prefs());
        QSignalSpy spy(&s, &SettingsService::themeModeChanged);
        // The spy is attached before init, so this also shows that init's own writes emit nothing.
        s.init();
        s.setDeviceName(QStringLiteral("x"));
        s.setSyncMode(QStringLiteral("offline"));
        s.setTailscaleHost(QStringLiteral("h"));
        s.setPreferredSoundTarget(QStringLiteral("mute"));
        s.setSituationalMute(false);
        s.setEasyLanTrust(false);
        s.setLastKnownPeer(QStringLiteral("10.0.0.2:8742"), QStringLiteral("dev_1"), QStringLiteral("Peer"));
        QCOMPARE(spy.size(), 0);
        // The enum overload stores the lower-case name, which the raw getter then returns.
        s.setThemeMode(ThemeMode::Light);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(s.themeModeRaw(), QStringLiteral("light"));
    }

    void muteIsNotATarget()
    {
        VaultFixture v;
        SettingsService s(v.db->prefs());
        s.setPreferredSoundTarget(QStringLiteral("desktop"));
        // Passing "mute" as the target turns situational mute on and leaves the earlier target
        // "desktop" untouched.
        s.setPreferredSoundTarget(QStringLiteral("mute"));
        QVERIFY(s.situationalMute());
        QCOMPARE(s.preferredSoundTargetRaw(), QStringLiteral("desktop"));
    }

    // The single legacy key "sound_target" once held both the mute and the
    // target. "mute" migrates at every start; a target only when none has
    // been chosen, and only once.
    void legacySoundTarget_data()
    {
        QTest::addColumn<QString>("legacy");
        QTest::addColumn<QString>("chosen"); // "preferred_sound_target" before the start; empty: absent
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("laterLegacy"); // the legacy key at the next start
        QTest::addColumn<bool>("muteNext");
        QTest::addColumn<QString>("targetNext");
        // The legacy key still says mute at the second start, so mute is set again even though the
        // first service cleared it; the target stays at its default "both".
        QTest::newRow("mute, every start") << "mute"
                                           << "" << true << "both"
                                           << "mute" << true << "both";
        // The first start copies "mobile" into the preferred target; at the next start a target is
        // present, so the changed legacy value "desktop" is ignored.
        QTest::newRow("target, once") << "mobile"
                                      << "" << false << "mobile"
                                      << "desktop" << false << "mobile";
        // With a target already chosen, the legacy "mute" sets neither mute nor target at either
        // start.
        QTest::newRow("chosen target left alone") << "mute"
                                                  << "desktop" << false << "desktop"
                                                  << "mute" << false << "desktop";
    }
    void legacySoundTarget()
    {
        QFETCH(QString, legacy);
        QFETCH(QString, chosen);
        QFETCH(bool, mute);
        QFETCH(QString, target);
        QFETCH(QString, laterLegacy);
        QFETCH(bool, muteNext);
        QFETCH(QString, targetNext);
        VaultFixture v;
        v.db->prefs().setText(QStringLiteral("sound_target"), legacy);
        // An empty chosen value in the table means the key is left absent rather than stored
        // empty.
        if (!chosen.isEmpty())
            v.db->prefs().setText(QStringLiteral("preferred_sound_target"), chosen);
        {
            SettingsService s(v.db->prefs());
            s.init();
            QCOMPARE(s.situationalMute(), mute);
            QCOMPARE(s.preferredSoundTargetRaw(), target);
            // Clearing the mute before this service goes out of scope means any mute the next one
            // reports can only come from migration at its init.
            s.setSituationalMute(false);
        }
        // Migration does not remove the legacy key, which is why the second start sees it again.
        QVERIFY(v.db->prefs().contains(QStringLiteral("sound_target")));
        v.db->prefs().setText(QStringLiteral("sound_target"), laterLegacy);
        SettingsService next(v.db->prefs());
        next.init();
        QCOMPARE(next.situationalMute(), muteNext);
        QCOMPARE(next.preferredSoundTargetRaw(), targetNext);
    }

    void lastKnownPeer()
    {
        VaultFixture v;
        SettingsService s(v.db->prefs());
        s.setLastKnownPeer(QStringLiteral("10.0.0.2:8742"), QStringLiteral("dev_0123456789abcdef"),
                           QStringLiteral("Desk"));
        QCOMPARE(s.lastKnownPeer(), std::optional<QString>("10.0.0.2:8742"));
        QCOMPARE(s.lastKnownPeerDeviceId(), std::optional<QString>("dev_0123456789abcdef"));
        QCOMPARE(s.lastKnownPeerName(), std::optional<QString>("Desk"));
        // An empty address clears all three keys, whatever the other two arguments are.
        s.setLastKnownPeer(QString(), QStringLiteral("ignored"), QStringLiteral("ignored"));
        QVERIFY(!v.db->prefs().contains(QStringLiteral("last_known_peer")));
        QVERIFY(!v.db->prefs().contains(QStringLiteral("last_known_peer_device_id")));
        QVERIFY(!v.db->prefs().contains(QStringLiteral("last_known_peer_name")));
    }
};

// No application object is needed: the spies are connected directly in one thread and read right
// after each call, so no event loop runs.
QTEST_APPLESS_MAIN(TestSettingsService)
#include "tst_settingsservice.moc"
