// The pairing sheet: what confirming stores for each kind of device, the
// messages when it stores nothing, the offer code, and two devices that
// trust each other through it and then sync.

#include "registry/identityproviders.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "registry/widgetproviders.h"
#include "services/identityservice.h"
#include "services/widgetconfigservice.h"
#include "settings/infocard.h"
#include "settings/pairingsheet.h"
#include "settings/settingsscreen.h"
#include "syncdevice.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

namespace {

// Fixed device and vault ids for the fake peer. The other vault differs from any vault a fixture
// creates.
const QString kPeerId = QStringLiteral("dev_9f8e7d6c5b4a3210");
const QString kOtherVault = QStringLiteral("usr_00112233aabbccdd");

// Gives each test a fresh vault and an identity service on its prefs. The identity is initialised
// with a name and a role before any sheet reads it.
struct SheetFixture
{
    VaultFixture vault;
    IdentityService identity{vault.db->prefs()};

    SheetFixture() { identity.init(QStringLiteral("Study Desktop"), QStringLiteral("desktop")); }

    // Builds a fake remote device's advertisement. An empty vaultId stands for a peer that
    // advertises no vault.
    DiscoveryAdvertisement peer(const QString &vaultId) const
    {
        DiscoveryAdvertisement ad;
        ad.deviceId = kPeerId;
        ad.deviceName = QStringLiteral("Kitchen Laptop");
        ad.vaultId = vaultId;
        ad.displayName = QStringLiteral("Robin");
        ad.fingerprint = QStringLiteral("7C2A9E");
        ad.version = QStringLiteral("2.0.0-alpha.1");
        ad.role = QStringLiteral("desktop");
        ad.host = QStringLiteral("10.1.2.3");
        ad.port = 8742;
        return ad;
    }
};

// Wraps a pointer in a shared_ptr whose deleter does nothing. The registry can then hold services
// that SyncDevice owns without ever deleting them.
template<class T>
std::shared_ptr<T> borrowed(T *object)
{
    return std::shared_ptr<T>(object, [](T *) {});
}

// One device of the two-device test, with its settings page built over the
// same services its sync runs on.
struct ScreenDevice
{
    SyncDevice device;
    // Declared after the device, because the registry is constructed over the device's database.
    ServiceRegistry registry{*device.db};
    std::shared_ptr<WidgetConfigService> widgets = std::make_shared<WidgetConfigService>(device.db->prefs());
    std::unique_ptr<SettingsScreen> screen;
    QStringList snacks;

    // Passing another device's vault makes both devices share that vault. This is what lets easy
    // LAN trust apply in the settings test.
    ScreenDevice(const QString &name, const std::optional<VaultIdentity> &vault = std::nullopt)
        : device(name, QString(), vault)
    {
        widgets->init();
        // These overrides make the settings screen use the very settings, identity and sync
        // services the device syncs with. Trust granted on the screen therefore shows up in the
        // device's sync.
        registry.override(settingsServiceProvider, borrowed(device.settings.get()));
        registry.override(identityServiceProvider, borrowed(device.identity.get()));
        registry.override(syncServiceProvider, borrowed(device.sync.get()));
        registry.override(widgetConfigServiceProvider, widgets);
        // Built after the overrides, so the screen resolves the overridden services.
        screen = std::make_unique<SettingsScreen>(registry);
        QObject::connect(screen.get(), &SettingsScreen::snackBarRequested,
                         [this](const QString &m, int) { snacks.append(m); });
    }
    // The screen is destroyed and the registry disposed before the device member is destroyed, so
    // neither outlives the services that borrowed() hands over without ownership.
    ~ScreenDevice()
    {
        screen.reset();
        registry.dispose();
    }
    DiscoveryAdvertisement advertisement() const
    {
        // Advertises the device on loopback at its own port, so the other device's screen can
        // reach it.
        return device.identity->advertisement(QStringLiteral("127.0.0.1"), device.port);
    }
    // Opens the sheet for `other` from its nearby card and confirms a code.
    bool pairThroughSheet(const ScreenDevice &other, const QString &code)
    {
        // QPointer turns null if the sheet is deleted, so a destroyed sheet reads as no sheet.
        QPointer<PairingSheet> sheet;
        // The connection is kept so it can be cut right after the call, catching only the sheet
        // this attempt opens. When easy trust applies, no sheet opens at all.
        auto opened = QObject::connect(screen.get(), &SettingsScreen::pairingSheetOpened,
                                       [&sheet](PairingSheet *s) { sheet = s; });
        screen->pairOrTrust(other.advertisement());
        QObject::disconnect(opened);
        if (!sheet)
            return false;
        // Spying starts before the confirm click, so the closed emission is caught.
        QSignalSpy closed(sheet.data(), &PairingSheet::closed);
        sheet->setCode(code);
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("confirmPairing")), Qt::LeftButton);
        // Succeeds only when the sheet closed exactly once, reporting true.
        return closed.size() == 1 && closed.first().first().toBool();
    }
};

} // namespace

class TestPairingSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    void confirm_data()
    {
        // "own" advertises this device's vault, "none" an empty vault, and "other" the fixed
        // foreign vault.
        QTest::addColumn<QString>("vault"); // "own", "none" or "other"
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("join");
        QTest::addColumn<bool>("joinOffered");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("vaultAfter"); // "own" or "other"

        QTest::newRow("six digits, own vault") << "own"
                                               << "482913" << false << false << "" << true << "own";
        // Five digits with blanks around them fail the same check as five digits alone. Nothing is
        // trusted and the vault is unchanged.
        QTest::newRow("blanks around six digits")
            << "own"
            << " 48291 " << false << false << "Enter the 6-digit code from the other screen" << false
            << "own";
        QTest::newRow("five digits") << "own"
                                     << "48291" << false << false
                                     << "Enter the 6-digit code from the other screen" << false << "own";
        // A peer that advertises no vault pairs with any six digits, and the own vault is kept.
        QTest::newRow("no vault advertised") << "none"
                                             << "000000" << false << false << "" << true << "own";
        // A foreign vault offers joining. Without it, confirming shows the error and stores no
        // trust.
        QTest::newRow("other vault, not joining")
            << "other"
            << "482913" << false << true
            << "Different vault. Enable “Join their vault” only if this is your other device." << false
            << "own";
        // Joining adopts the peer's vault id, and the pairing records that vault too.
        QTest::newRow("other vault, joining") << "other"
                                              << "482913" << true << true << "" << true << "other";
    }
    void confirm()
    {
        QFETCH(QString, vault);
        QFETCH(QString, code);
        QFETCH(bool, join);
        QFETCH(bool, joinOffered);
        QFETCH(QString, error);
        QFETCH(bool, paired);
        QFETCH(QString, vaultAfter);
        SheetFixture f;
        const QString ownVault = f.identity.vault().vaultId;
        const QString advertised = vault == QLatin1String("own")    ? ownVault
                                   : vault == QLatin1String("none") ? QString()
                                                                    : kOtherVault;
        PairingSheet sheet(f.identity, f.peer(advertised));
        QSignalSpy closed(&sheet, &PairingSheet::closed);
        QCOMPARE(sheet.isJoinVaultOffered(), joinOffered);
        // The join checkbox exists only when joining is offered.
        QCOMPARE(bool(sheet.findChild<QCheckBox *>(QStringLiteral("joinVault"))), joinOffered);
        sheet.setJoinVault(join);
        sheet.findChild<QLineEdit *>(QStringLiteral("codeField"))->setText(code);
        sheet.confirm();
        QCOMPARE(sheet.errorText(), error);
        QCOMPARE(f.identity.isTrustedDevice(kPeerId), paired);
        // Success closes the sheet once with true. On failure the sheet stays open with confirm
        // enabled, so the code can be retried.
        QCOMPARE(closed.size(), paired ? 1 : 0);
        if (paired)
            QCOMPARE(closed.first().first().toBool(), true);
        else
            QCOMPARE(sheet.findChild<QPushButton *>(QStringLiteral("confirmPairing"))->isEnabled(), true);
        QCOMPARE(f.identity.vault().vaultId, vaultAfter == QLatin1String("own") ? ownVault : kOtherVault);
        if (vaultAfter == QLatin1String("other")) {
            // Joining also takes over the peer's advertised display name.
            QCOMPARE(f.identity.vault().displayName, QStringLiteral("Robin"));
            QCOMPARE(f.identity.pairingFor(kPeerId)->vaultId, kOtherVault);
        }
    }

    // An advertisement built from the sheet's own identity is refused, even at a different
    // address. No pairing is stored.
    void ownDeviceIsRefused()
    {
        SheetFixture f;
        const DiscoveryAdvertisement self = f.identity.advertisement(QStringLiteral("10.1.2.4"), 8742);
        PairingSheet sheet(f.identity, self);
        sheet.setCode(QStringLiteral("123456"));
        sheet.confirm();
        QCOMPARE(sheet.errorText(), QStringLiteral("Cannot pair with self"));
        QVERIFY(f.identity.pairings().isEmpty());
    }

    // Cancel closes the sheet with false and stores nothing, even with a valid code entered.
    void cancelClosesWithFalse()
    {
        SheetFixture f;
        PairingSheet sheet(f.identity, f.peer(f.identity.vault().vaultId));
        QSignalSpy closed(&sheet, &PairingSheet::closed);
        sheet.setCode(QStringLiteral("123456"));
        QTest::mouseClick(sheet.findChild<QPushButton *>(QStringLiteral("cancelPairing")), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toBool(), false);
        QVERIFY(f.identity.pairings().isEmpty());
    }

    void codeFieldTakesSixDigitsOnly()
    {
        SheetFixture f;
        PairingSheet sheet(f.identity, f.peer(QString()));
        auto *field = sheet.findChild<QLineEdit *>(QStringLiteral("codeField"));
        // Only digits are kept, up to six: the digits of "12a3-4 5678" are 1 2 3 4 5 6 7 8, which
        // the field cuts to "123456".
        QTest::keyClicks(field, QStringLiteral("12a3-4 5678"));
        QCOMPARE(field->text(), QStringLiteral("123456"));
    }

    void generateShowsTheStoredCode()
    {
        SheetFixture f;
        PairingSheet sheet(f.identity, f.peer(QString()));
        QCOMPARE(sheet.offerCodeText(), QString());
        // Until a code is generated, the label shows a placeholder and the offer code text is
        // empty.
        QCOMPARE(sheet.findChild<QLabel *>(QStringLiteral("offerCode"))->text(), QStringLiteral("——————"));
        QTest::mouseClick(sheet.findChild<QPushButton *>(QStringLiteral("generateCode")), Qt::LeftButton);
        const QString first = sheet.offerCodeText();
        // A generated code has six digits and never starts with 0.
        QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]{5}$")).match(first).hasMatch(),
                 qPrintable(first));
        QCOMPARE(f.identity.pendingPairCode(), std::optional<QString>(first));
        // Generating again replaces the pending code. Only the latest shown code is checked as
        // pending and verifiable.
        sheet.generate();
        QCOMPARE(f.identity.pendingPairCode(), std::optional<QString>(sheet.offerCodeText()));
        QVERIFY(f.identity.verifyOfferCode(sheet.offerCodeText()));
    }

    void cardsShowBothIdentities()
    {
        SheetFixture f;
        PairingSheet sheet(f.identity, f.peer(QString()));
        // The peer's card comes first, unhighlighted. This device's card comes second,
        // highlighted. A peer with no vault shows "unknown".
        const auto cards = sheet.findChildren<InfoCard *>();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0)->title(), QStringLiteral("Kitchen Laptop"));
        QCOMPARE(cards.at(0)->lines(), (QStringList{"Fingerprint · 7C2A9E", "Vault · unknown",
                                                    "Role · desktop · 10.1.2.3:8742", "User · Robin"}));
        QCOMPARE(cards.at(0)->isHighlighted(), false);
        QCOMPARE(cards.at(1)->title(), QStringLiteral("This device"));
        QCOMPARE(cards.at(1)->lines(),
                 (QStringList{QStringLiteral("Study Desktop · ") + f.identity.device().fingerprint(),
                              QStringLiteral("Vault · ") + f.identity.vault().vaultId}));
        QCOMPARE(cards.at(1)->isHighlighted(), true);
    }

    void settingsOpensTheSheetOnlyWithoutEasyTrust()
    {
        ScreenDevice a(QStringLiteral("Study Desktop"));
        ScreenDevice b(QStringLiteral("Kitchen Laptop"), a.device.identity->vault());
        QSignalSpy opened(a.screen.get(), &SettingsScreen::pairingSheetOpened);
        // The devices share a vault and easy LAN trust is on by default here, so the peer is
        // trusted at once, without a sheet.
        a.screen->pairOrTrust(b.advertisement());
        QCOMPARE(opened.size(), 0);
        QCOMPARE(a.snacks, QStringList{"Trusted Kitchen Laptop. Syncing…"});
        QVERIFY(a.device.identity->isTrustedDevice(b.device.deviceId()));

        a.screen->revoke(b.device.deviceId());
        a.screen->setEasyLanTrust(false);
        // With easy trust off, a sheet opens, but a four-digit code fails and the sheet stays open
        // without any trust being stored.
        QVERIFY(!a.pairThroughSheet(b, QStringLiteral("1234")));
        QVERIFY(!a.device.identity->isTrustedDevice(b.device.deviceId()));
        QCOMPARE(opened.size(), 1);
        // Deletes the failed sheet that is still open, so only the next attempt's sheet remains in
        // the window.
        qDeleteAll(a.screen->window()->findChildren<PairingSheet *>());
        QVERIFY(a.pairThroughSheet(b, QStringLiteral("123456")));
        QCOMPARE(a.snacks.last(), QStringLiteral("Trusted Kitchen Laptop. You can sync now."));
        // After confirming, the trusted list shows exactly one row.
        QCOMPARE(a.screen->findChildren<QWidget *>(QStringLiteral("trustedRow")).size(), 1);
    }

    void twoDevicesPairThroughTheSheetAndSync()
    {
        ScreenDevice a(QStringLiteral("Study Desktop"));
        ScreenDevice b(QStringLiteral("Kitchen Laptop"), a.device.identity->vault());
        a.screen->setEasyLanTrust(false);
        b.screen->setEasyLanTrust(false);
        // Each side confirms its own code on its own sheet. Both must trust each other before they
        // sync.
        QVERIFY(a.pairThroughSheet(b, QStringLiteral("604217")));
        QVERIFY(b.pairThroughSheet(a, QStringLiteral("918350")));
        QVERIFY(a.device.identity->isTrustedDevice(b.device.deviceId()));
        QVERIFY(b.device.identity->isTrustedDevice(a.device.deviceId()));

        a.device.write(QStringLiteral("from the study"), QStringLiteral("a"));
        b.device.write(QStringLiteral("from the kitchen"), QStringLiteral("b"));
        // Each device is bootstrapped after writing its note and before the sync starts.
        QVERIFY(a.device.bootstrap());
        QVERIFY(b.device.bootstrap());
        a.screen->syncWith(b.advertisement());
        // Polls for up to 20 seconds until both devices hold the same two live notes and neither
        // has unsynced changes.
        QTRY_VERIFY_WITH_TIMEOUT(a.device.liveNotes().size() == 2 &&
                                     a.device.liveNotes() == b.device.liveNotes() &&
                                     a.device.dirtyCount() == 0 && b.device.dirtyCount() == 0,
                                 20000);
        // The status title names the peer the sync ran with over LAN.
        QCOMPARE(a.screen->shownStatusTitle(), QStringLiteral("Connected over LAN to Kitchen Laptop"));
    }
};

QTEST_MAIN(TestPairingSheet)
#include "tst_pairingsheet.moc"
