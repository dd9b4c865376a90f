/*
 * Paints each sequence row from the model's roles and turns left-button releases on the minutes or
 * the trailing close glyph into signals that carry the row number. Painting and hit-testing use
 * the same row inset and the same trailingRect and durationRect, so the clickable areas match what
 * is drawn. Clicks for editing are ignored while the sprint runs, and the base class handles every
 * other event.
 */
#include "sprints/sprintitemdelegate.h"

#include "shared/glyphs.h"
#include "sprints/sprintglyphs.h"
#include "sprints/sprintsequencemodel.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tallowick {

namespace {

// Horizontal layout of a row in pixels: the side padding, the diameter of the number badge, the
// gap before the text, and the size of the square trailing glyph area.
constexpr int kPadX = 12;
constexpr int kBadge = 30;
constexpr int kGap = 12;
constexpr int kTrailing = 36;

QFont titleFont()
{
    QFont f = TallowickTheme::current().font(TallowickTheme::TextStyle::TitleMedium);
    f.setBold(true);
    return f;
}

QFont smallFont()
{
    return TallowickTheme::current().font(TallowickTheme::TextStyle::BodySmall);
}

// The title and the minutes start after the padding, badge and gap, which is 12 + 30 + 12 = 54
// pixels from the row's left edge.
int textLeft(const QRect &row)
{
    return row.left() + kPadX + kBadge + kGap;
}

} // namespace

SprintItemDelegate::SprintItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

QString SprintItemDelegate::minutesText(const QModelIndex &index)
{
    // durationRect measures this same text and paint draws it, so the hit area grows with it; for
    // example "25 min" becomes "25 min  ·  tap to edit" when the sprint is not running.
    QString text =
        QString::number(index.data(SprintSequenceModel::MinutesRole).toLongLong()) + QStringLiteral(" min");
    if (!index.data(SprintSequenceModel::RunningRole).toBool())
        text += QStringLiteral("  ·  tap to edit");
    return text;
}

QRect SprintItemDelegate::trailingRect(const QRect &row)
{
    // A 36-pixel square, 12 pixels in from the right and centred vertically; in the 56-pixel inset
    // row of a 60-pixel item, its top is 10 pixels down.
    return QRect(row.right() - kPadX - kTrailing, row.top() + (row.height() - kTrailing) / 2, kTrailing,
                 kTrailing);
}

QRect SprintItemDelegate::durationRect(const QRect &row, const QModelIndex &index) const
{
    const QFontMetrics fm(smallFont());
    // The box is eight pixels wider and six taller than the text and starts four pixels left of
    // the text column, so paint's four-pixel inset leaves equal padding on both sides.
    const int width = fm.horizontalAdvance(minutesText(index)) + 8;
    return QRect(textLeft(row) - 4, row.top() + 32, width, fm.height() + 6);
}

QSize SprintItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void SprintItemDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const TallowickTheme &theme = TallowickTheme::current();
    // The 4 by 2 pixel inset leaves gaps between rows; editorEvent uses the same inset so its hit
    // rectangles line up with the drawing.
    const QRect row = option.rect.adjusted(4, 2, -4, -2);
    const bool current = index.data(SprintSequenceModel::CurrentRole).toBool();
    const bool running = index.data(SprintSequenceModel::RunningRole).toBool();
    const bool paused = index.data(SprintSequenceModel::PausedRole).toBool();
    // A paused sprint tints the badge, the highlight and the run glyph gold instead of violet.
    const QColor accent = paused ? TallowickColors::gold() : TallowickColors::violet();

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (current || (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))) {
        // The current item is drawn strongest, then a selected row, then a hovered one; only the
        // current item gets an outline.
        const qreal alpha = current ? 0.16 : (option.state & QStyle::State_Selected) ? 0.12 : 0.06;
        p->setPen(current ? QPen(TallowickColors::withOpacity(accent, 0.6), 1) : Qt::NoPen);
        p->setBrush(TallowickColors::withOpacity(current ? accent : theme.text, alpha));
        p->drawRoundedRect(QRectF(row), 12, 12);
    }
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(TallowickColors::violet(), 1.5, Qt::DashLine));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 12, 12);
    }

    // The number in a soft circle.
    const QRect badge(row.left() + kPadX, row.top() + (row.height() - kBadge) / 2, kBadge, kBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(TallowickColors::withOpacity(accent, current ? 0.45 : 0.22));
    p->drawEllipse(badge);
    p->setPen(theme.text);
    QFont numberFont = smallFont();
    numberFont.setBold(true);
    p->setFont(numberFont);
    p->drawText(badge, Qt::AlignCenter, QString::number(index.data(SprintSequenceModel::NumberRole).toInt()));

    // The title stops 8 pixels before the trailing glyph area and is elided with an ellipsis to
    // fit that width.
    const int right = trailingRect(row).left() - 8;
    p->setFont(titleFont());
    p->setPen(theme.text);
    const QRect titleRect(textLeft(row), row.top() + 9, right - textLeft(row), 22);
    p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titleFont())
                    .elidedText(index.data(SprintSequenceModel::TitleRole).toString(), Qt::ElideRight,
                                titleRect.width()));
    p->setFont(smallFont());
    // The minutes are violet while they can be edited and muted while the sprint runs, which is
    // when clicks on them are ignored.
    p->setPen(running ? theme.mutedText : TallowickColors::violet());
    const QRect duration = durationRect(row, index);
    p->drawText(duration.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, minutesText(index));

    const QRect trailing = trailingRect(row);
    p->setFont(TallowickTheme::iconFont(22));
    // While running, only the current row shows a glyph (pause or play, chosen by the paused flag)
    // and the other rows leave the area blank; when not running, every row shows the close glyph.
    if (running) {
        if (current) {
            p->setPen(accent);
            p->drawText(trailing, Qt::AlignCenter,
                        glyphs::text(paused ? sprintglyphs::kPause : sprintglyphs::kPlay));
        }
    } else {
        p->setPen(theme.mutedText);
        p->drawText(trailing, Qt::AlignCenter, glyphs::text(sprintglyphs::kClose));
    }
    p->restore();
}

bool SprintItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Clicks are acted on at release and only while the sprint is not running, so a running
    // sequence cannot be trimmed or retimed from the list.
    if (event->type() == QEvent::MouseButtonRelease &&
        !index.data(SprintSequenceModel::RunningRole).toBool()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QRect row = option.rect.adjusted(4, 2, -4, -2);
            const QPoint pos = mouse->position().toPoint();
            if (trailingRect(row).contains(pos)) {
                // Returning true consumes the release so the base class does not also act on it;
                // the close area is tested before the minutes.
                Q_EMIT removeRequested(index.row());
                return true;
            }
            if (durationRect(row, index).contains(pos)) {
                Q_EMIT durationRequested(index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace tallowick
