#pragma once

namespace tallowick {

class DebugCommandBus;

// The sticky commands of the programmer API: list the open stickies, open a
// note as a sticky, close one or all, through the same controller the
// screens use.
class StickyCommands
{
public:
    static void registerAll(DebugCommandBus &bus);
};

} // namespace tallowick
