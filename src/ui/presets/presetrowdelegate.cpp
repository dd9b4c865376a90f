/*
 * Paints each preset row at a fixed 64-pixel height and turns clicks and tooltip requests on its
 * two trailing buttons into signals. The button rectangles come from static helpers, so paint(),
 * editorEvent() and helpEvent() agree on where the delete and re-measure buttons sit. hitAt()
 * checks delete first, then re-measure, then the row itself. The name and detail text are read
 * from PresetListModel's NameRole and DetailRole.
 */
#include "presets/presetrowdelegate.h"

#include "presets/presetlistmodel.h"
#include "shared/listrowchrome.h"
#include "theme/tallowicktheme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace tallowick {

namespace {

constexpr char16_t kPipGlyph = 0xe8aa;
constexpr char16_t kRulerGlyph = 0xe41c;
constexpr char16_t kDeleteGlyph = 0xe872;

} // namespace

QSize PresetRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

QRect PresetRowDelegate::deleteRect(const QRect &row)
{
    return ListRowChrome::trailingButton(row);
}

QRect PresetRowDelegate::remeasureRect(const QRect &row)
{
    // The re-measure button is the delete button's rectangle shifted 44 pixels left, so both
    // buttons keep the same size and follow the row's width.
    return deleteRect(row).translated(-44, 0);
}

PresetRowDelegate::Hit PresetRowDelegate::hitAt(const QRect &row, const QPoint &pos)
{
    if (deleteRect(row).contains(pos))
        return Hit::Delete;
    if (remeasureRect(row).contains(pos))
        return Hit::Remeasure;
    // editorEvent returns false for both Hit::Row and Hit::None, so the view's own click handling
    // goes on.
    return row.contains(pos) ? Hit::Row : Hit::None;
}

void PresetRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &pal = option.palette;
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    ListRowChrome::paintBackground(p, option);
    p->setFont(TallowickTheme::iconFont(24));
    p->setPen(pal.color(QPalette::Link));
    p->drawText(QRect(r.left() + 16, r.top(), 32, r.height()), Qt::AlignCenter, QString(QChar(kPipGlyph)));
    const int textLeft = r.left() + 64;
    // Text stops 8 pixels before the re-measure button, so a long name is elided instead of
    // running under the icons.
    const int textRight = remeasureRect(r).left() - 8;
    QFont name = option.font;
    name.setWeight(QFont::DemiBold);
    p->setFont(name);
    p->setPen(pal.color(QPalette::Text));
    const QFontMetrics nm(name);
    p->drawText(QRect(textLeft, r.top() + 10, textRight - textLeft, nm.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                nm.elidedText(index.data(PresetListModel::NameRole).toString(), Qt::ElideRight,
                              textRight - textLeft));
    QFont small = option.font;
    // The detail line uses 90% of the item font and sits 4 pixels below the name line: top + 10 +
    // name height + 4.
    small.setPointSizeF(option.font.pointSizeF() * 0.9);
    p->setFont(small);
    p->setPen(pal.color(QPalette::PlaceholderText));
    p->drawText(
        QRect(textLeft, r.top() + 14 + nm.height(), textRight - textLeft, QFontMetrics(small).height()),
        Qt::AlignLeft | Qt::AlignVCenter, index.data(PresetListModel::DetailRole).toString());
    p->setFont(TallowickTheme::iconFont(20));
    p->setPen(pal.color(QPalette::Text));
    p->drawText(remeasureRect(r), Qt::AlignCenter, QString(QChar(kRulerGlyph)));
    p->drawText(deleteRect(r), Qt::AlignCenter, QString(QChar(kDeleteGlyph)));
    ListRowChrome::paintFrame(p, option);
    p->restore();
}

bool PresetRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Only the release position is tested, so a click counts wherever the press began.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    switch (hitAt(option.rect, mouse->position().toPoint())) {
    case Hit::Remeasure:
        Q_EMIT remeasureRequested(index);
        return true;
    case Hit::Delete:
        Q_EMIT deleteRequested(index);
        return true;
    default:
        return false;
    }
}

bool PresetRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Tooltips show only over the two buttons. Elsewhere the base class handles the event, and
    // PresetListModel gives no tooltip role.
    const Hit hit = hitAt(option.rect, event->pos());
    if (hit == Hit::Remeasure || hit == Hit::Delete) {
        QToolTip::showText(event->globalPos(),
                           hit == Hit::Remeasure ? QStringLiteral("Re-measure") : QStringLiteral("Delete"),
                           view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tallowick
