#pragma once

#include "multiwindow/multiwindowfacility.h"

#include <stdexcept>

namespace tallowick {

// The facility of a process that cannot start window instances (tests, a
// process without the program file): every window request fails, so stickies
// fall back to the board.
class UnavailableWindowFacility : public MultiWindowFacility
{
    Q_OBJECT

public:
    using MultiWindowFacility::MultiWindowFacility;

    int createWindow(const QString &) override
    {
        throw std::runtime_error("no multi-window facility in this process");
    }
    void setFrame(int id, const QRectF &) override { gone(id); }
    void setTitle(int id, const QString &) override { gone(id); }
    void show(int id) override { gone(id); }
    void close(int id) override { gone(id); }
    bool hasWindow(int) const override { return false; }

private:
    [[noreturn]] static void gone(int id) { throw std::runtime_error("no window " + std::to_string(id)); }
};

} // namespace tallowick
