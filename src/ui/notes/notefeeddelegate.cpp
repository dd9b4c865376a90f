/*
 * Paints each row of the notes feed and turns clicks and tooltips on a row into signals. paint
 * draws the row background, the colour square, the time and elided title, up to kMaxBodyLines body
 * lines and the action glyphs. sizeHint builds its height from the same constants and the same
 * bodyLines result, so the laid-out height matches what is painted. pinRect and stickyRect place
 * the two actions, and paint, hitAt, editorEvent and helpEvent all use them, so the clickable
 * areas line up with the drawn icons. Time labels are measured against now(), which uses the
 * injected clock when one is set.
 */
#include "notes/notefeeddelegate.h"

#include "notes/notesfeedmodel.h"
#include "notes/timelabel.h"
#include "shared/glyphs.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace tallowick {

namespace {

// Pixel metrics shared by paint, sizeHint and the action rects; changing one moves the drawing and
// the row height together.
constexpr int kPadX = 16;
constexpr int kPadTop = 12;
constexpr int kPadBottom = 6;
constexpr int kSquare = 40;
constexpr int kGap = 12;
constexpr int kTitleHeight = 22;
constexpr int kBodyLineHeight = 19;
constexpr int kActionWidth = 36;
constexpr int kActionHeight = 32;

QFont titleFont()
{
    QFont f = TallowickTheme::current().font(TallowickTheme::TextStyle::TitleMedium);
    f.setBold(true);
    return f;
}

QFont bodyFont()
{
    return TallowickTheme::current().font(TallowickTheme::TextStyle::BodyMedium);
}

QFont smallFont()
{
    return TallowickTheme::current().font(TallowickTheme::TextStyle::BodySmall);
}

// The text column starts right of the colour square and its gap; for a row at x = 0 that is 16 +
// 40 + 12 = 68.
int textLeft(const QRect &row)
{
    return row.left() + kPadX + kSquare + kGap;
}

} // namespace

NoteFeedDelegate::NoteFeedDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

QDateTime NoteFeedDelegate::now() const
{
    // An empty std::function counts as unset, so the system clock is used.
    return m_now ? m_now() : QDateTime::currentDateTime();
}

// Splits the body at '\n' but stops after kMaxBodyLines + 1 pieces, which is enough to know more
// text follows without splitting the whole body. Blank lines inside the body are kept as empty
// lines. Example: "a\nb\nc\nd\ne" collects a, b, c, d; the list is then cut to three and gives a,
// b, "c…".
QStringList NoteFeedDelegate::bodyLines(const QModelIndex &index)
{
    const QString body = index.data(NotesFeedModel::BodyRole).toString();
    if (body.isEmpty())
        return {};
    QStringList lines;
    qsizetype from = 0;
    // Using `<=` lets the text after the last '\n' become the final line, even when that text is
    // empty.
    while (lines.size() < kMaxBodyLines + 1 && from <= body.size()) {
        qsizetype end = body.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = body.size();
        lines.append(body.mid(from, end - from));
        from = end + 1;
    }
    if (lines.size() > kMaxBodyLines) {
        // More text follows the last shown line: it ends in an ellipsis.
        lines.resize(kMaxBodyLines);
        lines.last().append(QChar(0x2026));
    }
    return lines;
}

QSize NoteFeedDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Heights traced: with no body, 12 + 22 + 4 + 32 + 6 = 76; with three lines, 12 + 22 + 4 +
    // 3·19 + 4 + 32 + 6 = 137. The extra 4 above the body is counted only when there are lines,
    // matching paint.
    const int lines = int(bodyLines(index).size());
    const int height =
        kPadTop + kTitleHeight + (lines ? 4 + lines * kBodyLineHeight : 0) + 4 + kActionHeight + kPadBottom;
    // Before the view has given the row a width, 400 is used so the hint is never zero-wide.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 400, height);
}

QRect NoteFeedDelegate::pinRect(const QRect &row, const QModelIndex &) const
{
    // The action band is bottom-aligned, and its last pixel row sits kPadBottom above the row's
    // last pixel. It starts 8 px left of the text column.
    return QRect(textLeft(row) - 8, row.bottom() - kPadBottom - kActionHeight + 1, kActionWidth,
                 kActionHeight);
}

QRect NoteFeedDelegate::stickyRect(const QRect &row, const QModelIndex &index) const
{
    // The sticky action sits one action width plus a 4 px gap to the right of the pin.
    return pinRect(row, index).translated(kActionWidth + 4, 0);
}

NoteFeedDelegate::Hit NoteFeedDelegate::hitAt(const QRect &row, const QModelIndex &index,
                                              const QPoint &pos) const
{
    // The checks run in order, so a point on an action is never reported as Row. The chevron has
    // no area of its own and counts as Row.
    if (!row.contains(pos))
        return Hit::None;
    if (pinRect(row, index).contains(pos))
        return Hit::Pin;
    if (stickyRect(row, index).contains(pos))
        return Hit::Sticky;
    return Hit::Row;
}

void NoteFeedDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TallowickTheme &theme = TallowickTheme::current();
    const QRect row = option.rect;
    const QColor muted = theme.isDark() ? TallowickColors::muted() : TallowickColors::mutedLight();
    // save and restore keep this row's font, pen and render hints from leaking into the next row
    // painted with the same painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // Selection wins over hover; a selected row under the mouse gets only the stronger tint.
    if (option.state & QStyle::State_Selected)
        p->fillRect(row, TallowickColors::withOpacity(TallowickColors::violet(), 0.18));
    else if (option.state & QStyle::State_MouseOver)
        p->fillRect(row, TallowickColors::withOpacity(TallowickColors::violet(), 0.07));
    // One-pixel divider under every row.
    p->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), theme.divider);

    const bool pinned = index.data(NotesFeedModel::PinnedRole).toBool();
    const QRect square(row.left() + kPadX, row.top() + kPadTop, kSquare, kSquare);
    QPainterPath path;
    path.addRoundedRect(square, 10, 10);
    p->fillPath(path, TallowickColors::parseSticky(index.data(NotesFeedModel::ColorRole).toString()));
    p->setFont(TallowickTheme::iconFont(20));
    p->setPen(TallowickColors::withOpacity(TallowickColors::ink(), 0.75));
    // The square shows a push-pin for pinned notes and a sticky-note glyph otherwise.
    p->drawText(square, Qt::AlignCenter, glyphs::text(pinned ? glyphs::kPushPin : glyphs::kStickyNote));

    const int left = textLeft(row);
    const int right = row.right() - kPadX;
    // The time is measured first, in the small font, because the title is narrowed by the time's
    // width plus a 12 px gap.
    const QString time = TimeLabel::text(index.data(NotesFeedModel::ModifiedRole).toDateTime(), now());
    p->setFont(smallFont());
    const int timeWidth = p->fontMetrics().horizontalAdvance(time);
    const QRect titleRect(left, row.top() + kPadTop, right - left - timeWidth - 12, kTitleHeight);
    p->setPen(muted);
    p->drawText(QRect(right - timeWidth, titleRect.top(), timeWidth, kTitleHeight),
                Qt::AlignRight | Qt::AlignVCenter, time);
    p->setFont(titleFont());
    p->setPen(theme.text);
    p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(index.data(NotesFeedModel::TitleRole).toString(), Qt::ElideRight,
                                            titleRect.width()));

    const QStringList lines = bodyLines(index);
    p->setFont(bodyFont());
    p->setPen(TallowickColors::withOpacity(theme.text, 0.82));
    // The body starts 4 px below the title, the same 4 px that sizeHint adds.
    int y = titleRect.bottom() + 1 + 4;
    for (const QString &line : lines) {
        const QRect lineRect(left, y, right - left, kBodyLineHeight);
        p->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(line, Qt::ElideRight, lineRect.width()));
        y += kBodyLineHeight;
    }

    p->setFont(TallowickTheme::iconFont(18));
    // Only the pin glyph changes colour with the pinned state; the sticky and chevron glyphs stay
    // muted.
    p->setPen(pinned ? theme.pinnedAccent : muted);
    p->drawText(pinRect(row, index), Qt::AlignCenter, glyphs::text(glyphs::kPushPin));
    p->setPen(muted);
    p->drawText(stickyRect(row, index), Qt::AlignCenter, glyphs::text(glyphs::kStickyNote));
    // The chevron is drawn 24 px wide against the right padding, in the same band as the actions.
    const QRect chevron(right - 24, pinRect(row, index).top(), 24, kActionHeight);
    p->drawText(chevron, Qt::AlignCenter, glyphs::text(glyphs::kChevronRight));

    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(TallowickColors::withOpacity(TallowickColors::violet(), 0.8), 1));
        p->setBrush(Qt::NoBrush);
        p->drawRect(row.adjusted(1, 1, -2, -2));
    }
    p->restore();
}

bool NoteFeedDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only a left-button release acts. Presses and other buttons go to the base class, so
    // selection still follows the mouse.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        switch (hitAt(option.rect, index, mouse->position().toPoint())) {
        case Hit::Pin:
            // Returning true consumes the release, so an action click does not also open the note.
            Q_EMIT pinRequested(index);
            return true;
        case Hit::Sticky:
            Q_EMIT stickyRequested(index);
            return true;
        case Hit::Row:
            Q_EMIT openRequested(index);
            return true;
        case Hit::None:
            break;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool NoteFeedDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        // The Pin tooltip follows the note's current state and reads Unpin for a pinned note.
        const Hit hit = hitAt(option.rect, index, event->pos());
        if (hit == Hit::Pin || hit == Hit::Sticky) {
            const QString tip = hit == Hit::Sticky ? QStringLiteral("Open as Sticky")
                                : index.data(NotesFeedModel::PinnedRole).toBool() ? QStringLiteral("Unpin")
                                                                                  : QStringLiteral("Pin");
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
        // Anywhere else on the row, any shown tooltip is hidden and the event is consumed.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tallowick
