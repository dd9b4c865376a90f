#pragma once

#include "models/widgetconfig.h"
#include "shared/stackpage.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tallowick {

class WidgetConfigService;

// The home-screen widget configurations: listed in stored order with their
// mode, created with a mode and a title ("New widget config"), deleted at
// once. A pushed page; Esc or the back arrow returns.
class WidgetConfigScreen : public StackPage
{
    Q_OBJECT

public:
    static inline const QString kDefaultTitle = QStringLiteral("Home widget");

    explicit WidgetConfigScreen(WidgetConfigService &service, QWidget *parent = nullptr);

    // Opens "New widget config"; "Create" stores the configuration.
    void createConfig();
    void deleteConfig(const QString &uuid);
    void reload();

    bool isEmptyShown() const;
    // The titles of the rows shown, in order.
    QStringList shownTitles() const;

Q_SIGNALS:
    void snackBarRequested(const QString &message);

private:
    void goBack();

    WidgetConfigService &m_service;
    QStackedWidget *m_body;
    QLabel *m_empty;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
    QPushButton *m_add;
};

} // namespace tallowick
