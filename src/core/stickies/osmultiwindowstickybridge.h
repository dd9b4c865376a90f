#pragma once

#include "stickies/inappstickybridge.h"
#include "stickies/stickywindowbridge.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace tallowick {

class MultiWindowFacility;

// Shows each sticky as a window instance of its own through the multi-window
// facility, remembering which window shows which note. When a window cannot
// be made, the sticky is handed to the fallback (the board tile is then its
// only view). The facility must outlive the bridge.
class OsMultiWindowStickyBridge : public StickyWindowBridge
{
public:
    OsMultiWindowStickyBridge(MultiWindowFacility &facility, std::unique_ptr<StickyWindowBridge> fallback);
    ~OsMultiWindowStickyBridge() override;

    void openSticky(const Note &note, double x, double y, double width, double height) override;
    void closeSticky(const QString &noteUuid) override;
    void closeAll() override;

    // Note uuid → window id, for the windows this bridge believes open.
    QHash<QString, int> windowIds() const { return m_windowIds; }

    // The text a window instance is started with.
    static QString argumentsText(const Note &note, double x, double y, double width, double height);
    // The trimmed title, or "Sticky" when that is empty.
    static QString windowTitle(const Note &note);

private:
    void onWindowGone(int id);

    MultiWindowFacility &m_facility;
    std::unique_ptr<StickyWindowBridge> m_fallback;
    QHash<QString, int> m_windowIds;
    QMetaObject::Connection m_gone;
};

// The desktop build's bridge: windows through `facility`, the in-app bridge
// as the fallback.
std::unique_ptr<StickyWindowBridge> createStickyWindowBridge(MultiWindowFacility &facility);

} // namespace tallowick
