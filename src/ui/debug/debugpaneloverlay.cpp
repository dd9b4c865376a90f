/*
 * Wraps one view in a full-size overlay and floats the debug toggle button and the command panel
 * over its bottom-right corner. The constructor reparents the child, builds the hidden panel on
 * the registry's command bus, builds the button and places both; resizes and open or close changes
 * call placeChrome again. Every later widget child gets this overlay as its event filter, so when
 * one is shown or changes stacking order, raiseChrome puts the panel and then the button back on
 * top.
 */
#include "debug/debugpaneloverlay.h"

#include "debug/debugcommandbus.h"
#include "debug/debugpanel.h"
#include "registry/debugproviders.h"
#include "registry/serviceregistry.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QChildEvent>
#include <QGraphicsDropShadowEffect>
#include <QToolButton>

namespace tallowick {

namespace {

// Formats a colour for a style sheet, with channels from 0 to 255 and alpha as a fraction with
// three decimals, so white at 0.22 opacity becomes "rgba(255, 255, 255, 0.220)".
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

} // namespace

DebugPanelOverlay::DebugPanelOverlay(ServiceRegistry &registry, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_bus(&registry.read(debugCommandBusProvider))
{
    setObjectName(QStringLiteral("debugPanelOverlay"));
    // A null child is skipped here and in resizeEvent, leaving an overlay with only the chrome.
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
    }
    // The panel gets the bus pointer as it is now and stays hidden until setOpen(true).
    m_panel = new DebugPanel(m_bus.data(), this);
    m_panel->hide();
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("debugPanelToggle"));
    m_button->setAccessibleName(QStringLiteral("Programmer API"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFixedSize(kButtonSize, kButtonSize);
    m_button->setFont(TallowickTheme::iconFont(20));
    m_button->setText(QString(QChar(kDebugIcon)));
    connect(m_button, &QToolButton::clicked, this, &DebugPanelOverlay::toggle);
    restyleButton();
    placeChrome();
}

DebugPanelOverlay::~DebugPanelOverlay() = default;

DebugCommandBus *DebugPanelOverlay::bus() const
{
    return m_bus.data();
}

void DebugPanelOverlay::setOpen(bool open)
{
    // Repeated calls with the same state do nothing and emit no signal.
    if (m_open == open)
        return;
    m_open = open;
    m_button->setText(QString(QChar(open ? kCloseIcon : kDebugIcon)));
    m_panel->setVisible(open);
    placeChrome();
    Q_EMIT openChanged(open);
}

void DebugPanelOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
    placeChrome();
}

bool DebugPanelOverlay::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        // Whatever is laid into the overlay besides the wrapped view and the
        // chrome (snack bars, in-window sheets) stays below the button and
        // the panel, even when it raises itself.
        QObject *added = static_cast<QChildEvent *>(event)->child();
        // Both chrome pointers must be set, so a child added before the panel and the button
        // exist, such as the wrapped view during construction, gets no filter; the panel and the
        // button themselves are never filtered.
        if (added->isWidgetType() && m_button && m_panel && added != m_button && added != m_panel) {
            added->installEventFilter(this);
            raiseChrome();
        }
    } else if (event->type() == TallowickTheme::changedEventType()) {
        restyleButton();
    }
    return QWidget::event(event);
}

bool DebugPanelOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The parent check ignores a filtered widget that has since moved to another parent.
    if (watched->parent() == this && (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show))
        raiseChrome();
    return QWidget::eventFilter(watched, event);
}

void DebugPanelOverlay::placeChrome()
{
    // A right-aligned column in the bottom-right corner: the panel (while
    // open) above the button. In a window too small for the whole panel, the
    // panel gives up height and width rather than leave the window.
    const QRect button(width() - kEdge - kButtonSize, height() - kEdge - kButtonSize, kButtonSize,
                       kButtonSize);
    // For an 800 by 600 overlay the button is at (752, 552) and the panel is 320 by 360 at (472,
    // 184), its bottom 8 pixels above the button. In a 300 by 200 overlay the panel shrinks to 284
    // by 136 at (8, 8); qMax keeps both sizes at zero or more.
    m_button->setGeometry(button);
    const int panelWidth = qMax(0, qMin(DebugPanel::kWidth, width() - 2 * kEdge));
    const int panelHeight = qMax(0, qMin(DebugPanel::kHeight, button.top() - kGap - kEdge));
    m_panel->setGeometry(width() - kEdge - panelWidth, button.top() - kGap - panelHeight, panelWidth,
                         panelHeight);
    raiseChrome();
}

void DebugPanelOverlay::raiseChrome()
{
    // The button is raised last so it stays above the panel wherever they could overlap.
    m_panel->raise();
    m_button->raise();
}

void DebugPanelOverlay::restyleButton()
{
    // Floating buttons are violet with a white glyph in both looks.
    const QColor violet = TallowickColors::violet();
    m_button->setStyleSheet(
        QStringLiteral("QToolButton#debugPanelToggle { background: %1; color: white; border: 1px solid %2;"
                       " border-radius: %3px; padding: 0px; }\n"
                       "QToolButton#debugPanelToggle:hover { background: %4; }\n"
                       "QToolButton#debugPanelToggle:pressed { background: %5; }\n")
            .arg(rgba(violet), rgba(TallowickColors::withOpacity(Qt::white, 0.22)))
            .arg(kButtonSize / 2)
            .arg(rgba(violet.lighter(110)), rgba(violet.darker(115))));
    // Theme changes call this again, so an existing shadow is reused instead of a new effect being
    // added each time.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(m_button->graphicsEffect());
    if (!shadow) {
        shadow = new QGraphicsDropShadowEffect(m_button);
        m_button->setGraphicsEffect(shadow);
    }
    const bool dark = TallowickTheme::current().isDark();
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(dark ? TallowickColors::withOpacity(Qt::black, 0.5)
                          : TallowickColors::withOpacity(TallowickColors::ink(), 0.25));
}

} // namespace tallowick
