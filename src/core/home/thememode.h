#pragma once

#include "services/thememode.h"

#include <QString>

namespace tallowick {

// The stored "theme_mode" text: "light" and "system" are the only values that
// leave the dark default, so a missing or unknown value still gives dark.
ThemeMode themeModeFromSetting(const QString &text);

} // namespace tallowick
