/*
 * Implements the settings directly over PrefsStore, one key each, applying defaults on read with
 * value_or. A missing key yields the default, while a stored value, even a blank one, is returned
 * as stored. init() creates the device id and carries the legacy sound setting into the
 * preferred-target and situational-mute keys. Setting the theme is the only write that emits a
 * signal.
 */
#include "settingsservice.h"

#include "store/prefsstore.h"
#include "util/uuid.h"

namespace tallowick {

SettingsService::SettingsService(PrefsStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{}

void SettingsService::init()
{
    // A missing or empty id gets a fresh UUID; an existing one is kept.
    if (m_store.getText(kDeviceIdKey).value_or(QString()).isEmpty())
        m_store.setText(kDeviceIdKey, newUuid());

    // The legacy key is left in place on purpose: while the preferred target
    // is still "both", every start applies it again.
    const std::optional<QString> legacy = m_store.getText(kLegacySoundTargetKey);
    // Runs only while the preferred target reads "both", which includes the unset default. With
    // legacy "desktop", the first start stores "desktop", so later starts skip this.
    if (legacy && preferredSoundTargetRaw() == QLatin1String("both")) {
        if (*legacy == QLatin1String("mute")) {
            // "mute" cannot go through setPreferredSoundTarget alone, which would write no target.
            // Here mute is turned on and "both" is written explicitly.
            setSituationalMute(true);
            setPreferredSoundTarget(QStringLiteral("both"));
        } else {
            setPreferredSoundTarget(*legacy);
        }
    }
}

QString SettingsService::deviceName() const
{
    return m_store.getText(kDeviceNameKey).value_or(kDefaultDeviceName);
}

void SettingsService::setDeviceName(const QString &name)
{
    // A blank name is stored as empty and read back as empty, not as the default.
    m_store.setText(kDeviceNameKey, name.trimmed());
}

QString SettingsService::deviceRole() const
{
    return m_store.getText(kDeviceRoleKey).value_or(QStringLiteral("auto"));
}

qint64 SettingsService::lanPort() const
{
    // 8742 when the key is unset.
    return m_store.getInt(kLanPortKey).value_or(kDefaultLanPort);
}

QString SettingsService::syncMode() const
{
    return m_store.getText(kSyncModeKey).value_or(QStringLiteral("lan"));
}

void SettingsService::setSyncMode(const QString &mode)
{
    m_store.setText(kSyncModeKey, mode);
}

std::optional<QString> SettingsService::tailscaleHost() const
{
    // Whitespace-only stored text counts as no host.
    const QString host = m_store.getText(kTailscaleHostKey).value_or(QString()).trimmed();
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

void SettingsService::setTailscaleHost(const QString &host)
{
    m_store.setText(kTailscaleHostKey, host.trimmed());
}

QString SettingsService::themeModeRaw() const
{
    return m_store.getText(kThemeModeKey).value_or(QStringLiteral("dark"));
}

ThemeMode SettingsService::themeMode() const
{
    const QString raw = themeModeRaw();
    if (raw == QLatin1String("light"))
        return ThemeMode::Light;
    if (raw == QLatin1String("system"))
        return ThemeMode::System;
    return ThemeMode::Dark;
}

void SettingsService::setThemeMode(const QString &mode)
{
    m_store.setText(kThemeModeKey, mode);
    // The signal carries the parsed mode, so storing "solarized" emits Dark.
    Q_EMIT themeModeChanged(themeMode());
}

void SettingsService::setThemeMode(ThemeMode mode)
{
    setThemeMode(themeModeName(mode));
}

QString SettingsService::themeModeName(ThemeMode mode)
{
    // Dark, and any value outside the enum, reaches the shared "dark" return.
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Dark:
        break;
    }
    return QStringLiteral("dark");
}

QString SettingsService::preferredSoundTargetRaw() const
{
    return m_store.getText(kPreferredSoundTargetKey).value_or(QStringLiteral("both"));
}

void SettingsService::setPreferredSoundTarget(const QString &target)
{
    // Returns without touching the stored target, so the previous target survives the mute.
    if (target == QLatin1String("mute")) {
        setSituationalMute(true);
        return;
    }
    m_store.setText(kPreferredSoundTargetKey, target);
}

bool SettingsService::situationalMute() const
{
    return m_store.getBool(kSituationalMuteKey).value_or(false);
}

void SettingsService::setSituationalMute(bool mute)
{
    m_store.setBool(kSituationalMuteKey, mute);
}

bool SettingsService::easyLanTrust() const
{
    return m_store.getBool(kEasyLanTrustKey).value_or(true);
}

void SettingsService::setEasyLanTrust(bool trust)
{
    m_store.setBool(kEasyLanTrustKey, trust);
}

std::optional<QString> SettingsService::lastKnownPeer() const
{
    return m_store.getText(kLastKnownPeerKey);
}

std::optional<QString> SettingsService::lastKnownPeerDeviceId() const
{
    return m_store.getText(kLastKnownPeerDeviceIdKey);
}

std::optional<QString> SettingsService::lastKnownPeerName() const
{
    return m_store.getText(kLastKnownPeerNameKey);
}

void SettingsService::setLastKnownPeer(const QString &endpoint, const QString &deviceId, const QString &name)
{
    // An empty endpoint removes all three keys. Otherwise all three are written, even when the id
    // or name is empty.
    if (endpoint.isEmpty()) {
        m_store.remove(kLastKnownPeerKey);
        m_store.remove(kLastKnownPeerDeviceIdKey);
        m_store.remove(kLastKnownPeerNameKey);
        return;
    }
    m_store.setText(kLastKnownPeerKey, endpoint);
    m_store.setText(kLastKnownPeerDeviceIdKey, deviceId);
    m_store.setText(kLastKnownPeerNameKey, name);
}

} // namespace tallowick
