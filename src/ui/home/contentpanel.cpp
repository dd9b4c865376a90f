#include "home/contentpanel.h"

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
    if (form == Form::Card)
        layout->setContentsMargins(kCardShadowGutter, kCardMargin, kCardMargin, kCardMargin);
    else
        layout->setContentsMargins(1, 0, 0, 0); // the violet edge line
    layout->addWidget(m_stack);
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

QRect ContentPanel::cardRect() const
{
    return rect().adjusted(kCardShadowGutter, kCardMargin, -kCardMargin, -kCardMargin);
}

void ContentPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_form != Form::Card)
        return;
    // Screens are clipped to the card's rounded corners.
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(cardRect().size())), kCardRadius, kCardRadius);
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
    p.fillRect(rect(), TallowickColors::withOpacity(
                           theme.isDark() ? QColor(0x1A, 0x18, 0x24) : QColor(Qt::white), 0.88));
    p.fillRect(QRect(0, 0, 1, height()), TallowickColors::withOpacity(TallowickColors::violet(), 0.55));
}

} // namespace tallowick
