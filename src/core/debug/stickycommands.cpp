/*
 * Registers four programmer-API sticky commands on a command bus: list, open, close one and close
 * all. Each command fetches the sticky controller from the bus's service registry when it runs,
 * not when it is registered. Each successful command answers with the current open list, so a
 * caller sees the effect of its change in the same reply.
 */
#include "debug/stickycommands.h"

#include "database/noterepository.h"
#include "debug/debugcommandbus.h"
#include "registry/serviceregistry.h"
#include "registry/stickyproviders.h"
#include "registry/storeproviders.h"
#include "stickies/stickycontroller.h"
#include "util/json.h"

#include <stdexcept>

namespace tallowick {

namespace {

using Args = DebugCommandBus::Args;

ServiceRegistry &registryOf(DebugCommandBus &bus)
{
    // Raised while a command runs, because every controller or repository lookup passes through
    // here at call time.
    if (!bus.registry())
        throw std::runtime_error("the command bus has no service registry");
    return *bus.registry();
}

boost::json::object openList(StickyController &stickies)
{
    boost::json::array open;
    for (const NotePtr &n : stickies.openStickies())
        open.push_back(boost::json::object{{"uuid", json::fromQString(n->uuid)},
                                           {"title", json::fromQString(n->title)}});
    // The answer has the shape {count, open}, where count is the array length; two open stickies
    // give count 2.
    return {{"count", open.size()}, {"open", std::move(open)}};
}

} // namespace

void StickyCommands::registerAll(DebugCommandBus &bus)
{
    // Captures the bus by reference, so the bus must outlive its registered commands; the
    // controller is read anew on each call.
    auto stickies = [&bus]() -> StickyController & { return registryOf(bus).read(stickyControllerProvider); };

    bus.registerCommand(QStringLiteral("stickies.list"),
                        [stickies](const Args &) { return DebugCommandBus::ready(openList(stickies())); });

    bus.registerCommand(QStringLiteral("stickies.open"), [&bus, stickies](const Args &args) {
        // Either "uuid" or "note" is accepted as the argument name.
        const QString uuid = DebugCommandBus::textArg(args, {"uuid", "note"});
        if (uuid.isEmpty())
            return DebugCommandBus::errorAnswer(QStringLiteral("uuid required"));
        const NotePtr note = registryOf(bus).read(noteRepositoryProvider).getByUuid(uuid);
        // A tombstoned note counts as not found, so a deleted note cannot be opened as a sticky.
        if (!note || note->tombstone)
            return DebugCommandBus::errorAnswer(QStringLiteral("not_found"));
        stickies().open(note);
        return DebugCommandBus::ready(openList(stickies()));
    });

    bus.registerCommand(QStringLiteral("stickies.close"), [stickies](const Args &args) {
        const QString uuid = DebugCommandBus::textArg(args, {"uuid", "note"});
        if (uuid.isEmpty())
            return DebugCommandBus::errorAnswer(QStringLiteral("uuid required"));
        // The uuid is not looked up first; the answer is simply the open list after the close.
        stickies().close(uuid);
        return DebugCommandBus::ready(openList(stickies()));
    });

    bus.registerCommand(QStringLiteral("stickies.close_all"), [stickies](const Args &) {
        stickies().closeAll();
        return DebugCommandBus::ready(openList(stickies()));
    });
}

} // namespace tallowick
