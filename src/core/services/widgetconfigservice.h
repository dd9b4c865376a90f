#pragma once

#include "models/widgetconfig.h"

#include <QList>
#include <QObject>

namespace tallowick {

class PrefsStore;

// Keeps the home-screen widget configurations, in order, under one
// preferences key.
class WidgetConfigService : public QObject
{
    Q_OBJECT

public:
    static inline const QString kKey = QStringLiteral("widget_configs_v1");

    explicit WidgetConfigService(PrefsStore &prefs, QObject *parent = nullptr);

    // Loads the stored list. A stored text that is not a JSON array of
    // configurations raises (DecodeError or std::runtime_error) and leaves
    // the stored text untouched.
    void init();

    QList<WidgetConfig> configs() const { return m_configs; }
    void upsert(const WidgetConfig &config);
    void remove(const QString &uuid);

Q_SIGNALS:
    void changed();

private:
    void persist();

    PrefsStore &m_prefs;
    QList<WidgetConfig> m_configs;
};

} // namespace tallowick
