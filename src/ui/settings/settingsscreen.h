#pragma once

#include "models/devicepairing.h"
#include "models/discoveryadvertisement.h"
#include "sync/syncconnectionstate.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tallowick {

class AutomaticBackups;
class BackupExportedDialog;
class BackupSection;
class BackupService;
class DialogRunner;
class FileDialogRunner;
class IdentityService;
class ImportBackupDialog;
class PairingSheet;
class ServiceRegistry;
class SettingsCard;
class SettingsService;
class SyncService;
class TallowickDatabase;
class WidgetConfigScreen;
class WidgetConfigService;

// The More tab: the live sync status and, in one scrolling page, every
// setting a person changes by hand — appearance, backups, the sync
// connection (address, manual host, mode, Easy LAN trust, nearby devices,
// the Tailscale fallback), trusted devices, identity names, sound and the
// way to the widget configurations. Settings are read once when the screen
// opens and written the moment they change. Failures show in snack bars;
// no action leaves the screen busy. Long work (export, import, scan) shows
// progress and lets the window paint first.
class SettingsScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kVersionLine = QStringLiteral("Tallowick v2.0.0-alpha.1");
    static constexpr int kScanMs = 4000;

    explicit SettingsScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    void setDialogRunner(DialogRunner *runner);
    void setFileDialogRunner(FileDialogRunner *runner);

    // The status card's title for a state, as the user reads it.
    static QString statusTitle(SyncConnectionState state, const QString &transport, const QString &peerName,
                               int hostClients);
    static QColor statusColor(SyncConnectionState state);

    // Appearance, sync mode, trust, sound: saved at once.
    void setThemeMode(const QString &mode);
    void setSyncMode(const QString &mode);
    void setEasyLanTrust(bool trust);
    void setPreferredSoundTarget(const QString &target);
    void setSituationalMute(bool mute);

    // Backup & Transfer.
    void exportBackup();
    void importBackup();
    // Imports a backup text after the window has shown the progress line.
    void runImport(const QString &text);
    void showAutomaticBackups();

    // Connection.
    void easyLanSync();
    void scan();
    void pairOrTrust(const DiscoveryAdvertisement &ad);
    void syncWith(const DiscoveryAdvertisement &ad);
    // "Trust & Connect" (trustFirst) or "Connect trusted".
    void manualConnect(bool trustFirst);
    void tailscaleConnect(const DevicePairing &pairing);
    void revoke(const QString &deviceId);

    // Identity: what Enter in each field does.
    void applyDisplayName();
    void applyDeviceName();

    void openWidgetConfigs();
    void refreshStatus();

    // What the screen shows, for tests and the window's own use.
    QString shownStatusTitle() const;
    SyncConnectionState shownState() const { return m_state; }
    QString shownAddress() const;
    const QList<DiscoveryAdvertisement> &nearby() const { return m_nearby; }
    QString syncMode() const { return m_syncMode; }
    bool isBusy() const;

    // The secondary lines of a trusted device's row; one place to add more.
    static QStringList trustedRowLines(const DevicePairing &pairing);

Q_SIGNALS:
    void snackBarRequested(const QString &message, int milliseconds);
    void pairingSheetOpened(tallowick::PairingSheet *sheet);
    void widgetConfigsOpened(tallowick::WidgetConfigScreen *screen);
    void backupExported(tallowick::BackupExportedDialog *dialog);
    void importDialogOpened(tallowick::ImportBackupDialog *dialog);
    // An import has ended with this message in the snack bar.
    void importFinished(const QString &message);
    void scanFinished();

protected:
    bool event(QEvent *event) override;

private:
    void buildStatusCard(QVBoxLayout *page);
    void buildAppearance(QVBoxLayout *page);
    void buildConnection(QVBoxLayout *page);
    void buildTrusted(QVBoxLayout *page);
    void buildIdentity(QVBoxLayout *page);
    void buildSound(QVBoxLayout *page);
    void buildFooter(QVBoxLayout *page);
    void rebuildModePart();
    void rebuildNearby();
    void rebuildTrusted();
    void refreshAddress();
    void refreshIdentityLines();
    void restyle();
    void toast(const QString &message, int milliseconds = 3000);
    void onScanned(const QList<DiscoveryAdvertisement> &found);
    void bootstrapThenRefresh();

    ServiceRegistry &m_registry;
    TallowickDatabase &m_database;
    SettingsService &m_settings;
    IdentityService &m_identity;
    SyncService &m_sync;
    WidgetConfigService &m_widgetConfigs;

    // The settings as read when the screen opened, then as changed here.
    QString m_themeMode;
    QString m_soundTarget;
    bool m_mute = false;
    QString m_syncMode;
    bool m_easyTrust = true;

    SyncConnectionState m_state = SyncConnectionState::offline;
    QString m_statusMessage;
    QString m_lastCatchUp;
    QList<DiscoveryAdvertisement> m_nearby;
    std::optional<QString> m_address;
    bool m_scanning = false;

    QScrollArea *m_scroll;
    SettingsCard *m_statusCard;
    BackupSection *m_backupSection;
    QLabel *m_statusDot;
    QLabel *m_statusTitle;
    QLabel *m_statusMessageLabel;
    QWidget *m_catchUpRow;
    QLabel *m_catchUpLabel;
    QLabel *m_deviceLine;
    QLabel *m_vaultLine;
    QLabel *m_addressLabel;
    QLabel *m_addressHelp;
    QLineEdit *m_manualHost;
    QLineEdit *m_peerName;
    QLineEdit *m_peerId;
    QLineEdit *m_peerFingerprint;
    QButtonGroup *m_themeGroup;
    QButtonGroup *m_modeGroup;
    QButtonGroup *m_soundGroup;
    QWidget *m_modePart;
    QVBoxLayout *m_modeLayout;
    QPushButton *m_scanButton = nullptr;
    QProgressBar *m_scanProgress = nullptr;
    QTimer *m_scanTimer;
    qint64 m_scanStartedMs = 0;
    QVBoxLayout *m_nearbyLayout = nullptr;
    QLineEdit *m_tailscaleHost = nullptr;
    QWidget *m_trustedList;
    QVBoxLayout *m_trustedLayout;
    QLineEdit *m_displayName = nullptr;
    QLineEdit *m_deviceName = nullptr;
    QCheckBox *m_muteSwitch;
    // Secondary texts, re-coloured when the theme changes; rows that are
    // rebuilt take theirs with them.
    QList<QPointer<QWidget>> m_mutedLabels;
};

} // namespace tallowick
