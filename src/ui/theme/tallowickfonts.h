#pragma once

#include <QStringList>

namespace tallowick {

// Registers the program's typefaces with Qt: Inter and Material Icons from
// the system's font packages, Cormorant Garamond from the program's own
// assets. A font that cannot be found is skipped without a word; text then
// falls back to what the system has. Safe to call more than once.
struct TallowickFonts
{
    // Returns the families that are available after loading.
    static QStringList loadAll();
};

} // namespace tallowick
