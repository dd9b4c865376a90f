#pragma once

#include "models/note.h"

#include <QList>
#include <QObject>

#include <memory>

namespace tallowick {

class StickyWindowBridge;

// Knows which notes are open as stickies, in the order they were opened,
// and hands the windowing to its bridge. The list lives for the run only.
// Every change of the list emits changed().
class StickyController : public QObject
{
    Q_OBJECT

public:
    static constexpr double kDefaultX = 80.0;
    static constexpr double kDefaultY = 80.0;
    static constexpr double kDefaultWidth = 320.0;
    static constexpr double kDefaultHeight = 380.0;

    explicit StickyController(std::unique_ptr<StickyWindowBridge> bridge, QObject *parent = nullptr);
    ~StickyController() override;

    // Does nothing when the note is open already (the sticky is neither
    // moved nor raised). The note is listed before its window is asked for.
    void open(const NotePtr &note, double x = kDefaultX, double y = kDefaultY, double width = kDefaultWidth,
              double height = kDefaultHeight);
    void close(const QString &noteUuid);
    void closeAll();
    bool isOpen(const QString &noteUuid) const;
    QList<NotePtr> openStickies() const { return m_open; }

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<StickyWindowBridge> m_bridge;
    QList<NotePtr> m_open;
};

} // namespace tallowick
