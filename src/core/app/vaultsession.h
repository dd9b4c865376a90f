#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace tallowick {

class IdentityService;
class ServiceRegistry;
class SettingsService;
class TallowickDatabase;
class WidgetConfigService;

// What a main-window or headless process opens before anything else runs:
// the vault, then the device settings, the device identity and the widget
// configurations, each initialised before the next, and the service registry
// with those three as its overrides. Destroying the session disposes the
// registry first, then the services, then the vault.
class VaultSession
{
public:
    // Raises StartupError carrying the one line to print; never replaces or
    // repairs what is stored.
    static std::unique_ptr<VaultSession> open(const QString &dataDir);
    ~VaultSession();

    TallowickDatabase &database() const { return *m_database; }
    SettingsService &settings() const { return *m_settings; }
    std::shared_ptr<SettingsService> settingsShared() const { return m_settings; }
    IdentityService &identity() const { return *m_identity; }
    WidgetConfigService &widgetConfigs() const { return *m_widgetConfigs; }
    ServiceRegistry &registry() const { return *m_registry; }

    // The name a new device identity gets: the "device_name" setting, unless
    // it is missing or still the settings' default.
    static QString identityDeviceName(const std::optional<QString> &storedName);

private:
    VaultSession() = default;

    std::unique_ptr<TallowickDatabase> m_database;
    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<IdentityService> m_identity;
    std::shared_ptr<WidgetConfigService> m_widgetConfigs;
    std::unique_ptr<ServiceRegistry> m_registry;
};

} // namespace tallowick
