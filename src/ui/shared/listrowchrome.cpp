/*
 * Supplies static painting and geometry helpers for list item delegates, plus the right-click
 * wiring for a list view. A delegate calls paintBackground before drawing a row's content and
 * paintFrame after it. trailingButton gives the rectangle that both the painting and the hit
 * testing use.
 */
#include "shared/listrowchrome.h"

#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>

namespace tallowick {

void ListRowChrome::paintBackground(QPainter *p, const QStyleOptionViewItem &option)
{
    if (!(option.state & (QStyle::State_Selected | QStyle::State_MouseOver)))
        return;
    QColor wash = option.palette.color(QPalette::Highlight);
    // A selected row gets a stronger wash than a hovered one, and a row that is both uses the
    // selected alpha.
    wash.setAlpha(option.state & QStyle::State_Selected ? 60 : 28);
    p->fillRect(option.rect, wash);
}

void ListRowChrome::paintFrame(QPainter *p, const QStyleOptionViewItem &option)
{
    const QRect &r = option.rect;
    QColor divider = option.palette.color(QPalette::Mid);
    divider.setAlpha(90);
    p->setPen(divider);
    // The divider is inset 16 pixels at each end, on the row's last pixel line.
    p->drawLine(r.left() + 16, r.bottom(), r.right() - 16, r.bottom());
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(option.palette.color(QPalette::Highlight), 1.5));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 6, 6);
    }
}

QRect ListRowChrome::trailingButton(const QRect &row)
{
    // For example, a row with top 0 and height 56 gives a button at y 8. The button's right edge
    // is row.right() − 9.
    return QRect(row.right() - 48, row.top() + (row.height() - 40) / 2, 40, 40);
}

void ListRowChrome::offerRowMenu(QListView *list, std::function<QMenu *(int row)> makeMenu)
{
    // Makes the view emit customContextMenuRequested with a position in viewport coordinates.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QListView::customContextMenuRequested, list,
                     [list, makeMenu = std::move(makeMenu)](const QPoint &pos) {
                         const QModelIndex index = list->indexAt(pos);
                         // Right-clicks on empty space below the rows open no menu.
                         if (!index.isValid())
                             return;
                         // The clicked row becomes current before the menu is built, and the menu
                         // is popped up at once, so makeMenu must not return null.
                         list->setCurrentIndex(index);
                         makeMenu(index.row())->popup(list->viewport()->mapToGlobal(pos));
                     });
}

} // namespace tallowick
