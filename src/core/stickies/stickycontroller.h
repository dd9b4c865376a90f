#pragma once

#include "models/locationpreset.h"
#include "models/note.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace tallowick {

class ServiceRegistry;
class StickyWindowBridge;

// Knows which notes are open as stickies, in the order they were opened,
// and hands the windowing to its bridge. The list lives for the run only.
// Every change of the list emits changed(), before the bridge is called.
//
// A sticky window that goes away by itself (its own controls) leaves the
// list too, so the board and "Open as Sticky" see it closed.
class StickyController : public QObject
{
    Q_OBJECT

public:
    static constexpr double kDefaultX = 80.0;
    static constexpr double kDefaultY = 80.0;
    static constexpr double kDefaultWidth = 320.0;
    static constexpr double kDefaultHeight = 380.0;

    // The registry (optional in tests that only open and close) gives the
    // note repository and the vault for openPinned() and handleRoutineFire().
    explicit StickyController(std::unique_ptr<StickyWindowBridge> bridge, ServiceRegistry *registry = nullptr,
                              QObject *parent = nullptr);
    ~StickyController() override;

    // Does nothing when the note is open already (the sticky is neither
    // moved nor raised). The note is listed before its window is asked for.
    void open(const NotePtr &note, double x = kDefaultX, double y = kDefaultY, double width = kDefaultWidth,
              double height = kDefaultHeight);
    void openAtPreset(const NotePtr &note, const LocationPreset &preset);
    void openPinned();
    // The routine engine's fire action: the note at the preset, or at the
    // default place when the preset is missing; nothing for a missing note.
    void handleRoutineFire(const QString &noteUuid, const std::optional<QString> &locationPresetId);
    void close(const QString &noteUuid);
    void closeAll();
    bool isOpen(const QString &noteUuid) const;
    QList<NotePtr> openStickies() const { return m_open; }

Q_SIGNALS:
    void changed();

private:
    void windowGone(const QString &noteUuid);

    std::unique_ptr<StickyWindowBridge> m_bridge;
    ServiceRegistry *m_registry;
    QList<NotePtr> m_open;
};

} // namespace tallowick
