/*
 * Adapts scroll widgets across the whole application through one event filter that acts on each
 * object's Polish event. Horizontal scroll bars get a single-shot timer that flips a tallowickIdle
 * property, which the theme's style sheet uses to hide the thumb. Item views and plain scroll
 * areas get left-button drag scrolling from QScroller, with overshoot turned off. A second
 * property marks each object once it is handled, so later polishes skip it.
 */
#include "theme/tallowickscrollbehavior.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStyle>
#include <QTimer>

namespace tallowick {

namespace {

const char *const kGrabbed = "tallowickDragScroll";
const char *const kIdle = "tallowickIdle";
constexpr int kHorizontalThumbLingerMs = 900;

// Property selectors are read when the style polishes a widget, so setting the property alone
// would not restyle the bar; unpolish and polish reapply the sheet. Returning early on no change
// avoids a needless repolish.
void setIdle(QScrollBar *bar, bool idle)
{
    if (bar->property(kIdle).toBool() == idle)
        return;
    bar->setProperty(kIdle, idle);
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);
    bar->update();
}

void watchHorizontal(QScrollBar *bar)
{
    bar->setProperty(kIdle, true);
    auto *timer = new QTimer(bar);
    timer->setSingleShot(true);
    timer->setInterval(kHorizontalThumbLingerMs);
    // If the linger ends while the thumb is still held, the bar stays visible; the release
    // restarts the timer below, so the thumb hides 900 ms after it is let go.
    QObject::connect(timer, &QTimer::timeout, bar, [bar] { setIdle(bar, !bar->isSliderDown()); });
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar, timer] {
        setIdle(bar, false);
        timer->start();
    });
    QObject::connect(bar, &QScrollBar::sliderReleased, timer, qOverload<>(&QTimer::start));
}

} // namespace

TallowickScrollBehavior::TallowickScrollBehavior(QObject *parent)
    : QObject(parent)
{}

TallowickScrollBehavior *TallowickScrollBehavior::install(QApplication &app)
{
    // A second call finds the filter already parented to the app and returns it, so no object is
    // filtered twice.
    if (auto *existing = app.findChild<TallowickScrollBehavior *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *behavior = new TallowickScrollBehavior(&app);
    app.installEventFilter(behavior);
    return behavior;
}

bool TallowickScrollBehavior::eventFilter(QObject *watched, QEvent *event)
{
    // Every path returns false, so no event is swallowed; the filter only adds behaviour.
    if (event->type() != QEvent::Polish || watched->property(kGrabbed).toBool())
        return false;
    if (auto *bar = qobject_cast<QScrollBar *>(watched)) {
        watched->setProperty(kGrabbed, true);
        if (bar->orientation() == Qt::Horizontal)
            watchHorizontal(bar);
        return false;
    }
    // Only lists and plain scroll areas: in text editors a drag selects text.
    auto *area = qobject_cast<QAbstractScrollArea *>(watched);
    if (area && (qobject_cast<QAbstractItemView *>(area) || qobject_cast<QScrollArea *>(area))) {
        watched->setProperty(kGrabbed, true);
        QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
        QScrollerProperties props = QScroller::scroller(area->viewport())->scrollerProperties();
        props.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.2);
        props.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.05);
        props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                              QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
        props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                              QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
        QScroller::scroller(area->viewport())->setScrollerProperties(props);
    }
    return false;
}

} // namespace tallowick
