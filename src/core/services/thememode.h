#pragma once

namespace tallowick {

// How the windows are themed: fixed light or dark, or following the system.
enum class ThemeMode {
    Light,
    Dark,
    System,
};

} // namespace tallowick
