#pragma once

#include "util/isotime.h"

#include <functional>

namespace tallowick {

// While an override lives, isotime::now() reads its clock instead of the
// system clock. The program never makes one; tests that play several devices
// in one process use it to give each device its own, skewed, repeatable
// clock. Overrides nest: the newest one alive is the one read. An override
// applies only on the thread that made it.
class ClockOverride
{
public:
    explicit ClockOverride(std::function<Timestamp()> clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;

    // The clock of the newest live override, or null.
    static const std::function<Timestamp()> *current();

private:
    std::function<Timestamp()> m_clock;
    ClockOverride *m_previous = nullptr;
};

} // namespace tallowick
