/*
 * Paints the card itself instead of using a styled background: a rounded rectangle filled with the
 * theme's card colour and outlined in the given border colour, or in the divider colour when none
 * is set.
 */
#include "settings/settingscard.h"

#include "theme/tallowicktheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tallowick {

SettingsCard::SettingsCard(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(18, 16, 18, 16);
    m_body->setSpacing(10);
}

void SettingsCard::setBorderColor(const QColor &color)
{
    m_border = color;
    update();
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    const TallowickTheme &theme = TallowickTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor border = m_border.isValid() ? m_border : theme.divider;
    // A set border is drawn 1.5 pixels wide, the default hairline 1.0.
    p.setPen(QPen(border, m_border.isValid() ? 1.5 : 1.0));
    p.setBrush(theme.card);
    // The 0.75 inset keeps the antialiased stroke inside the widget so its edges are not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
}

} // namespace tallowick
