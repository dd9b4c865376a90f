#pragma once

#include "stickies/stickywindowbridge.h"

namespace tallowick {

// Makes no window: a sticky it handles is shown only inside the main window,
// as a tile of the sticky board. The desktop build falls back to it when a
// sticky window cannot be created.
class InAppStickyBridge : public StickyWindowBridge
{
public:
    void openSticky(const Note &, double, double, double, double) override {}
    void closeSticky(const QString &) override {}
    void closeAll() override {}
};

} // namespace tallowick
