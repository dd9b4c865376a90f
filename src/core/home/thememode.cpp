/*
 * Maps the stored text to a theme mode; matching is exact and case-sensitive, so "Light" gives
 * dark.
 */
#include "home/thememode.h"

namespace tallowick {

ThemeMode themeModeFromSetting(const QString &text)
{
    if (text == QLatin1String("light"))
        return ThemeMode::Light;
    if (text == QLatin1String("system"))
        return ThemeMode::System;
    return ThemeMode::Dark;
}

} // namespace tallowick
