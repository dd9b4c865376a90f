/*
 * Builds the nine tab screens into one QStackedWidget and paints behind them either a rounded
 * glass card or a full-bleed surface with a one-pixel violet left edge. The layout's margins come
 * from baseMargins(), which depends on the form. updateClearance() adds bottom room on top of
 * those margins when the panel lies under the debug overlay's corner button, and it runs on every
 * move, show and resize. In the card form, resizeEvent also masks the stack to the card's rounded
 * outline so screens cannot draw past its corners.
 */
#include "home/contentpanel.h"

#include "debug/debugpaneloverlay.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowickglass.h"
#include "theme/tallowicktheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tallowick {

ContentPanel::ContentPanel(Form form, const ScreenFactory &factory, QWidget *parent)
    : QWidget(parent)
    , m_form(form)
    , m_stack(new QStackedWidget(this))
{
    setObjectName(form == Form::Card ? QStringLiteral("contentPanelCard")
                                     : QStringLiteral("contentPanelFull"));
    m_stack->setObjectName(QStringLiteral("contentStack"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(baseMargins());
    layout->addWidget(m_stack);
    // The factory is asked for exactly nine screens, indices 0 to 8, so a stack index always
    // equals a tab index.
    for (int i = 0; i < 9; ++i) {
        QWidget *screen = factory(i, m_stack);
        m_stack->addWidget(screen);
    }
}

int ContentPanel::count() const
{
    return m_stack->count();
}

QWidget *ContentPanel::screen(int index) const
{
    return m_stack->widget(index);
}

QWidget *ContentPanel::currentScreen() const
{
    return m_stack->currentWidget();
}

void ContentPanel::setCurrentIndex(int index)
{
    m_stack->setCurrentIndex(index);
}

// Card margins match cardRect(): the shadow gutter on the left and kCardMargin on the other three
// sides.
QMargins ContentPanel::baseMargins() const
{
    if (m_form == Form::Card)
        return QMargins(kCardShadowGutter, kCardMargin, kCardMargin, kCardMargin);
    return QMargins(1, 0, 0, 0); // the violet edge line
}

void ContentPanel::updateClearance()
{
    // The button sits in a corner of the overlay that wraps the pages, when
    // there is one (a shell on its own has no button to keep clear of).
    QWidget *top = parentWidget();
    while (top && !qobject_cast<DebugPanelOverlay *>(top))
        top = top->parentWidget();
    if (!top)
        return;
    const QMargins base = baseMargins();
    // The panel's rectangle is taken in the overlay's coordinates, less the base margins, so any
    // overlap is measured where the screens actually sit.
    const QRect content = QRect(mapTo(top, QPoint(0, 0)), size()).marginsRemoved(base);
    const int side = DebugPanelOverlay::kEdge + DebugPanelOverlay::kButtonSize;
    const QRect button(top->width() - side, top->height() - side, DebugPanelOverlay::kButtonSize,
                       DebugPanelOverlay::kButtonSize);
    // The clearance lifts the screens' bottom edge above the button's top edge, plus kGap; when
    // they do not overlap it is zero.
    const int clearance =
        content.intersects(button) ? content.bottom() - button.top() + 1 + DebugPanelOverlay::kGap : 0;
    // An unchanged value returns early, so the layout margins are not reset on each move or
    // resize.
    if (clearance == m_clearance)
        return;
    m_clearance = clearance;
    layout()->setContentsMargins(base + QMargins(0, 0, 0, clearance));
}

void ContentPanel::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateClearance();
}

void ContentPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateClearance();
}

QRect ContentPanel::cardRect() const
{
    return rect().adjusted(kCardShadowGutter, kCardMargin, -kCardMargin, -kCardMargin);
}

void ContentPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateClearance();
    if (m_form != Form::Card)
        return;
    // Screens are clipped to the card's rounded corners.
    QPainterPath path;
    // The path starts at 0,0 because the mask is in the stack's own coordinates, and it takes the
    // card rectangle's size.
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(cardRect().size())), kCardRadius, kCardRadius);
    // The region comes from a polygon approximation of the path, so the clip follows pixel edges
    // without antialiasing.
    m_stack->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ContentPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const TallowickTheme &theme = TallowickTheme::current();
    if (m_form == Form::Card) {
        tallowickGlass(kCardRadius).paint(p, QRectF(cardRect()));
        return;
    }
    // Full bleed: a fill at 0.88 opacity, a fixed colour in the dark theme and white otherwise, so
    // a little of the backdrop shows through.
    p.fillRect(rect(), TallowickColors::withOpacity(
                           theme.isDark() ? QColor(0x1A, 0x18, 0x24) : QColor(Qt::white), 0.88));
    // This column is the one pixel that the full-bleed left margin keeps free, so screens never
    // cover the line.
    p.fillRect(QRect(0, 0, 1, height()), TallowickColors::withOpacity(TallowickColors::violet(), 0.55));
}

} // namespace tallowick
