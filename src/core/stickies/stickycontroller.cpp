#include "stickies/stickycontroller.h"

#include "stickies/stickywindowbridge.h"

namespace tallowick {

StickyController::StickyController(std::unique_ptr<StickyWindowBridge> bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(std::move(bridge))
{}

StickyController::~StickyController() = default;

bool StickyController::isOpen(const QString &noteUuid) const
{
    for (const NotePtr &note : m_open) {
        if (note->uuid == noteUuid)
            return true;
    }
    return false;
}

void StickyController::open(const NotePtr &note, double x, double y, double width, double height)
{
    if (!note || isOpen(note->uuid))
        return;
    m_open.append(note);
    Q_EMIT changed();
    m_bridge->openSticky(*note, x, y, width, height);
}

void StickyController::close(const QString &noteUuid)
{
    m_open.removeIf([&](const NotePtr &note) { return note->uuid == noteUuid; });
    Q_EMIT changed();
    m_bridge->closeSticky(noteUuid);
}

void StickyController::closeAll()
{
    m_open.clear();
    Q_EMIT changed();
    m_bridge->closeAll();
}

} // namespace tallowick
