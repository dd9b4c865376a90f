/*
 * Builds the settings page and keeps it in step with the sync and identity services. The
 * constructor reads its services from the registry and copies stored settings into members. It
 * lays out the cards in a width-capped scrolling column and subscribes to both sync streams, each
 * of which ends in refreshStatus. Backup work goes to BackupSection. The connection card's lower
 * part, the nearby list and the trusted list are torn down and rebuilt from the services when
 * mode, trust or scan results change. Failures become snackBarRequested messages. Asynchronous
 * callbacks hold a QPointer, so a screen deleted meanwhile is left alone.
 */
#include "settings/settingsscreen.h"

#include "database/tallowickdatabase.h"
#include "registry/identityproviders.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "registry/widgetproviders.h"
#include "services/automaticbackups.h"
#include "services/backupformaterror.h"
#include "services/backupservice.h"
#include "services/identityservice.h"
#include "services/importfailederror.h"
#include "services/settingsservice.h"
#include "services/widgetconfigservice.h"
#include "settings/backupexporteddialog.h"
#include "settings/backupsection.h"
#include "settings/importbackupdialog.h"
#include "settings/pairingsheet.h"
#include "settings/settingscard.h"
#include "settings/settingswidgets.h"
#include "settings/togglestyle.h"
#include "shared/dialogrunner.h"
#include "shared/filedialogrunner.h"
#include "shared/flowlayout.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "shared/tallowicklogo.h"
#include "store/prefsstore.h"
#include "sync/syncservice.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"
#include "widgets/widgetconfigscreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallowick {

using namespace settingswidgets;

namespace {

// Code points in the theme's icon font, turned into text by glyphs::text.
constexpr char16_t kSync = 0xe627;
constexpr char16_t kLinkOff = 0xe16f;
constexpr char16_t kWidgets = 0xe1bd;

// The same host:port text is both the nearby card's subtitle and the endpoint passed to
// connectToTrustedEndpoint. For example, host desk and port 8742 give "desk:8742".
QString endpointOf(const DiscoveryAdvertisement &ad)
{
    return ad.host + u':' + QString::number(ad.port);
}

} // namespace

SettingsScreen::SettingsScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_database(registry.database())
    , m_settings(registry.read(settingsServiceProvider))
    , m_identity(registry.read(identityServiceProvider))
    , m_sync(registry.read(syncServiceProvider))
    , m_widgetConfigs(registry.read(widgetConfigServiceProvider))
{
    setObjectName(QStringLiteral("settingsScreen"));
    setAttribute(Qt::WA_NoSystemBackground);

    // These members mirror the stored settings. Each setter below updates both the member and the
    // stored value, and the rebuild methods read only the members.
    m_themeMode = m_settings.themeModeRaw();
    m_soundTarget = m_settings.preferredSoundTargetRaw();
    m_mute = m_settings.situationalMute();
    m_syncMode = m_settings.syncMode();
    m_easyTrust = m_settings.easyLanTrust();
    m_state = m_sync.state();
    // The message and last catch-up start from what the service holds now, so the status card is
    // filled before either stream has said anything.
    m_statusMessage = m_sync.message().value_or(QString());
    if (const auto report = m_sync.lastCatchUp())
        m_lastCatchUp = report->message;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new TallowickAppBar(QStringLiteral("Settings"), {}, true, this));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the width it is given; rows wrap instead.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new QWidget(m_scroll);
    // The column takes the width up to its 760-pixel cap. Beyond that, the leftover goes to the
    // empty stretches on both sides.
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(16, 16, 16, 32);
    auto *column = new QWidget(canvas);
    column->setMaximumWidth(760);
    auto *page = new QVBoxLayout(column);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);
    m_scroll->setWidget(canvas);
    outer->addWidget(m_scroll, 1);

    // One timer drives the scan progress bar. Every 100 ms it writes the milliseconds elapsed
    // since the scan started, capped at kScanMs. A scan started 2500 ms ago shows 2500; past
    // kScanMs the bar stays full.
    m_scanTimer = new QTimer(this);
    m_scanTimer->setInterval(100);
    connect(m_scanTimer, &QTimer::timeout, this, [this] {
        // The bar is null outside LAN mode or right after a rebuild, so a tick then does nothing.
        if (m_scanProgress)
            m_scanProgress->setValue(
                int(qMin<qint64>(kScanMs, QDateTime::currentMSecsSinceEpoch() - m_scanStartedMs)));
    });

    buildStatusCard(page);
    buildAppearance(page);
    // The section works on the database directly. Its four signals are forwarded unchanged, so
    // whoever holds this screen sees a single set of signals.
    m_backupSection = new BackupSection(m_database, this);
    connect(m_backupSection, &BackupSection::snackBarRequested, this, &SettingsScreen::snackBarRequested);
    connect(m_backupSection, &BackupSection::backupExported, this, &SettingsScreen::backupExported);
    connect(m_backupSection, &BackupSection::importDialogOpened, this, &SettingsScreen::importDialogOpened);
    connect(m_backupSection, &BackupSection::importFinished, this, &SettingsScreen::importFinished);
    page->addWidget(m_backupSection);
    buildConnection(page);
    buildTrusted(page);
    buildIdentity(page);
    buildSound(page);
    buildFooter(page);
    page->addStretch(1);

    // The stream carries only the state, so the message and last catch-up are read from the
    // service again on each change.
    connect(&m_sync, &SyncService::statusStream, this, [this](SyncConnectionState state) {
        m_state = state;
        m_statusMessage = m_sync.message().value_or(QString());
        if (const auto report = m_sync.lastCatchUp())
            m_lastCatchUp = report->message;
        refreshStatus();
    });
    // A catch-up report replaces only the last-catch-up line; the state is re-read in
    // refreshStatus.
    connect(&m_sync, &SyncService::catchUpStream, this, [this](const CatchUpReport &report) {
        m_lastCatchUp = report.message;
        refreshStatus();
    });
    // The first fill: status texts, the local address (which arrives later), and palettes and
    // style sheet for everything built above.
    refreshStatus();
    refreshAddress();
    restyle();
}

SettingsScreen::~SettingsScreen() = default;

// Both runners are handed straight to the backup section; nothing else in this screen uses them.
void SettingsScreen::setDialogRunner(DialogRunner *runner)
{
    m_backupSection->setDialogRunner(runner);
}

void SettingsScreen::setFileDialogRunner(FileDialogRunner *runner)
{
    m_backupSection->setFileDialogRunner(runner);
}

void SettingsScreen::exportBackup()
{
    m_backupSection->exportBackup();
}

void SettingsScreen::importBackup()
{
    m_backupSection->importBackup();
}

void SettingsScreen::runImport(const QString &text)
{
    m_backupSection->runImport(text);
}

void SettingsScreen::showAutomaticBackups()
{
    m_backupSection->showAutomaticBackups();
}

bool SettingsScreen::isBusy() const
{
    // Busy while a backup export or import runs, or while a LAN scan is in progress.
    return m_backupSection->isBusy() || m_scanning;
}

// ---- status -------------------------------------------------------------

QString SettingsScreen::statusTitle(SyncConnectionState state, const QString &transport,
                                    const QString &peerName, int hostClients)
{
    // Only the connected and hosting cases read the other arguments. Connected over "tailscale" to
    // peer "Laptop" reads "Connected over Tailscale to Laptop", and any unrecognised transport
    // reads "LAN". Hosting with 2 clients reads "Hosting LAN · 2 peer(s) connected", and with 0
    // the waiting text.
    switch (state) {
    case SyncConnectionState::offline:
        return QStringLiteral("Offline · local cache only");
    case SyncConnectionState::advertising:
        return QStringLiteral("On LAN · not syncing until paired");
    case SyncConnectionState::searching:
        return QStringLiteral("Browsing nearby devices…");
    case SyncConnectionState::connecting:
        return QStringLiteral("Connecting to trusted peer…");
    case SyncConnectionState::connected: {
        const QString via = transport == QLatin1String("tailscale") ? QStringLiteral("Tailscale")
                            : transport == QLatin1String("manual")  ? QStringLiteral("manual host")
                                                                    : QStringLiteral("LAN");
        return QStringLiteral("Connected over ") + via +
               (peerName.isEmpty() ? QString() : QStringLiteral(" to ") + peerName);
    }
    case SyncConnectionState::hosting:
        return hostClients > 0 ? QStringLiteral("Hosting LAN · %1 peer(s) connected").arg(hostClients)
                               : QStringLiteral("Hosting on LAN · waiting for paired peers");
    case SyncConnectionState::error:
        return QStringLiteral("Connection issue");
    }
    // Reached only for a value outside the listed states.
    return QString();
}

QColor SettingsScreen::statusColor(SyncConnectionState state)
{
    // Advertising, searching and connecting share one colour, and connected and hosting share
    // another. refreshStatus uses the result for both the dot and the card's border.
    switch (state) {
    case SyncConnectionState::offline:
        return QColor(0x9E, 0x9E, 0x9E);
    case SyncConnectionState::advertising:
    case SyncConnectionState::searching:
    case SyncConnectionState::connecting:
        return QColor(0xFF, 0xB3, 0x00);
    case SyncConnectionState::connected:
    case SyncConnectionState::hosting:
        return QColor(0x4C, 0xAF, 0x50);
    case SyncConnectionState::error:
        return QColor(0xE5, 0x39, 0x35);
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

void SettingsScreen::buildStatusCard(QVBoxLayout *page)
{
    m_statusCard = new SettingsCard(this);
    m_statusCard->setObjectName(QStringLiteral("statusCard"));
    auto *top = new QHBoxLayout;
    m_statusDot = new QLabel(m_statusCard);
    m_statusDot->setObjectName(QStringLiteral("statusDot"));
    // The fixed 12×12 size, with the 6-pixel radius set in refreshStatus, makes the dot a circle.
    m_statusDot->setFixedSize(12, 12);
    m_statusTitle = textLabel(QString(), m_statusCard, "statusTitle");
    m_statusTitle->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleMedium));
    top->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    top->addSpacing(6);
    top->addWidget(m_statusTitle, 1);
    m_statusCard->body()->addLayout(top);
    m_statusMessageLabel = textLabel(QString(), m_statusCard, "statusMessage");
    m_statusCard->body()->addWidget(m_statusMessageLabel);
    m_catchUpRow = new QWidget(m_statusCard);
    auto *catchUp = new QHBoxLayout(m_catchUpRow);
    catchUp->setContentsMargins(0, 0, 0, 0);
    auto *syncIcon = new QLabel(glyphs::text(kSync), m_catchUpRow);
    syncIcon->setObjectName(QStringLiteral("rowIcon"));
    syncIcon->setFont(TallowickTheme::iconFont(16));
    m_catchUpLabel = textLabel(QString(), m_catchUpRow, "lastCatchUp");
    catchUp->addWidget(syncIcon, 0, Qt::AlignVCenter);
    catchUp->addWidget(m_catchUpLabel, 1);
    m_statusCard->body()->addWidget(m_catchUpRow);
    m_deviceLine = textLabel(QString(), m_statusCard, "deviceLine");
    m_deviceLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_vaultLine = textLabel(QString(), m_statusCard, "vaultLine");
    m_vaultLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Muted labels get their colour only in restyle, which runs after building and again on every
    // theme change.
    m_mutedLabels << m_deviceLine << m_vaultLine;
    m_statusCard->body()->addWidget(m_deviceLine);
    m_statusCard->body()->addWidget(m_vaultLine);
    page->addWidget(m_statusCard);
}

void SettingsScreen::refreshStatus()
{
    // The state shown follows the service; the message and last catch-up
    // are what its streams said.
    m_state = m_sync.state();
    // The card's border is the state colour at 70% opacity, so the whole card reflects the sync
    // state.
    const QColor colour = statusColor(m_state);
    m_statusCard->setBorderColor(TallowickColors::withOpacity(colour, 0.7));
    // The dot is a plain label coloured by its own style sheet, which is replaced on each refresh.
    m_statusDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(colour.name()));
    m_statusTitle->setText(statusTitle(m_state, m_sync.transport(), m_sync.peerName().value_or(QString()),
                                       m_sync.hostClientCount()));
    m_statusMessageLabel->setText(m_statusMessage);
    // An empty message or catch-up hides its line rather than leaving a blank gap in the card.
    m_statusMessageLabel->setVisible(!m_statusMessage.isEmpty());
    m_catchUpLabel->setText(m_lastCatchUp);
    m_catchUpRow->setVisible(!m_lastCatchUp.isEmpty());
    // Identity lines are refreshed with every status change, which picks up changes made by
    // pairing or by joining a vault.
    refreshIdentityLines();
}

QString SettingsScreen::shownStatusTitle() const
{
    return m_statusTitle->text();
}

void SettingsScreen::refreshIdentityLines()
{
    const DeviceIdentity &device = m_identity.device();
    const VaultIdentity &vault = m_identity.vault();
    // Reads as, for example, "This device · Desk · " followed by the fingerprint, and "Vault ·
    // Home · " followed by the vault id.
    m_deviceLine->setText(QStringLiteral("This device · ") + device.deviceName + QStringLiteral(" · ") +
                          device.fingerprint());
    m_vaultLine->setText(QStringLiteral("Vault · ") + vault.displayName + QStringLiteral(" · ") +
                         vault.vaultId);
    // Joining another vault brings its display name; a field being typed in
    // keeps what the user typed.
    if (m_displayName && !m_displayName->hasFocus())
        m_displayName->setText(vault.displayName);
}

// ---- appearance ---------------------------------------------------------

void SettingsScreen::buildAppearance(QVBoxLayout *page)
{
    auto *card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("appearanceSection"));
    card->body()->addWidget(sectionLabel(QStringLiteral("Appearance"), card));
    // Any stored mode other than "system" or "light" is shown as "dark", so even an unknown stored
    // value checks one button.
    m_themeGroup = segmented({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")},
                             {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")},
                             m_themeMode == QLatin1String("system") || m_themeMode == QLatin1String("light")
                                 ? m_themeMode
                                 : QStringLiteral("dark"),
                             QStringLiteral("themeChoice"), card, card->body());
    connect(m_themeGroup, &QButtonGroup::idClicked, this,
            [this] { setThemeMode(checkedValue(m_themeGroup)); });
    page->addWidget(card);
}

void SettingsScreen::setThemeMode(const QString &mode)
{
    // The member and the buttons change before the save, so a failed save leaves the new choice
    // shown and only reports the error.
    m_themeMode = mode;
    checkValue(m_themeGroup, mode);
    try {
        // The application root listens to the settings and re-themes with
        // its cross-fade.
        m_settings.setThemeMode(mode);
    } catch (const std::exception &e) {
        toast(QStringLiteral("Could not save the theme: ") + errorText(e));
    }
}

// ---- connection ---------------------------------------------------------

void SettingsScreen::buildConnection(QVBoxLayout *page)
{
    auto *card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("connectionSection"));
    QVBoxLayout *body = card->body();
    body->addWidget(sectionLabel(QStringLiteral("Connection"), card));
    body->addWidget(
        textLabel(QStringLiteral("LAN discovery finds nearby devices. Home mode trusts with one tap. "
                                 "Tailscale is an optional off-LAN fallback — never required."),
                  card));

    // A card nested inside the connection card, with a violet border at 45% opacity to set the
    // local address apart.
    auto *box = new SettingsCard(card);
    box->setObjectName(QStringLiteral("connectHereBox"));
    box->setBorderColor(TallowickColors::withOpacity(TallowickColors::violet(), 0.45));
    box->body()->addWidget(heading(QStringLiteral("Other devices connect here"), box));
    // Stays until refreshAddress gets an answer, and is put back when the lookup finds no address.
    m_addressLabel = new QLabel(QStringLiteral("…resolving…"), box);
    m_addressLabel->setObjectName(QStringLiteral("connectAddress"));
    m_addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(22);
    mono.setBold(true);
    m_addressLabel->setFont(mono);
    m_addressLabel->setCursor(Qt::IBeamCursor);
    box->body()->addWidget(m_addressLabel);
    // The port is read once, when the card is built, and written into the help text.
    const QString port = QString::number(m_settings.lanPort());
    m_addressHelp =
        textLabel(QStringLiteral("On phone: Settings → Manual host → paste that → Trust & Connect (Easy "
                                 "LAN trust ON). Same Wi‑Fi required. WSL desktop needs Windows "
                                 "portproxy on ") +
                      port + QStringLiteral(" (scripts/expose-lan-sync.ps1)."),
                  box, "connectHelp");
    m_mutedLabels.append(m_addressHelp);
    box->body()->addWidget(m_addressHelp);
    body->addWidget(box);

    body->addSpacing(6);
    body->addWidget(heading(QStringLiteral("Manual host (web · no mDNS)"), card));
    auto *manualText =
        textLabel(QStringLiteral("Type the peer host:port (or wss://…). For first pair, also enter "
                                 "their device id + fingerprint from their Settings → Identity."),
                  card);
    m_mutedLabels.append(manualText);
    body->addWidget(manualText);
    // The manual host field starts with the stored host, the same setting the Tailscale field
    // reads and tailscaleConnect writes.
    const QString storedHost = m_settings.tailscaleHost().value_or(QString());
    m_manualHost = field(QStringLiteral("Host (192.168.1.10:8742 or wss://my-desktop.local:8742/ws)"),
                         storedHost, QStringLiteral("manualHost"), card);
    m_peerName = field(QStringLiteral("Peer device name"), QString(), QStringLiteral("peerName"), card);
    m_peerId = field(QStringLiteral("Peer device id"), QString(), QStringLiteral("peerDeviceId"), card);
    m_peerFingerprint =
        field(QStringLiteral("Peer fingerprint"), QString(), QStringLiteral("peerFingerprint"), card);
    for (QLineEdit *edit : {m_manualHost, m_peerName, m_peerId, m_peerFingerprint})
        body->addWidget(edit);
    auto *trustConnect = new QPushButton(QStringLiteral("Trust && Connect"), card);
    trustConnect->setObjectName(QStringLiteral("trustAndConnect"));
    auto *connectTrusted = new QPushButton(QStringLiteral("Connect trusted"), card);
    connectTrusted->setObjectName(QStringLiteral("connectTrusted"));
    connectTrusted->setProperty("tallowickOutlined", true);
    body->addWidget(buttonRow({trustConnect, connectTrusted}, card));
    // Trust & Connect first stores trust from the id, name and fingerprint fields. Connect trusted
    // uses a pairing that already exists.
    connect(trustConnect, &QPushButton::clicked, this, [this] { manualConnect(true); });
    connect(connectTrusted, &QPushButton::clicked, this, [this] { manualConnect(false); });

    body->addSpacing(6);
    m_modeGroup = segmented({QStringLiteral("LAN"), QStringLiteral("Tailscale"), QStringLiteral("Offline")},
                            {QStringLiteral("lan"), QStringLiteral("tailscale"), QStringLiteral("offline")},
                            m_syncMode, QStringLiteral("syncModeChoice"), card, body);
    connect(m_modeGroup, &QButtonGroup::idClicked, this, [this] { setSyncMode(checkedValue(m_modeGroup)); });

    // This widget holds the mode-dependent controls. rebuildModePart empties and refills it, here
    // and after every mode, trust or scan change.
    m_modePart = new QWidget(card);
    m_modePart->setObjectName(QStringLiteral("syncModePart"));
    m_modeLayout = new QVBoxLayout(m_modePart);
    m_modeLayout->setContentsMargins(0, 6, 0, 0);
    m_modeLayout->setSpacing(10);
    body->addWidget(m_modePart);
    page->addWidget(card);
    rebuildModePart();
}

void SettingsScreen::refreshAddress()
{
    QPointer<SettingsScreen> self(this);
    // Asynchronous: the label is filled whenever the address resolves, and self guards against the
    // screen being gone by then. Address desk with port 8742 shows "desk:8742".
    m_sync.localIpv4().then([self](std::optional<QString> ip) {
        if (!self)
            return;
        self->m_address = ip;
        self->m_addressLabel->setText(ip ? *ip + u':' + QString::number(self->m_settings.lanPort())
                                         : QStringLiteral("…resolving…"));
    });
}

QString SettingsScreen::shownAddress() const
{
    return m_addressLabel->text();
}

void SettingsScreen::rebuildModePart()
{
    // Takes apart everything in the mode part. The button rows are nested layouts, so their
    // widgets are deleted one level down. Deleting the item deletes that layout itself, since the
    // item is the layout.
    while (QLayoutItem *item = m_modeLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            delete w;
        } else if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    // Pointers into the deleted part are cleared, so the scan timer, scan and rebuildNearby see
    // null rather than deleted widgets.
    m_scanButton = nullptr;
    m_scanProgress = nullptr;
    m_nearbyLayout = nullptr;
    m_tailscaleHost = nullptr;

    // Only "lan" and "tailscale" fill the part; "offline" or any other value leaves it empty.
    if (m_syncMode == QLatin1String("lan")) {
        auto *trust =
            switchRow(QStringLiteral("Easy home LAN trust"),
                      QStringLiteral("One-tap Trust — no codes. For home Wi‑Fi only (not café security)."),
                      m_easyTrust, QStringLiteral("easyLanTrust"), m_modePart, m_modeLayout, m_mutedLabels);
        connect(trust, &QCheckBox::toggled, this, [this](bool on) {
            // Deferred: the switch sits in the part this rebuilds.
            QTimer::singleShot(0, this, [this, on] { setEasyLanTrust(on); });
        });
        auto *easy = new QPushButton(QStringLiteral("Easy LAN Sync (one tap)"), m_modePart);
        easy->setObjectName(QStringLiteral("easyLanSync"));
        // The label tells whether a scan will trust what it finds, matching onScanned's Easy-trust
        // branch.
        m_scanButton = new QPushButton(m_easyTrust ? QStringLiteral("Scan LAN · auto-trust nearby")
                                                   : QStringLiteral("Scan LAN (discovery only)"),
                                       m_modePart);
        m_scanButton->setObjectName(QStringLiteral("scanLan"));
        m_scanButton->setProperty("tallowickOutlined", true);
        // A rebuild during a scan keeps the button disabled and the progress bar visible.
        // onScanned's own rebuild turns them back.
        m_scanButton->setEnabled(!m_scanning);
        m_modeLayout->addWidget(buttonRow({easy, m_scanButton}, m_modePart));
        connect(easy, &QPushButton::clicked, this, &SettingsScreen::easyLanSync);
        connect(m_scanButton, &QPushButton::clicked, this, &SettingsScreen::scan);
        m_scanProgress = new QProgressBar(m_modePart);
        m_scanProgress->setObjectName(QStringLiteral("scanProgress"));
        // The range is in milliseconds, the same unit the scan timer writes.
        m_scanProgress->setRange(0, kScanMs);
        m_scanProgress->setTextVisible(false);
        m_scanProgress->setMaximumHeight(6);
        m_scanProgress->setVisible(m_scanning);
        m_modeLayout->addWidget(m_scanProgress);
        m_modeLayout->addWidget(
            heading(m_easyTrust ? QStringLiteral("Nearby — Trust (or auto) then Sync · packs ride the "
                                                 "same notes dump")
                                : QStringLiteral("Nearby — pair to sync"),
                    m_modePart));
        auto *nearby = new QWidget(m_modePart);
        nearby->setObjectName(QStringLiteral("nearbyList"));
        m_nearbyLayout = new QVBoxLayout(nearby);
        m_nearbyLayout->setContentsMargins(0, 0, 0, 0);
        m_nearbyLayout->setSpacing(8);
        m_modeLayout->addWidget(nearby);
        // Filled from m_nearby, the last scan's results, so a mode switch back to LAN shows them
        // again.
        rebuildNearby();
    } else if (m_syncMode == QLatin1String("tailscale")) {
        m_modeLayout->addWidget(heading(QStringLiteral("Advanced · Tailscale / remote"), m_modePart));
        auto *text =
            textLabel(QStringLiteral("Use only when mDNS/LAN cannot see your paired device. You still must "
                                     "pair first — Tailscale is transport, not trust."),
                      m_modePart);
        m_mutedLabels.append(text);
        m_modeLayout->addWidget(text);
        m_tailscaleHost = field(QStringLiteral("Optional host (e.g. 100.x.x.x:8742)"),
                                m_settings.tailscaleHost().value_or(QString()),
                                QStringLiteral("tailscaleHost"), m_modePart);
        m_modeLayout->addWidget(m_tailscaleHost);
        // Read fresh from the service, so revoke's rebuild of this part drops the revoked device's
        // row.
        const QList<DevicePairing> trusted = m_identity.trustedPeers();
        if (trusted.isEmpty())
            m_modeLayout->addWidget(textLabel(
                QStringLiteral("No trusted devices yet. Scan on LAN and pair before using Tailscale."),
                m_modePart, "noTailscalePeers"));
        // Each Connect button captures its own copy of the pairing, so it stays valid after the
        // list is rebuilt.
        for (const DevicePairing &pairing : trusted) {
            auto *row = new QWidget(m_modePart);
            row->setObjectName(QStringLiteral("tailscalePeerRow"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto *texts = new QVBoxLayout;
            texts->addWidget(textLabel(pairing.peerDeviceName, row));
            auto *fp = textLabel(QStringLiteral("Fingerprint ") + pairing.peerFingerprint, row);
            m_mutedLabels.append(fp);
            texts->addWidget(fp);
            auto *go = new QPushButton(QStringLiteral("Connect"), row);
            go->setObjectName(QStringLiteral("tailscaleConnect"));
            h->addLayout(texts, 1);
            h->addWidget(go);
            connect(go, &QPushButton::clicked, this, [this, pairing] { tailscaleConnect(pairing); });
            m_modeLayout->addWidget(row);
        }
    }
    // Colours the newly made muted labels and re-applies the sheet for the new segmented and row
    // widgets.
    restyle();
}

void SettingsScreen::rebuildNearby()
{
    // Null whenever the mode part is not in LAN mode, so calls from revoke, pairing or manual
    // connect then do nothing.
    if (!m_nearbyLayout)
        return;
    // Only widgets are added here (cards or the empty-list label), so deleting each item's widget
    // clears it fully.
    while (QLayoutItem *item = m_nearbyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            delete w;
        }
        delete item;
    }
    auto *holder = m_nearbyLayout->parentWidget();
    if (m_nearby.isEmpty()) {
        auto *none =
            textLabel(QStringLiteral("No peers yet. Open Tallowick on another device on this Wi‑Fi."), holder,
                      "noPeers");
        m_mutedLabels.append(none);
        m_nearbyLayout->addWidget(none);
        return;
    }
    // Read once for the loop. A peer in another vault gets "different vault" in its subtitle.
    const QString ownVault = m_identity.vault().vaultId;
    for (const DiscoveryAdvertisement &ad : std::as_const(m_nearby)) {
        // Trust is read when the list is built, and each button keeps that value. A rebuild after
        // trusting or revoking brings it up to date.
        const bool trusted = m_identity.isTrustedDevice(ad.deviceId);
        auto *card = new SettingsCard(holder);
        card->setObjectName(QStringLiteral("nearbyCard"));
        auto *h = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = textLabel(ad.label(trusted), card, "nearbyTitle");
        QStringList parts;
        if (!ad.displayName.isEmpty())
            parts.append(ad.displayName);
        parts.append(endpointOf(ad));
        // A peer with a display name, endpoint desk:8742 and another vault reads "name · desk:8742
        // · different vault". Without a display name or with our vault, those parts are left out.
        if (!ad.vaultId.isEmpty() && ad.vaultId != ownVault)
            parts.append(QStringLiteral("different vault"));
        auto *subtitle = textLabel(parts.join(QStringLiteral(" · ")), card, "nearbySubtitle");
        m_mutedLabels.append(subtitle);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        // Trusted devices sync. Untrusted ones are trusted in one step when Easy trust is on, and
        // otherwise go through the pairing sheet.
        auto *action = new QPushButton(trusted       ? QStringLiteral("Sync")
                                       : m_easyTrust ? QStringLiteral("Trust")
                                                     : QStringLiteral("Pair"),
                                       card);
        action->setObjectName(QStringLiteral("nearbyAction"));
        h->addLayout(texts, 1);
        h->addWidget(action, 0, Qt::AlignVCenter);
        card->body()->addLayout(h);
        connect(action, &QPushButton::clicked, this, [this, ad, trusted] {
            // Deferred to the next loop turn because syncWith and pairOrTrust can rebuild this
            // list, which would delete the button whose click is still being handled.
            QTimer::singleShot(0, this, [this, ad, trusted] {
                if (trusted)
                    syncWith(ad);
                else
                    pairOrTrust(ad);
            });
        });
        m_nearbyLayout->addWidget(card);
    }
    restyle();
}

void SettingsScreen::setSyncMode(const QString &mode)
{
    // An empty value, as from a group with nothing checked, changes nothing.
    if (mode.isEmpty())
        return;
    m_syncMode = mode;
    checkValue(m_modeGroup, mode);
    try {
        m_settings.setSyncMode(mode);
    } catch (const std::exception &e) {
        toast(QStringLiteral("Could not save the sync mode: ") + errorText(e));
    }
    // The controls are rebuilt for the new mode and sync is restarted, even if saving the mode
    // failed.
    rebuildModePart();
    bootstrapThenRefresh();
}

void SettingsScreen::bootstrapThenRefresh()
{
    QPointer<SettingsScreen> self(this);
    // Both outcomes refresh the status. The address is looked up again only after a successful
    // start.
    m_sync.bootstrap()
        .then([self] {
            if (!self)
                return;
            self->refreshStatus();
            self->refreshAddress();
        })
        .onFailed([self](const std::exception &e) {
            if (!self)
                return;
            self->refreshStatus();
            self->toast(QStringLiteral("Sync start failed: ") + errorText(e));
        });
}

void SettingsScreen::setEasyLanTrust(bool trust)
{
    // Setting the current value again does nothing, so no rebuild happens.
    if (trust == m_easyTrust)
        return;
    m_easyTrust = trust;
    try {
        m_settings.setEasyLanTrust(trust);
    } catch (const std::exception &e) {
        toast(QStringLiteral("Could not save Easy LAN trust: ") + errorText(e));
    }
    // The rebuild relabels the scan button, the nearby heading and each nearby action for the new
    // trust setting.
    rebuildModePart();
}

void SettingsScreen::easyLanSync()
{
    QPointer<SettingsScreen> self(this);
    // The service's result message is shown as it comes; a failure shows its error text with a
    // prefix.
    m_sync.easyLanCatchUp()
        .then([self](QString message) {
            if (!self)
                return;
            self->refreshStatus();
            self->toast(message);
        })
        .onFailed([self](const std::exception &e) {
            if (!self)
                return;
            self->refreshStatus();
            self->toast(QStringLiteral("Easy LAN Sync failed: ") + errorText(e));
        });
}

void SettingsScreen::scan()
{
    // One scan at a time: a call while one runs is ignored, and isBusy reports the running scan.
    if (m_scanning)
        return;
    m_scanning = true;
    // The start time feeds the progress timer, which counts from it.
    m_scanStartedMs = QDateTime::currentMSecsSinceEpoch();
    if (m_scanButton)
        m_scanButton->setEnabled(false);
    if (m_scanProgress) {
        m_scanProgress->setValue(0);
        m_scanProgress->show();
    }
    m_scanTimer->start();
    QPointer<SettingsScreen> self(this);
    m_sync.scanLan()
        .then([self](QList<DiscoveryAdvertisement> found) {
            if (self)
                self->onScanned(found);
        })
        .onFailed([self](const std::exception &e) {
            if (!self)
                return;
            // A failed scan ends like one that found nothing: the nearby list empties, the flag
            // clears, and scanFinished is still emitted before the error is shown.
            self->onScanned({});
            self->toast(QStringLiteral("Scan failed: ") + errorText(e));
        });
}

void SettingsScreen::onScanned(const QList<DiscoveryAdvertisement> &found)
{
    m_scanning = false;
    m_scanTimer->stop();
    int trustedCount = 0;
    // With Easy trust on, each untrusted found device is trusted and connected at once. Devices
    // already trusted are left alone, and a device whose trust throws is skipped without a
    // message.
    if (m_easyTrust) {
        for (const DiscoveryAdvertisement &ad : found) {
            if (m_identity.isTrustedDevice(ad.deviceId))
                continue;
            try {
                m_identity.trustPeerEasy(ad);
            } catch (const std::exception &) {
                continue;
            }
            ++trustedCount;
            // Each connection replaces the one before: the last device
            // trusted stays connected.
            m_sync.connectToTrustedEndpoint(endpointOf(ad), ad.deviceId, ad.deviceName,
                                            QStringLiteral("LAN"));
        }
    }
    // Scan results replace the previous list wholesale, so an empty result clears it.
    m_nearby = found;
    // A full mode rebuild, not just rebuildNearby, so the scan button is enabled again and the
    // progress bar hidden.
    rebuildModePart();
    rebuildTrusted();
    refreshStatus();
    // Three devices found, with one already trusted and one failing, give 1 and the message
    // "Trusted 1 nearby device(s). Sync attempted."; none trusted shows no message.
    if (trustedCount > 0)
        toast(QStringLiteral("Trusted %1 nearby device(s). Sync attempted.").arg(trustedCount));
    // Emitted after the lists and status are rebuilt, on success and failure alike.
    Q_EMIT scanFinished();
}

void SettingsScreen::pairOrTrust(const DiscoveryAdvertisement &ad)
{
    // With Easy trust on, there is no sheet. If either the trust or the connection throws, the
    // method returns before any list is rebuilt.
    if (m_easyTrust) {
        try {
            m_identity.trustPeerEasy(ad);
            m_sync.connectToTrustedEndpoint(endpointOf(ad), ad.deviceId, ad.deviceName,
                                            QStringLiteral("LAN"));
        } catch (const std::exception &e) {
            toast(QStringLiteral("Trust failed: ") + errorText(e));
            return;
        }
        rebuildNearby();
        rebuildTrusted();
        refreshStatus();
        toast(QStringLiteral("Trusted ") + ad.deviceName + QStringLiteral(". Syncing…"));
        return;
    }
    // Otherwise the sheet decides. It deletes itself on close, and the screen refreshes only when
    // it reports a stored pairing.
    auto *sheet = new PairingSheet(m_identity, ad, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SettingsScreen> self(this);
    // The name is copied for the callback, which runs after this method has returned.
    const QString name = ad.deviceName;
    connect(sheet, &PairingSheet::closed, this, [self, name](bool paired) {
        if (!self || !paired)
            return;
        self->rebuildNearby();
        self->rebuildTrusted();
        self->refreshStatus();
        self->toast(QStringLiteral("Trusted ") + name + QStringLiteral(". You can sync now."));
    });
    // open returns at once; the result arrives later through closed.
    sheet->open();
    Q_EMIT pairingSheetOpened(sheet);
}

void SettingsScreen::syncWith(const DiscoveryAdvertisement &ad)
{
    // Connects to the advertised endpoint with no trust check here; only trusted devices get the
    // Sync button that leads here.
    m_sync.connectToTrustedEndpoint(endpointOf(ad), ad.deviceId, ad.deviceName, QStringLiteral("LAN"));
    refreshStatus();
}

void SettingsScreen::manualConnect(bool trustFirst)
{
    QString host;
    try {
        // A host that normalizeManualHost rejects has its error text shown on its own, and nothing
        // is trusted or stored.
        host = normalizeManualHost(m_manualHost->text().trimmed());
    } catch (const std::exception &e) {
        toast(errorText(e));
        return;
    }
    try {
        // The three fields are passed as typed; trustPeerManual decides what it accepts.
        if (trustFirst)
            m_identity.trustPeerManual(m_peerId->text(), m_peerName->text(), m_peerFingerprint->text());
        const QList<DevicePairing> trusted = m_identity.trustedPeers();
        // With no pairing at all, the throw lands in the catch below and is reported as a failed
        // manual pair.
        if (trusted.isEmpty())
            throw std::runtime_error("No trusted peer — fill id/name/fingerprint and Trust & Connect");
        // The target is the pairing whose id matches the trimmed peer id field, or else the first
        // trusted pairing. An empty or unmatched id connects to the first.
        DevicePairing target = trusted.first();
        const QString wanted = m_peerId->text().trimmed();
        if (!wanted.isEmpty()) {
            for (const DevicePairing &p : trusted)
                if (p.peerDeviceId == wanted) {
                    target = p;
                    break;
                }
        }
        // The host is stored only once a target has been found, and right before connecting.
        m_settings.setTailscaleHost(host);
        m_sync.connectManualTrusted(host, target.peerDeviceId, target.peerDeviceName);
        rebuildTrusted();
        rebuildNearby();
        refreshStatus();
        toast(trustFirst
                  ? QStringLiteral("Trusted ") + target.peerDeviceName + QStringLiteral(" · connecting…")
                  : QStringLiteral("Connecting to ") + target.peerDeviceName + QStringLiteral("…"));
    } catch (const std::exception &e) {
        // The trusted list is rebuilt even on failure, since trust may already have been stored
        // when a later step threw.
        rebuildTrusted();
        toast(QStringLiteral("Manual pair failed: ") + errorText(e));
    }
}

void SettingsScreen::tailscaleConnect(const DevicePairing &pairing)
{
    // The field exists only in Tailscale mode. Without it, the host counts as empty.
    const QString host = m_tailscaleHost ? m_tailscaleHost->text().trimmed() : QString();
    if (host.isEmpty()) {
        // Shown for 4000 ms instead of the default duration.
        toast(QStringLiteral("Enter a Tailscale host:port first"), 4000);
        return;
    }
    try {
        m_settings.setTailscaleHost(host);
        m_sync.connectManualTrusted(host, pairing.peerDeviceId, pairing.peerDeviceName);
    } catch (const std::exception &e) {
        toast(QStringLiteral("Connect failed: ") + errorText(e));
    }
    // The status is refreshed whether or not the connection threw.
    refreshStatus();
}

// ---- trusted devices ------------------------------------------------------

void SettingsScreen::buildTrusted(QVBoxLayout *page)
{
    auto *card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("trustedSection"));
    card->body()->addWidget(sectionLabel(QStringLiteral("Trusted devices"), card));
    auto *text = textLabel(QStringLiteral("Only these devices can sync this vault."), card);
    m_mutedLabels.append(text);
    card->body()->addWidget(text);
    m_trustedList = new QWidget(card);
    m_trustedList->setObjectName(QStringLiteral("trustedList"));
    m_trustedLayout = new QVBoxLayout(m_trustedList);
    m_trustedLayout->setContentsMargins(0, 0, 0, 0);
    m_trustedLayout->setSpacing(4);
    card->body()->addWidget(m_trustedList);
    page->addWidget(card);
    rebuildTrusted();
}

QStringList SettingsScreen::trustedRowLines(const DevicePairing &pairing)
{
    // The short code of the signing key pinned at the first sync, which the
    // device must prove on every later connection.
    const QString code = IdentityService::pinnedKeyCode(pairing);
    // Two lines per pairing: "fingerprint · trusted", then "Signing key" with its code, or the
    // not-yet-verified text when pinnedKeyCode is empty.
    return {pairing.peerFingerprint + QStringLiteral(" · trusted"),
            code.isEmpty() ? QStringLiteral("Signing key not yet verified")
                           : QStringLiteral("Signing key ") + code};
}

void SettingsScreen::rebuildTrusted()
{
    // Rows and the empty-list label are plain widgets, so deleting each item's widget clears the
    // list.
    while (QLayoutItem *item = m_trustedLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            delete w;
        }
        delete item;
    }
    // Always read from the identity service, so after any trust change the list matches what is
    // stored.
    const QList<DevicePairing> trusted = m_identity.trustedPeers();
    if (trusted.isEmpty()) {
        m_trustedLayout->addWidget(textLabel(QStringLiteral("None yet — pair from the LAN list above."),
                                             m_trustedList, "noTrusted"));
        return;
    }
    for (const DevicePairing &pairing : trusted) {
        auto *row = new QWidget(m_trustedList);
        row->setObjectName(QStringLiteral("trustedRow"));
        row->setProperty("deviceId", pairing.peerDeviceId);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(pairing.peerDeviceName, row, "trustedName"));
        for (const QString &line : trustedRowLines(pairing)) {
            auto *label = textLabel(line, row, "trustedLine");
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_mutedLabels.append(label);
            texts->addWidget(label);
        }
        auto *revokeButton = new QToolButton(row);
        revokeButton->setObjectName(QStringLiteral("revokeDevice"));
        revokeButton->setText(glyphs::text(kLinkOff));
        revokeButton->setFont(TallowickTheme::iconFont(20));
        revokeButton->setToolTip(QStringLiteral("Revoke"));
        revokeButton->setCursor(Qt::PointingHandCursor);
        // The id is copied so the deferred call does not depend on the pairing list being rebuilt.
        const QString id = pairing.peerDeviceId;
        // Deferred because revoke rebuilds this list and deletes the button whose click is being
        // handled.
        connect(revokeButton, &QToolButton::clicked, this,
                [this, id] { QTimer::singleShot(0, this, [this, id] { revoke(id); }); });
        h->addLayout(texts, 1);
        h->addWidget(revokeButton, 0, Qt::AlignVCenter);
        m_trustedLayout->addWidget(row);
    }
    restyle();
}

void SettingsScreen::revoke(const QString &deviceId)
{
    // The lists are rebuilt even after a failed revoke, so they show whatever the service now
    // holds.
    try {
        m_identity.revokePeer(deviceId);
    } catch (const std::exception &e) {
        toast(QStringLiteral("Revoke failed: ") + errorText(e));
    }
    rebuildTrusted();
    rebuildNearby();
    // Tailscale mode lists trusted peers inside the mode part, so that part needs rebuilding too.
    // In LAN mode, rebuildNearby above already covers the nearby list.
    if (m_syncMode == QLatin1String("tailscale"))
        rebuildModePart();
}

// ---- identity -------------------------------------------------------------

void SettingsScreen::buildIdentity(QVBoxLayout *page)
{
    auto *card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("identitySection"));
    card->body()->addWidget(sectionLabel(QStringLiteral("Identity"), card));
    m_displayName = field(QStringLiteral("Display name (vault)"), m_identity.vault().displayName,
                          QStringLiteral("displayName"), card);
    m_deviceName = field(QStringLiteral("Device name"), m_identity.device().deviceName,
                         QStringLiteral("deviceName"), card);
    for (QLineEdit *edit : {m_displayName, m_deviceName}) {
        // The field's placeholder text doubles as the visible label above it, so both read the
        // same.
        auto *label = textLabel(edit->placeholderText(), card);
        m_mutedLabels.append(label);
        card->body()->addWidget(label);
        card->body()->addWidget(edit);
    }
    // Names are saved only on Return. Editing without Return leaves the stored name, and
    // refreshIdentityLines replaces the display name unless the field has focus.
    connect(m_displayName, &QLineEdit::returnPressed, this, &SettingsScreen::applyDisplayName);
    connect(m_deviceName, &QLineEdit::returnPressed, this, &SettingsScreen::applyDeviceName);
    page->addWidget(card);
}

void SettingsScreen::applyDisplayName()
{
    try {
        m_identity.setDisplayName(m_displayName->text());
    } catch (const std::exception &e) {
        toast(QStringLiteral("Could not save the display name: ") + errorText(e));
    }
    // The field is reset to what the service holds, so a rejected or adjusted name shows the
    // stored value rather than the typed one.
    m_displayName->setText(m_identity.vault().displayName);
    refreshIdentityLines();
}

void SettingsScreen::applyDeviceName()
{
    try {
        // Identity and settings get the same text. A throw from either shows the error and skips
        // the refresh and the restart.
        m_identity.setDeviceName(m_deviceName->text());
        m_settings.setDeviceName(m_deviceName->text());
    } catch (const std::exception &e) {
        toast(QStringLiteral("Could not save the device name: ") + errorText(e));
        return;
    }
    m_deviceName->setText(m_identity.device().deviceName);
    refreshIdentityLines();
    // Advertising again carries the new name.
    bootstrapThenRefresh();
}

// ---- sound ----------------------------------------------------------------

void SettingsScreen::buildSound(QVBoxLayout *page)
{
    auto *card = new SettingsCard(this);
    card->setObjectName(QStringLiteral("soundSection"));
    card->body()->addWidget(sectionLabel(QStringLiteral("Sound Playback"), card));
    auto *text = textLabel(
        QStringLiteral("Preferred device target. Situational mute is temporary and never erases this."),
        card);
    m_mutedLabels.append(text);
    card->body()->addWidget(text);
    // Buttons are labelled Both, Desktop and Mobile and carry the lower-case values stored in
    // settings.
    m_soundGroup = segmented({QStringLiteral("Both"), QStringLiteral("Desktop"), QStringLiteral("Mobile")},
                             {QStringLiteral("both"), QStringLiteral("desktop"), QStringLiteral("mobile")},
                             m_soundTarget, QStringLiteral("soundTargetChoice"), card, card->body());
    connect(m_soundGroup, &QButtonGroup::idClicked, this,
            [this] { setPreferredSoundTarget(checkedValue(m_soundGroup)); });
    m_muteSwitch = switchRow(QStringLiteral("Situational mute"),
                             QStringLiteral("Silence feedback without wiping sound preferences"), m_mute,
                             QStringLiteral("situationalMute"), card, card->body(), m_mutedLabels);
    // Toggling the switch saves straight away; there is no confirm step.
    connect(m_muteSwitch, &QCheckBox::toggled, this, &SettingsScreen::setSituationalMute);
    page->addWidget(card);
}

void SettingsScreen::setPreferredSoundTarget(const QString &target)
{
    m_soundTarget = target;
    checkValue(m_soundGroup, target);
    try {
        m_settings.setPreferredSoundTarget(target);
    } catch (const std::exception &e) {
        toast(QStringLiteral("Could not save the sound target: ") + errorText(e));
    }
}

void SettingsScreen::setSituationalMute(bool mute)
{
    m_mute = mute;
    // A direct call also moves the switch. When the switch itself made the call, it already
    // matches and is left alone.
    if (m_muteSwitch->isChecked() != mute)
        m_muteSwitch->setChecked(mute);
    try {
        m_settings.setSituationalMute(mute);
    } catch (const std::exception &e) {
        toast(QStringLiteral("Could not save situational mute: ") + errorText(e));
    }
}

// ---- widgets and footer ---------------------------------------------------

void SettingsScreen::buildFooter(QVBoxLayout *page)
{
    auto *widgetsRow = new QPushButton(this);
    widgetsRow->setObjectName(QStringLiteral("widgetConfigsRow"));
    widgetsRow->setCursor(Qt::PointingHandCursor);
    // This property selects the row's style in restyle's sheet.
    widgetsRow->setProperty("tallowickRow", true);
    widgetsRow->setMinimumHeight(64);
    auto *h = new QHBoxLayout(widgetsRow);
    h->setContentsMargins(18, 8, 12, 8);
    auto *icon = new QLabel(glyphs::text(kWidgets), widgetsRow);
    icon->setFont(TallowickTheme::iconFont(24));
    icon->setObjectName(QStringLiteral("rowIcon"));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Widget configurations"), widgetsRow);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *sub = new QLabel(QStringLiteral("Live Sprint, folder, pinned, custom, polymorphic"), widgetsRow);
    m_mutedLabels.append(sub);
    texts->addWidget(title);
    texts->addWidget(sub);
    auto *chevron = new QLabel(glyphs::text(glyphs::kChevronRight), widgetsRow);
    chevron->setFont(TallowickTheme::iconFont(22));
    chevron->setObjectName(QStringLiteral("rowIcon"));
    // The child labels let mouse events through, so a click anywhere on the row reaches the
    // button.
    for (QLabel *l : {icon, title, sub, chevron})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(icon);
    h->addSpacing(8);
    h->addLayout(texts, 1);
    h->addWidget(chevron);
    connect(widgetsRow, &QPushButton::clicked, this, &SettingsScreen::openWidgetConfigs);
    page->addWidget(widgetsRow);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("aboutFooter"));
    auto *v = new QVBoxLayout(footer);
    v->setContentsMargins(0, 16, 0, 8);
    v->setSpacing(6);
    auto *logo = new TallowickLogo(56, false, footer);
    v->addWidget(logo, 0, Qt::AlignHCenter);
    auto *version = new QLabel(kVersionLine, footer);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setAlignment(Qt::AlignCenter);
    auto *tagline = new QLabel(
        QStringLiteral("Local-first · Discover on LAN · Pair to sync · Tailscale optional"), footer);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    m_mutedLabels << version << tagline;
    v->addWidget(version);
    v->addWidget(tagline);
    page->addWidget(footer);
}

void SettingsScreen::openWidgetConfigs()
{
    // The screen is created without a parent, and it lands in one of two places below.
    auto *screen = new WidgetConfigScreen(m_widgetConfigs);
    QPointer<SettingsScreen> self(this);
    connect(screen, &WidgetConfigScreen::snackBarRequested, this, [self](const QString &message) {
        if (self)
            self->toast(message);
    });
    // Inside a window's page stack, the screen is pushed as a page.
    if (PageStack *stack = PageStack::of(this)) {
        stack->push(screen);
    } else {
        // Outside the window's page stack (a screen shown on its own): a
        // window of its own.
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->setWindowTitle(QStringLiteral("Widgets"));
        screen->resize(520, 600);
        screen->show();
    }
    // Emitted in both cases, with the screen already pushed or shown.
    Q_EMIT widgetConfigsOpened(screen);
}

// ---- look -----------------------------------------------------------------

void SettingsScreen::toast(const QString &message, int milliseconds)
{
    Q_EMIT snackBarRequested(message, milliseconds);
}

bool SettingsScreen::event(QEvent *event)
{
    // On a theme change, palettes and the sheet are re-applied; the event is still passed on to
    // QWidget.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return QWidget::event(event);
}

void SettingsScreen::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    const QColor violet = TallowickColors::violet();
    // Labels deleted by rebuilds leave null QPointers. Dropping them keeps the list from
    // collecting dead entries across rebuilds.
    m_mutedLabels.removeAll(QPointer<QWidget>());
    for (QWidget *w : std::as_const(m_mutedLabels)) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, theme.mutedText);
        w->setPalette(pal);
    }
    // The placeholders are: %1 text colour, %2 violet at 45% for segment borders, %3 violet at 16%
    // for hover, %4 violet for the checked segment, %5 gold for the focus border, %6 card, %7
    // divider and %8 icon colour. HexArgb keeps each colour's alpha.
    const QString segments =
        QStringLiteral(
            "QWidget[tallowickSegmented=\"true\"] QPushButton { background: transparent; color: %1;"
            " border: 1px solid %2; border-radius: 0px; padding: 8px 12px; font-weight: 600; }"
            "QWidget[tallowickSegmented=\"true\"] QPushButton[segmentPosition=\"first\"] {"
            " border-top-left-radius: 12px; border-bottom-left-radius: 12px; }"
            "QWidget[tallowickSegmented=\"true\"] QPushButton[segmentPosition=\"last\"] {"
            " border-top-right-radius: 12px; border-bottom-right-radius: 12px; }"
            "QWidget[tallowickSegmented=\"true\"] QPushButton:hover { background: %3; }"
            "QWidget[tallowickSegmented=\"true\"] QPushButton:checked { background: %4; color: white; }"
            "QWidget[tallowickSegmented=\"true\"] QPushButton:focus { border: 1px solid %5; }"
            "QPushButton[tallowickRow=\"true\"] { background: %6; border: 1px solid %7;"
            " border-radius: 16px; text-align: left; padding: 0px; }"
            "QPushButton[tallowickRow=\"true\"]:hover { background: %3; }"
            "QPushButton[tallowickRow=\"true\"]:focus { border: 1px solid %5; }"
            "QLabel#rowIcon { color: %8; }")
            .arg(theme.text.name(QColor::HexArgb),
                 TallowickColors::withOpacity(violet, 0.45).name(QColor::HexArgb),
                 TallowickColors::withOpacity(violet, 0.16).name(QColor::HexArgb), violet.name(),
                 TallowickColors::gold().name(), theme.card.name(QColor::HexArgb),
                 theme.divider.name(QColor::HexArgb), violet.name());
    const QString sheet = segments + settingsToggleStyle();
    // Set only when the text differs, because setting a style sheet restyles every child of the
    // screen.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

} // namespace tallowick
