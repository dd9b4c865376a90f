#pragma once

#include "services/thememode.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tallowick {

class PrefsStore;

// The device-level settings of this installation: one preferences key each,
// never synced and never part of a backup. Getters read the store every time
// and apply their default; setters have committed when they return. A value
// of the wrong kind under a key is the store's error and propagates. Only a
// theme change notifies, since only the theme rebuilds the application root.
class SettingsService : public QObject
{
    Q_OBJECT

public:
    static inline const QString kDeviceIdKey = QStringLiteral("device_id");
    static inline const QString kDeviceNameKey = QStringLiteral("device_name");
    static inline const QString kDeviceRoleKey = QStringLiteral("device_role");
    static inline const QString kLanPortKey = QStringLiteral("lan_port");
    static inline const QString kSyncModeKey = QStringLiteral("sync_mode");
    static inline const QString kTailscaleHostKey = QStringLiteral("tailscale_host");
    static inline const QString kThemeModeKey = QStringLiteral("theme_mode");
    static inline const QString kPreferredSoundTargetKey = QStringLiteral("preferred_sound_target");
    static inline const QString kSituationalMuteKey = QStringLiteral("situational_mute");
    static inline const QString kEasyLanTrustKey = QStringLiteral("easy_lan_trust");
    static inline const QString kLastKnownPeerKey = QStringLiteral("last_known_peer");
    static inline const QString kLastKnownPeerDeviceIdKey = QStringLiteral("last_known_peer_device_id");
    static inline const QString kLastKnownPeerNameKey = QStringLiteral("last_known_peer_name");
    // The older single sound setting; read by the start-up migration only.
    static inline const QString kLegacySoundTargetKey = QStringLiteral("sound_target");

    static inline const QString kDefaultDeviceName = QStringLiteral("Tallowick Device");
    static constexpr qint64 kDefaultLanPort = 8742;

    explicit SettingsService(PrefsStore &store, QObject *parent = nullptr);

    // Ensures a device id and migrates the older sound setting. Runs before
    // any getter is used.
    void init();

    QString deviceName() const;
    void setDeviceName(const QString &name);
    // "client" keeps this device from hosting.
    QString deviceRole() const;
    qint64 lanPort() const;
    // "lan", "tailscale" or "offline"; stored unchecked.
    QString syncMode() const;
    void setSyncMode(const QString &mode);
    // Trimmed; none when missing or blank.
    std::optional<QString> tailscaleHost() const;
    void setTailscaleHost(const QString &host);

    QString themeModeRaw() const;
    // "light" and "system" mean what they say; any other text is dark.
    ThemeMode themeMode() const;
    void setThemeMode(const QString &mode);
    void setThemeMode(ThemeMode mode);

    // "both", "desktop" or "mobile". "mute" is never stored as a target: it
    // turns on situational mute and keeps the preferred target.
    QString preferredSoundTargetRaw() const;
    void setPreferredSoundTarget(const QString &target);
    bool situationalMute() const;
    void setSituationalMute(bool mute);
    bool easyLanTrust() const;
    void setEasyLanTrust(bool trust);

    std::optional<QString> lastKnownPeer() const;
    std::optional<QString> lastKnownPeerDeviceId() const;
    std::optional<QString> lastKnownPeerName() const;
    // An empty endpoint forgets the peer (all three keys).
    void setLastKnownPeer(const QString &endpoint, const QString &deviceId, const QString &name);

    static QString themeModeName(ThemeMode mode);

Q_SIGNALS:
    void themeModeChanged(tallowick::ThemeMode mode);

private:
    PrefsStore &m_store;
};

} // namespace tallowick
