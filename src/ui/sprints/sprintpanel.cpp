/*
 * A plain card widget whose only state is the accent colour; it reads the current theme at each
 * paint, so a theme change shows on the next repaint.
 */
#include "sprints/sprintpanel.h"

#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QPainter>

namespace tallowick {

SprintPanel::SprintPanel(QWidget *parent)
    : QWidget(parent)
{
    // With no system background, only the rounded card is painted and the corners show the parent.
    setAttribute(Qt::WA_NoSystemBackground);
}

void SprintPanel::setAccent(const QColor &accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    update();
}

void SprintPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TallowickTheme &theme = TallowickTheme::current();
    const QColor edge = m_accent.isValid() ? TallowickColors::withOpacity(m_accent, 0.55)
                                           : TallowickColors::withOpacity(theme.divider, 0.9);
    p.setPen(QPen(edge, m_accent.isValid() ? 1.5 : 1.0));
    p.setBrush(theme.card);
    // The inset of 0.75 is half of the wider 1.5-pixel pen, so the stroke stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
}

} // namespace tallowick
