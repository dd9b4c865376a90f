#pragma once

namespace tallowick {

class DebugCommandBus;

// The program's own commands: tabs, notes, moving packages, sprints, sync and
// the two workflows. Each reads the services it needs from the bus's registry
// at call time, so commands act on the same objects the screens use.
class DebugCommands
{
public:
    static void registerAll(DebugCommandBus &bus);
};

} // namespace tallowick
