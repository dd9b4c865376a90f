#include "app/tallowickapp.h"

#include "app/snackbarhost.h"
#include "debug/debugpaneloverlay.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "shared/assetpath.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowickscrollbehavior.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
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

} // namespace

TallowickApp::TallowickApp(ServiceRegistry &registry, Options options, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_mode(options.themeMode)
{
    systemPrefersDark();
    setObjectName(QStringLiteral("tallowickApp"));
    setWindowTitle(QStringLiteral("Tallowick"));
    setWindowIcon(QIcon(assetPath(QStringLiteral("assets/images/app_icon.png"))));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TallowickScrollBehavior::install(*qApp);
    // The theme goes in before any view is made, so views start in it.
    theme().apply(*qApp);

    m_pages = new QStackedWidget;
    m_pages->setObjectName(QStringLiteral("pageStack"));
    m_pages->setProperty(TallowickAppBar::kPageStackProperty, true);
    m_shell = new HomeShell(registry.read(shellTabIndexProvider), options.screens, m_pages);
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
}

TallowickApp::~TallowickApp() = default;

const TallowickTheme &TallowickApp::theme() const
{
    switch (m_mode) {
    case ThemeMode::Light:
        return TallowickTheme::light();
    case ThemeMode::System:
        return systemPrefersDark() ? TallowickTheme::dark() : TallowickTheme::light();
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
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
}

void TallowickApp::popPage()
{
    if (m_pages->count() <= 1)
        return;
    QWidget *top = m_pages->widget(m_pages->count() - 1);
    m_pages->removeWidget(top);
    top->deleteLater();
    m_pages->setCurrentIndex(m_pages->count() - 1);
}

void TallowickApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
    if (m_fade)
        m_fade->setGeometry(rect());
}

} // namespace tallowick
