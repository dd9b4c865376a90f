#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace tallowick {

class PrefsStore;

// Keeps the main window's process running in the desktop's tray: routines
// fire and sync runs only while it runs. With a tray, closing the window
// hides it (a notice says so the first time) and Quit really ends the
// program; without one, closing quits as before and this does nothing.
// Owned by the entry; watches the window it is given.
class TrayController : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> newNote;
        // Ends the program through its normal disposal order.
        std::function<void()> quit;
    };

    // `trayAvailable` is the desktop's answer, passed in so tests can stand
    // in for a tray.
    TrayController(QWidget &window, PrefsStore &prefs, Actions actions, bool trayAvailable,
                   QObject *parent = nullptr);
    ~TrayController() override;

    bool isActive() const { return m_tray != nullptr; }
    // Shows a hidden or minimised window and brings it to the front.
    void showWindow();
    void toggleWindow();
    // The tray's Quit: the close that follows is not turned into a hide.
    void quit();

    static constexpr auto kNoticeKey = "tray_close_notice_shown";
    static QString noticeText();

Q_SIGNALS:
    // The window was closed into the tray; `firstTime` when the notice shows.
    void hiddenToTray(bool firstTime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    PrefsStore &m_prefs;
    Actions m_actions;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_showHide = nullptr;
    bool m_quitting = false;
};

} // namespace tallowick
