/*
 * Paints each sprint row as a rounded card of fixed height, reading the running and paused flags,
 * the name and the subtitle from the list model's custom roles. Paused wins over running when the
 * badge colour and glyph are chosen. Selection or hover lightens the card, and keyboard focus adds
 * a dashed inner outline. The name and subtitle are elided to fit between the badge and the
 * chevron.
 */
#include "sprints/sprintcarddelegate.h"

#include "shared/glyphs.h"
#include "sprints/sprintglyphs.h"
#include "sprints/sprintlistmodel.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QPainter>

namespace tallowick {

QSize SprintCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Rows stretch to the view's width; only the height is fixed.
    return QSize(option.rect.width(), kCardHeight);
}

void SprintCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const TallowickTheme &theme = TallowickTheme::current();
    // The insets leave 12 px on either side and 5 px above and below, so a 76 px row holds a 66 px
    // card.
    const QRect card = option.rect.adjusted(12, 5, -12, -5);
    const bool running = index.data(SprintListModel::RunningRole).toBool();
    const bool paused = index.data(SprintListModel::PausedRole).toBool();
    const QColor badgeColour = paused    ? TallowickColors::gold()
                               : running ? TallowickColors::done()
                                         : TallowickColors::violet();

    // save and restore keep the pen, brush, font and render hints from leaking into other rows
    // painted with the same painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool hot = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    QColor fill = theme.card;
    if (hot)
        fill = fill.lighter(theme.card.lightness() > 128 ? 97 : 125);
    const QColor edge = running ? TallowickColors::withOpacity(TallowickColors::violet(), 0.85)
                                : TallowickColors::withOpacity(theme.divider, 0.9);
    p->setPen(QPen(edge, running ? 2.0 : 1.0));
    p->setBrush(fill);
    // The half-pixel inset keeps the stroke inside the card rectangle.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(TallowickColors::violet(), 1.5, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(card).adjusted(3, 3, -3, -3), 13, 13);
    }

    const int badge = 44;
    // The 44 px badge is centred vertically, 16 px in from the card's left edge.
    const QRect badgeRect(card.left() + 16, card.center().y() - badge / 2, badge, badge);
    p->setPen(Qt::NoPen);
    p->setBrush(TallowickColors::withOpacity(badgeColour, 0.2));
    p->drawEllipse(badgeRect);
    p->setFont(TallowickTheme::iconFont(24));
    p->setPen(badgeColour);
    p->drawText(badgeRect, Qt::AlignCenter,
                glyphs::text(paused    ? sprintglyphs::kPause
                             : running ? sprintglyphs::kPlay
                                       : sprintglyphs::kTimer));

    const int left = badgeRect.right() + 16;
    const QRect chevron(card.right() - 40, card.top(), 28, card.height());
    // Text runs from 16 px past the badge to 8 px before the chevron: for a 400 px row the card
    // spans x 12–387, text starts at 87 and the chevron at 347, so the width is 252.
    const int width = chevron.left() - left - 8;
    QFont title = theme.font(TallowickTheme::TextStyle::TitleMedium);
    title.setBold(true);
    p->setFont(title);
    p->setPen(theme.text);
    p->drawText(QRect(left, card.top() + 14, width, 24), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(title).elidedText(index.data(SprintListModel::NameRole).toString(),
                                               Qt::ElideRight, width));
    const QFont small = theme.font(TallowickTheme::TextStyle::BodyMedium);
    p->setFont(small);
    p->setPen(theme.mutedText);
    p->drawText(QRect(left, card.top() + 40, width, 22), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(index.data(SprintListModel::SubtitleRole).toString(),
                                               Qt::ElideRight, width));
    p->setFont(TallowickTheme::iconFont(24));
    p->drawText(chevron, Qt::AlignCenter, glyphs::text(glyphs::kChevronRight));
    p->restore();
}

} // namespace tallowick
