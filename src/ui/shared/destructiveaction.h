#pragma once

#include <QAction>
#include <QMenu>

namespace tallowick {

// Draws `action`, the one entry of `menu` that removes something, in the
// theme's danger colour. Menus offer no per-entry colour, so the style sheet
// colours the menu's default entry; a menu must not use its default action
// for anything else.
inline QAction *markDestructive(QMenu *menu, QAction *action)
{
    menu->setDefaultAction(action);
    return action;
}

} // namespace tallowick
