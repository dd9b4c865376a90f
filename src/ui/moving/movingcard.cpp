/*
 * Paints a rounded card in the theme's card colour, stroked with the divider at 1 px or, once
 * setEdge has given a valid colour, with that colour at 2 px.
 */
#include "moving/movingcard.h"

#include "theme/tallowicktheme.h"

#include <QPainter>
#include <QPainterPath>

namespace tallowick {

MovingCard::MovingCard(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void MovingCard::setEdge(const QColor &edge)
{
    m_edge = edge;
    update();
}

void MovingCard::paintEvent(QPaintEvent *)
{
    const TallowickTheme &theme = TallowickTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the stroke inside the widget's bounds.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, theme.card);
    p.setPen(QPen(m_edge.isValid() ? m_edge : theme.divider, m_edge.isValid() ? 2 : 1));
    p.drawPath(path);
}

} // namespace tallowick
