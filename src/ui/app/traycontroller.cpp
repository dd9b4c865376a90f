/*
 * Puts an icon with a menu in the system tray and, while the tray exists, turns closes of the
 * watched window into hides. The constructor builds the menu and icon and installs an event filter
 * on the window. eventFilter swallows Close unless quit has set m_quitting, and the first such
 * hide shows a notice once, recorded in the preferences store. Without a tray the constructor
 * returns early and leaves the pointers null, so isActive is false and no close is intercepted.
 */
#include "traycontroller.h"

#include "shared/assetpath.h"
#include "store/prefsstore.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace tallowick {

TrayController::TrayController(QWidget &window, PrefsStore &prefs, Actions actions, bool trayAvailable,
                               QObject *parent)
    : QObject(parent)
    , m_window(&window)
    , m_prefs(prefs)
    , m_actions(std::move(actions))
{
    if (!trayAvailable)
        return;
    // The menu has no parent, which is why the destructor deletes it explicitly.
    m_menu = new QMenu;
    m_showHide = m_menu->addAction(QStringLiteral("Hide Tallowick"), this, &TrayController::toggleWindow);
    m_menu->addAction(QStringLiteral("New note"), this, [this] {
        showWindow();
        if (m_actions.newNote)
            m_actions.newNote();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit"), this, &TrayController::quit);
    // The label is set each time the menu opens because the window can be hidden or minimised by
    // other means in between; a minimised window counts as hidden here.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_showHide->setText(m_window && m_window->isVisible() && !m_window->isMinimized()
                                ? QStringLiteral("Hide Tallowick")
                                : QStringLiteral("Show Tallowick"));
    });

    m_tray = new QSystemTrayIcon(QIcon(assetPath(QStringLiteral("assets/images/app_icon.png"))), this);
    m_tray->setToolTip(QStringLiteral("Tallowick"));
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            toggleWindow();
    });
    m_tray->show();
    window.installEventFilter(this);
}

TrayController::~TrayController()
{
    delete m_menu;
}

QString TrayController::noticeText()
{
    return QStringLiteral("Tallowick keeps running in the tray, so routines fire and your devices stay in "
                          "sync. Choose Quit from the tray icon's menu to end it.");
}

void TrayController::showWindow()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayController::toggleWindow()
{
    // A minimised window is shown again rather than hidden, through showWindow's showNormal
    // branch.
    if (m_window && m_window->isVisible() && !m_window->isMinimized())
        m_window->hide();
    else
        showWindow();
}

void TrayController::quit()
{
    // The flag is set before the quit action runs, so a Close that the action causes passes
    // through the filter untouched.
    m_quitting = true;
    if (m_actions.quit)
        m_actions.quit();
}

bool TrayController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_tray && !m_quitting) {
        // Ignoring the event keeps the window open as far as Qt is concerned; returning true below
        // stops the window from seeing the Close at all.
        event->ignore();
        m_window->hide();
        // A missing key reads as false, so a fresh store shows the notice and then records it.
        const bool first = !m_prefs.getBool(QString::fromLatin1(kNoticeKey)).value_or(false);
        if (first) {
            m_tray->showMessage(QStringLiteral("Tallowick"), noticeText(), QSystemTrayIcon::Information,
                                8000);
            m_prefs.setBool(QString::fromLatin1(kNoticeKey), true);
        }
        Q_EMIT hiddenToTray(first);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tallowick
