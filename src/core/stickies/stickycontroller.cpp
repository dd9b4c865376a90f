/*
 * Keeps the run's list of notes shown as stickies and drives an owned window bridge from it.
 * open() and close() edit the list, emit changed(), then call the bridge, while the bridge's
 * window-gone callback only prunes the list and never calls back into the bridge. Pinned notes and
 * routine fires look notes up through the registry's note repository, then go through open().
 */
#include "stickies/stickycontroller.h"

#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "stickies/stickywindowbridge.h"

namespace tallowick {

StickyController::StickyController(std::unique_ptr<StickyWindowBridge> bridge, ServiceRegistry *registry,
                                   QObject *parent)
    : QObject(parent)
    , m_bridge(std::move(bridge))
    , m_registry(registry)
{
    // The lambda captures this, so the destructor clears it. The bridge is a member and outlives
    // the destructor body, so without the clearing a report made while it is torn down would reach
    // a half-destroyed controller.
    m_bridge->setWindowGoneHandler([this](const QString &uuid) { windowGone(uuid); });
}

StickyController::~StickyController()
{
    m_bridge->setWindowGoneHandler({});
}

bool StickyController::isOpen(const QString &noteUuid) const
{
    // Matches by uuid, not by pointer, so two NotePtr objects for the same note count as one open
    // sticky.
    for (const NotePtr &note : m_open) {
        if (note->uuid == noteUuid)
            return true;
    }
    return false;
}

void StickyController::open(const NotePtr &note, double x, double y, double width, double height)
{
    // A null note is ignored as well as an already listed one.
    if (!note || isOpen(note->uuid))
        return;
    m_open.append(note);
    Q_EMIT changed();
    m_bridge->openSticky(*note, x, y, width, height);
}

void StickyController::openAtPreset(const NotePtr &note, const LocationPreset &preset)
{
    open(note, preset.x, preset.y, preset.width, preset.height);
}

void StickyController::openPinned()
{
    if (!m_registry)
        return;
    // Each pinned note goes through open(), so already open ones are skipped and the rest all take
    // the default geometry.
    const QList<NotePtr> pinned = m_registry->read(noteRepositoryProvider).getPinned();
    for (const NotePtr &note : pinned)
        open(note);
}

void StickyController::handleRoutineFire(const QString &noteUuid,
                                         const std::optional<QString> &locationPresetId)
{
    if (!m_registry)
        return;
    const NotePtr note = m_registry->read(noteRepositoryProvider).getByUuid(noteUuid);
    if (!note)
        return;
    // A preset id that names no stored preset falls through to open() at the default place, the
    // same as no id at all.
    if (locationPresetId) {
        if (const LocationPresetPtr preset = m_registry->database().locationPresetByUuid(*locationPresetId)) {
            openAtPreset(note, *preset);
            return;
        }
    }
    open(note);
}

void StickyController::close(const QString &noteUuid)
{
    // Removes every entry with this uuid; changed() is emitted and the bridge is told even when
    // nothing matched.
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

void StickyController::windowGone(const QString &noteUuid)
{
    // removeIf returns how many entries went. A report for a sticky already taken off by close()
    // removes nothing and emits nothing, and the bridge is not called because its window is
    // already gone.
    if (m_open.removeIf([&](const NotePtr &note) { return note->uuid == noteUuid; }) > 0)
        Q_EMIT changed();
}

} // namespace tallowick
