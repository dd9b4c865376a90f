#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

namespace tallowick {

// Makes top-level windows that run an instance of the program of their own
// and drives them by id. Calls on a window that no longer exists raise
// std::runtime_error; so does createWindow when no window can be made.
class MultiWindowFacility : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts a new window instance handed `argumentsText`; returns its id.
    virtual int createWindow(const QString &argumentsText) = 0;
    virtual void setFrame(int id, const QRectF &frame) = 0;
    virtual void setTitle(int id, const QString &title) = 0;
    virtual void show(int id) = 0;
    // Asks the window to close; it saves what it holds before it goes.
    virtual void close(int id) = 0;
    virtual bool hasWindow(int id) const = 0;

Q_SIGNALS:
    // The window showed its first frame.
    void windowShown(int id);
    // The window is gone, however it went (its own controls, a crash, close()).
    void windowGone(int id);
};

} // namespace tallowick
