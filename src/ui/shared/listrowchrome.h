#pragma once

#include <QRect>

#include <functional>

class QListView;
class QMenu;
class QPainter;
class QStyleOptionViewItem;

namespace tallowick {

// What the painted list rows of the Presets and Routines tabs share: the
// hover and selection wash under a row, the divider and focus ring over it,
// the place of the trailing delete button, and the right-click menu.
class ListRowChrome
{
public:
    // Before the row's content.
    static void paintBackground(QPainter *painter, const QStyleOptionViewItem &option);
    // After the row's content.
    static void paintFrame(QPainter *painter, const QStyleOptionViewItem &option);
    // A 40 by 40 button at the row's right end, centred in its height.
    static QRect trailingButton(const QRect &row);
    // A right-click on a row makes it current and pops up the menu
    // `makeMenu` builds for it (a menu that deletes itself on close).
    static void offerRowMenu(QListView *list, std::function<QMenu *(int row)> makeMenu);
};

} // namespace tallowick
