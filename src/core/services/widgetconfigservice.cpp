/*
 * Holds the ordered widget configurations, loaded by init() from one JSON array under a
 * preferences key. Every upsert or remove rewrites the whole array and emits changed().
 */
#include "widgetconfigservice.h"

#include "models/decodeerror.h"
#include "store/prefsstore.h"
#include "util/json.h"

namespace tallowick {

WidgetConfigService::WidgetConfigService(PrefsStore &prefs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
{}

void WidgetConfigService::init()
{
    // Cleared first, so a failed load leaves an empty list, not an earlier one.
    m_configs.clear();
    const QString text = m_prefs.getText(kKey).value_or(QString());
    if (text.isEmpty())
        return;
    const auto parsed = json::parse(text.toStdString());
    if (!parsed || !parsed->is_array())
        throw DecodeError("\"widget_configs_v1\" does not hold a JSON array");
    QList<WidgetConfig> loaded;
    for (const auto &e : parsed->get_array()) {
        if (!e.is_object())
            throw DecodeError("\"widget_configs_v1\" holds an element that is not an object");
        loaded.append(WidgetConfig::fromJson(e.get_object()));
    }
    // Assigned only after every element decoded, so a bad element never leaves a partial list.
    m_configs = loaded;
}

void WidgetConfigService::upsert(const WidgetConfig &config)
{
    // A known uuid is replaced in place, keeping its position; an unknown one is appended.
    bool replaced = false;
    for (auto &c : m_configs) {
        if (c.uuid == config.uuid) {
            c = config;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_configs.append(config);
    persist();
}

void WidgetConfigService::remove(const QString &uuid)
{
    // Drops every entry with that uuid; an unknown uuid still rewrites and signals.
    m_configs.removeIf([&](const WidgetConfig &c) { return c.uuid == uuid; });
    persist();
}

void WidgetConfigService::persist()
{
    boost::json::array a;
    for (const auto &c : std::as_const(m_configs))
        a.emplace_back(c.toJson());
    m_prefs.setText(kKey, QString::fromStdString(json::compact(a)));
    Q_EMIT changed();
}

} // namespace tallowick
