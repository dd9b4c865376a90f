#include "app/tallowickapp.h"

#include "app/snackbarhost.h"
#include "debug/debugpaneloverlay.h"
#include "folders/foldersscreen.h"
#include "knowledge/knowledgescreen.h"
#include "moving/movingscreen.h"
#include "notes/noteslistscreen.h"
#include "presets/locationpresetsscreen.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "routines/routinesscreen.h"
#include "settings/settingsscreen.h"
#include "shared/assetpath.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "sprints/sprintslistscreen.h"
#include "stickies/stickymanagerscreen.h"
#include "theme/tallowickscrollbehavior.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QVariantAnimation>

namespace tallowick {

namespace {

// The old look, laid over the window and faded out after a theme change.
class FadeOverlay : public QWidget
{
public:
    FadeOverlay(const QPixmap &snapshot, QWidget *parent)
        : QWidget(parent)
        , m_snapshot(snapshot)
    {
        setObjectName(QStringLiteral("themeCrossFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(TallowickApp::kThemeFadeMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = v.toReal();
            update();
        });
        connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_snapshot);
    }

private:
    QPixmap m_snapshot;
    qreal m_opacity = 1.0;
};

// The platform's own palette, taken before the first theme replaces it, so
// "system" can still ask whether the desktop is dark.
bool systemPrefersDark()
{
    static const bool dark = [] {
        const QPalette platform = QGuiApplication::palette();
        return platform.color(QPalette::Window).lightness() < 128;
    }();
    return dark;
}

// The desktop's current preference once a theme is in force: the explicit
// palette is set aside for a moment so the platform's own shows through; the
// caller applies its theme again straight after.
bool platformPrefersDarkNow()
{
    QGuiApplication::setPalette(QPalette());
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

TallowickApp::TallowickApp(ServiceRegistry &registry, Options options, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_mode(options.themeMode)
    , m_systemQuery(options.systemPrefersDark)
{
    m_systemDark = m_systemQuery ? m_systemQuery() : systemPrefersDark();
    setObjectName(QStringLiteral("tallowickApp"));
    setWindowTitle(QStringLiteral("Tallowick"));
    setWindowIcon(QIcon(assetPath(QStringLiteral("assets/images/app_icon.png"))));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TallowickScrollBehavior::install(*qApp);
    // The theme goes in before any view is made, so views start in it.
    theme().apply(*qApp);

    m_pages = new PageStack;
    HomeShell::ScreenFactory screens = options.screens;
    if (!screens && options.appScreens)
        screens = [this](int index, QWidget *parent) { return makeScreen(index, parent); };
    m_shell = new HomeShell(registry.read(shellTabIndexProvider), screens, m_pages);
    m_pages->addWidget(m_shell);
    // Innermost first: pages, the debug panel over them, the backdrop behind
    // all. Making the overlay makes the command bus, so it exists from the
    // first frame on.
    m_debugOverlay = new DebugPanelOverlay(registry, m_pages);
    m_backdrop = new TallowickBackdrop(m_debugOverlay, kVeil, options.backdrop, this);
    m_backdrop->setGeometry(rect());
    // Snack bars show inside the overlay, so the debug panel stays above them.
    m_snackBars = new SnackBarHost(m_debugOverlay);
    resize(1280, 800);

    auto *compose = new QShortcut(QKeySequence::New, this);
    connect(compose, &QShortcut::activated, this, &TallowickApp::composeNote);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &TallowickApp::focusSearch);
}

TallowickApp::~TallowickApp() = default;

QWidget *TallowickApp::makeScreen(int index, QWidget *parent)
{
    switch (index) {
    case 0: {
        auto *notes = new NotesListScreen(m_registry, parent);
        connect(notes, &NotesListScreen::snackBarRequested, this,
                [this](const QString &message) { showSnackBar(message); });
        return notes;
    }
    case 1: {
        auto *knowledge = new KnowledgeScreen(m_registry, parent);
        connect(knowledge, &KnowledgeScreen::snackBarRequested, this,
                [this](const QString &message) { showSnackBar(message); });
        return knowledge;
    }
    case 2: {
        auto *moving = new MovingScreen(m_registry, parent);
        connect(moving, &MovingScreen::snackBarRequested, this,
                [this](const QString &message) { showSnackBar(message); });
        return moving;
    }
    case 3: {
        auto *sprints = new SprintsListScreen(m_registry, parent);
        connect(sprints, &SprintsListScreen::snackBarRequested, this,
                [this](const QString &message) { showSnackBar(message); });
        return sprints;
    }
    case 4:
        return new FoldersScreen(m_registry, parent);
    case 5: {
        auto *routines = new RoutinesScreen(m_registry, parent);
        connect(routines, &RoutinesScreen::snackBarRequested, this, &TallowickApp::showSnackBar);
        return routines;
    }
    case 6: {
        auto *board = new StickyManagerScreen(m_registry, parent);
        connect(board, &StickyManagerScreen::snackBarRequested, this,
                [this](const QString &message) { showSnackBar(message); });
        return board;
    }
    case 7:
        return new LocationPresetsScreen(m_registry, parent);
    case 8: {
        // A registry without the entry's settings, identity or sync (a shell
        // built for one purpose) keeps the placeholder rather than failing.
        SettingsScreen *settings = nullptr;
        try {
            settings = new SettingsScreen(m_registry, parent);
        } catch (const std::exception &e) {
            qWarning("Tallowick: settings page unavailable: %s", e.what());
            return HomeShell::placeholderScreen(index, parent);
        }
        connect(settings, &SettingsScreen::snackBarRequested, this,
                [this](const QString &message, int milliseconds) { showSnackBar(message, milliseconds); });
        return settings;
    }
    default:
        return HomeShell::placeholderScreen(index, parent);
    }
}

void TallowickApp::composeNote()
{
    // Only from the home shell: a pushed page keeps the keyboard.
    if (m_pages->currentWidget() != m_shell)
        return;
    m_shell->select(0);
    if (auto *notes = qobject_cast<NotesListScreen *>(m_shell->screen(0)))
        notes->createNote();
}

void TallowickApp::focusSearch()
{
    QWidget *page = m_pages->currentWidget();
    if (page == m_shell)
        page = m_shell->screen(m_shell->shownIndex());
    if (!page)
        return;
    if (auto *field = page->findChild<QLineEdit *>(QStringLiteral("searchField"))) {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    }
}

const TallowickTheme &TallowickApp::theme() const
{
    switch (m_mode) {
    case ThemeMode::Light:
        return TallowickTheme::light();
    case ThemeMode::System:
        return m_systemDark ? TallowickTheme::dark() : TallowickTheme::light();
    case ThemeMode::Dark:
        break;
    }
    return TallowickTheme::dark();
}

void TallowickApp::setThemeMode(ThemeMode mode)
{
    const TallowickTheme &before = theme();
    m_mode = mode;
    if (&theme() != &before || &TallowickTheme::current() != &theme())
        applyTheme(true);
}

void TallowickApp::setThemeModeSetting(const QString &text)
{
    setThemeMode(themeModeFromSetting(text));
}

void TallowickApp::applyTheme(bool animate)
{
    if (animate && isVisible() && width() > 0 && height() > 0) {
        if (m_fade)
            delete m_fade;
        const QPixmap snapshot = grab();
        theme().apply(*qApp);
        auto *overlay = new FadeOverlay(snapshot, this);
        overlay->show();
        overlay->raise();
        m_fade = overlay;
        return;
    }
    theme().apply(*qApp);
}

void TallowickApp::showSnackBar(const QString &message, int milliseconds)
{
    m_snackBars->showSnackBar(message, milliseconds);
}

void TallowickApp::pushPage(QWidget *page)
{
    m_pages->push(page);
}

void TallowickApp::popPage()
{
    m_pages->pop();
}

void TallowickApp::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The desktop switched its look; in "system" mode the window follows.
    if (event->type() != QEvent::ThemeChange || m_mode != ThemeMode::System)
        return;
    const TallowickTheme &before = TallowickTheme::current();
    m_systemDark = m_systemQuery ? m_systemQuery() : platformPrefersDarkNow();
    if (&theme() != &before)
        applyTheme(true);
    else if (!m_systemQuery)
        theme().apply(*qApp); // puts back the palette set aside while asking
}

void TallowickApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    if (m_fade)
        m_fade->setGeometry(rect());
}

} // namespace tallowick
