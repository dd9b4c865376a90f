/*
 * Opens a vault and its three startup services in a fixed order, then registers them in a new
 * service registry. Each failure is rethrown as a StartupError whose message names the failing
 * step. The half-built session is released as the exception leaves open.
 */
#include "vaultsession.h"

#include "app/startuperror.h"
#include "database/tallowickdatabase.h"
#include "registry/identityproviders.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "registry/widgetproviders.h"
#include "services/identityservice.h"
#include "services/settingsservice.h"
#include "services/storedidentityerror.h"
#include "services/widgetconfigservice.h"

namespace tallowick {

QString VaultSession::identityDeviceName(const std::optional<QString> &storedName)
{
    // Example: a missing name or the default "Tallowick Device" gives "Tallowick Desktop";
    // "Laptop" stays "Laptop".
    if (!storedName || *storedName == QLatin1String("Tallowick Device"))
        return QStringLiteral("Tallowick Desktop");
    return *storedName;
}

std::unique_ptr<VaultSession> VaultSession::open(const QString &dataDir)
{
    std::unique_ptr<VaultSession> s(new VaultSession);
    try {
        s->m_database = TallowickDatabase::open(dataDir);
    } catch (const std::exception &e) {
        throw StartupError("Tallowick: cannot open vault at " + dataDir.toStdString() + ": " + e.what());
    }
    // Settings, identity and widget configurations all read the vault's preferences store, so the
    // database must be open before any of them.
    PrefsStore &prefs = s->m_database->prefs();
    try {
        s->m_settings = std::make_shared<SettingsService>(prefs);
        s->m_settings->init();
    } catch (const std::exception &e) {
        throw StartupError(std::string("Tallowick: cannot initialise settings: ") + e.what());
    }
    // A stored identity that does not decode stops the start: replacing it
    // would silently make this a different device, outside its vault.
    try {
        const QString name = identityDeviceName(prefs.getText(QStringLiteral("device_name")));
        s->m_identity = std::make_shared<IdentityService>(prefs);
        s->m_identity->init(name, QStringLiteral("desktop"));
    } catch (const StoredIdentityError &e) {
        throw StartupError("Tallowick: cannot read the stored identity \"" + e.key().toStdString() +
                           "\": " + e.reason());
    } catch (const std::exception &e) {
        throw StartupError(std::string("Tallowick: cannot read the device identity settings: ") + e.what());
    }
    try {
        s->m_widgetConfigs = std::make_shared<WidgetConfigService>(prefs);
        s->m_widgetConfigs->init();
    } catch (const std::exception &e) {
        throw StartupError("Tallowick: cannot read the stored widget configurations \"" +
                           WidgetConfigService::kKey.toStdString() + "\": " + e.what());
    }
    s->m_registry = std::make_unique<ServiceRegistry>(*s->m_database);
    // The registry gets the instances already initialised above as its overrides for these three
    // providers.
    s->m_registry->override(settingsServiceProvider, s->m_settings);
    s->m_registry->override(identityServiceProvider, s->m_identity);
    s->m_registry->override(widgetConfigServiceProvider, s->m_widgetConfigs);
    return s;
}

VaultSession::~VaultSession()
{
    // The registry is disposed before any member is destroyed; the members then go in reverse
    // declaration order: widget configurations, identity, settings, database.
    if (m_registry)
        m_registry->dispose();
    m_registry.reset();
}

} // namespace tallowick
