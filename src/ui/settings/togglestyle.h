#pragma once

#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QString>

namespace tallowick {

// Check boxes of the settings pages: a rounded violet outline that fills
// when on, visible on both themes' cards.
inline QString settingsToggleStyle()
{
    const QColor violet = TallowickColors::violet();
    return QStringLiteral("QCheckBox { spacing: 10px; font-weight: 600; }"
                          "QCheckBox::indicator { width: 16px; height: 16px; border: 2px solid %1;"
                          " border-radius: 5px; background: transparent; }"
                          "QCheckBox::indicator:checked { background: %1; }"
                          "QCheckBox::indicator:hover { border-color: %2; }"
                          "QCheckBox:focus { color: %1; }")
        .arg(violet.name(), TallowickColors::gold().name());
}

} // namespace tallowick
