#pragma once

#include "models/note.h"

#include <QString>

namespace tallowick {

// Realises open stickies as windows. The controller decides which notes are
// open; a bridge only shows and hides them.
class StickyWindowBridge
{
public:
    virtual ~StickyWindowBridge() = default;
    virtual void openSticky(const Note &note, double x, double y, double width, double height) = 0;
    virtual void closeSticky(const QString &noteUuid) = 0;
    virtual void closeAll() = 0;
};

} // namespace tallowick
