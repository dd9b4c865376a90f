#include "clockoverride.h"

namespace tallowick {

namespace {
// Per thread: an override governs the thread that made it (the event-loop
// thread), and a worker thread reading records reads the system clock
// without racing the loop's overrides.
thread_local ClockOverride *g_newest = nullptr;
} // namespace

ClockOverride::ClockOverride(std::function<Timestamp()> clock)
    : m_clock(std::move(clock))
    , m_previous(g_newest)
{
    g_newest = this;
}

ClockOverride::~ClockOverride()
{
    g_newest = m_previous;
}

const std::function<Timestamp()> *ClockOverride::current()
{
    return g_newest ? &g_newest->m_clock : nullptr;
}

} // namespace tallowick
