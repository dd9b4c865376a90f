#pragma once

#include "home/homeshell.h"
#include "home/thememode.h"
#include "shared/pagestack.h"
#include "shared/tallowickbackdrop.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tallowick {

class DebugPanelOverlay;
class ServiceRegistry;
class SnackBarHost;
class TallowickTheme;

// The application root: the main window titled "Tallowick", themed dark or
// light, with the backdrop (veil 0.18) behind its page stack, the home shell
// as the first page, the programmer API's debug panel over every page, and
// the snack-bar host for messages from outside any screen. A theme change re-styles the running window under
// a 200 ms cross-fade; nothing is rebuilt for it.
class TallowickApp : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        ThemeMode themeMode = ThemeMode::Dark;
        HomeShell::ScreenFactory screens;
        TallowickBackdrop::Options backdrop;
        // The program's own tab screens (Notes, Folders) where `screens` is
        // not given; they read the vault's repositories from the registry.
        bool appScreens = false;
        // Whether the desktop asks for a dark look, for the "system" mode;
        // read again whenever the desktop's theme changes. Empty: the
        // platform's own palette decides.
        std::function<bool()> systemPrefersDark;
    };

    TallowickApp(ServiceRegistry &registry, Options options, QWidget *parent = nullptr);
    explicit TallowickApp(ServiceRegistry &registry, QWidget *parent = nullptr)
        : TallowickApp(registry, Options{}, parent)
    {}
    ~TallowickApp() override;

    static constexpr qreal kVeil = 0.18;
    static constexpr int kThemeFadeMs = 200;

    ThemeMode themeMode() const { return m_mode; }
    // The theme in force: the mode, with "system" resolved against the platform.
    const TallowickTheme &theme() const;

    HomeShell *homeShell() const { return m_shell; }
    TallowickBackdrop *backdrop() const { return m_backdrop; }
    DebugPanelOverlay *debugOverlay() const { return m_debugOverlay; }
    SnackBarHost *snackBars() const { return m_snackBars; }
    PageStack *pageStack() const { return m_pages; }
    // True while the previous look is fading out.
    bool isCrossFading() const { return !m_fade.isNull(); }

    // Puts a page above the current one / takes the top page away (never the home shell).
    void pushPage(QWidget *page);
    void popPage();

    // Ctrl+N: the Notes tab, then a new note in its editor.
    void composeNote();
    // Ctrl+F: the search field of the tab shown, when it has one.
    void focusSearch();

public Q_SLOTS:
    void setThemeMode(tallowick::ThemeMode mode);
    // The stored "theme_mode" text as the settings hold it.
    void setThemeModeSetting(const QString &text);
    void showSnackBar(const QString &message, int milliseconds = 3000);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme(bool animate);
    QWidget *makeScreen(int index, QWidget *parent);

    ServiceRegistry &m_registry;
    ThemeMode m_mode;
    std::function<bool()> m_systemQuery;
    bool m_systemDark = true;
    TallowickBackdrop *m_backdrop;
    PageStack *m_pages;
    HomeShell *m_shell;
    DebugPanelOverlay *m_debugOverlay;
    SnackBarHost *m_snackBars;
    QPointer<QWidget> m_fade;
};

} // namespace tallowick
