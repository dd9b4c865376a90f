/*
 * Paints each routine row at a fixed height with a schedule icon, the bold name, a subtitle of up
 * to two lines, an on/off switch and a delete button, and turns clicks and the Space key into
 * toggle and delete signals. switchRect is placed relative to deleteRect, and hitAt, paint and
 * editorEvent all use the same rectangles, so what is drawn and what takes clicks stay aligned.
 * The enabled state comes from EnabledRole and colours both the icon and the switch track.
 */
#include "routines/routinerowdelegate.h"

#include "routines/routinelistmodel.h"
#include "shared/listrowchrome.h"
#include "theme/tallowicktheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace tallowick {

namespace {

constexpr char16_t kScheduleGlyph = 0xe8b5;
constexpr char16_t kDeleteGlyph = 0xe872;
const QColor kViolet(0x8B, 0x7C, 0xF6);

// Up to two lines of `text` in `rect`, the last one cut with an ellipsis.
void drawTwoLines(QPainter *p, const QRect &rect, const QString &text)
{
    const QFontMetrics fm(p->font());
    QTextLayout layout(text, p->font());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(rect.width());
    const int firstEnd = first.textStart() + first.textLength();
    layout.endLayout();
    // firstEnd is the index just past the text that fits on the first line. When it reaches the
    // text's length, one call draws everything; otherwise the rest goes to a second line, elided
    // on the right.
    if (firstEnd >= text.size()) {
        p->drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
        return;
    }
    p->drawText(QRect(rect.left(), rect.top(), rect.width(), fm.height()), Qt::AlignLeft,
                text.left(firstEnd));
    p->drawText(QRect(rect.left(), rect.top() + fm.height(), rect.width(), fm.height()), Qt::AlignLeft,
                fm.elidedText(text.mid(firstEnd), Qt::ElideRight, rect.width()));
}

} // namespace

QSize RoutineRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

QRect RoutineRowDelegate::deleteRect(const QRect &row)
{
    return ListRowChrome::trailingButton(row);
}

QRect RoutineRowDelegate::switchRect(const QRect &row)
{
    const QRect d = deleteRect(row);
    // The switch is 44×24 and centred vertically. Its left edge is 56 pixels before the delete
    // button's left edge, which leaves a 12-pixel gap.
    return QRect(d.left() - 56, row.top() + (row.height() - 24) / 2, 44, 24);
}

RoutineRowDelegate::Hit RoutineRowDelegate::hitAt(const QRect &row, const QPoint &pos)
{
    if (deleteRect(row).contains(pos))
        return Hit::Delete;
    // The switch's hit area is padded 4 pixels on each side and 8 above and below, so a 44×24
    // track takes clicks over 52×40.
    if (switchRect(row).adjusted(-4, -8, 4, 8).contains(pos))
        return Hit::Switch;
    return row.contains(pos) ? Hit::Row : Hit::None;
}

void RoutineRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const QPalette &pal = option.palette;
    const QRect r = option.rect;
    const bool on = index.data(RoutineListModel::EnabledRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    ListRowChrome::paintBackground(p, option);
    p->setFont(TallowickTheme::iconFont(24));
    p->setPen(on ? kViolet : pal.color(QPalette::PlaceholderText));
    p->drawText(QRect(r.left() + 16, r.top(), 32, r.height()), Qt::AlignCenter,
                QString(QChar(kScheduleGlyph)));
    const int left = r.left() + 64;
    // The name and the subtitle end 12 pixels before the switch.
    const int right = switchRect(r).left() - 12;
    QFont bold = option.font;
    bold.setWeight(QFont::Bold);
    p->setFont(bold);
    p->setPen(pal.color(QPalette::Text));
    const QFontMetrics bm(bold);
    p->drawText(
        QRect(left, r.top() + 10, right - left, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        bm.elidedText(index.data(RoutineListModel::NameRole).toString(), Qt::ElideRight, right - left));
    QFont small = option.font;
    small.setPointSizeF(option.font.pointSizeF() * 0.9);
    p->setFont(small);
    p->setPen(pal.color(QPalette::PlaceholderText));
    // The subtitle box is two small-font lines tall, and drawTwoLines fills it.
    drawTwoLines(p, QRect(left, r.top() + 14 + bm.height(), right - left, 2 * QFontMetrics(small).height()),
                 index.data(RoutineListModel::SubtitleRole).toString());

    const QRectF track = switchRect(r);
    p->setPen(Qt::NoPen);
    QColor off = pal.color(QPalette::Mid);
    p->setBrush(on ? kViolet : off);
    // A radius of half the height gives the track round ends.
    p->drawRoundedRect(track, track.height() / 2, track.height() / 2);
    p->setBrush(Qt::white);
    const double knob = track.height() - 6;
    // The knob is 18 pixels on a 24-pixel track, inset 3 pixels: at the right end when on and at
    // the left end when off.
    p->drawEllipse(QRectF(on ? track.right() - knob - 3 : track.left() + 3, track.top() + 3, knob, knob));

    p->setFont(TallowickTheme::iconFont(20));
    p->setPen(pal.color(QPalette::Text));
    p->drawText(deleteRect(r), Qt::AlignCenter, QString(QChar(kDeleteGlyph)));
    ListRowChrome::paintFrame(p, option);
    p->restore();
}

bool RoutineRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Only Space is handled; other keys return false, so the view keeps its own handling.
    if (event->type() == QEvent::KeyPress) {
        // Space switches the focused routine.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            Q_EMIT toggleRequested(index);
            return true;
        }
        return false;
    }
    // Mouse actions fire on release and are matched on the release position only.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    switch (hitAt(option.rect, mouse->position().toPoint())) {
    case Hit::Switch:
        Q_EMIT toggleRequested(index);
        return true;
    case Hit::Delete:
        Q_EMIT deleteRequested(index);
        return true;
    default:
        return false;
    }
}

} // namespace tallowick
