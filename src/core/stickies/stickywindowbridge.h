#pragma once

#include "models/note.h"

#include <QString>

#include <functional>

namespace tallowick {

// Realises open stickies as windows. The controller decides which notes are
// open; a bridge only shows and hides them, and tells the controller when a
// window went away on its own (its own controls, a crash).
class StickyWindowBridge
{
public:
    virtual ~StickyWindowBridge() = default;
    virtual void openSticky(const Note &note, double x, double y, double width, double height) = 0;
    virtual void closeSticky(const QString &noteUuid) = 0;
    virtual void closeAll() = 0;

    void setWindowGoneHandler(std::function<void(const QString &noteUuid)> handler)
    {
        m_windowGone = std::move(handler);
    }

protected:
    void windowGone(const QString &noteUuid)
    {
        if (m_windowGone)
            m_windowGone(noteUuid);
    }

private:
    std::function<void(const QString &)> m_windowGone;
};

} // namespace tallowick
