#pragma once

#include <QString>

namespace tallowick {

// One row of a list to choose from: a Material Icons glyph, a title, an
// optional subtitle, and whether it may be chosen at all.
struct DialogChoice
{
    char16_t glyph = 0;
    QString title;
    QString subtitle;
    bool enabled = true;
};

} // namespace tallowick
