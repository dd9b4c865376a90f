#include "clockoverride.h"

namespace tallowick {

namespace {
// Touched only from the event-loop thread, like every clock reader.
ClockOverride *g_newest = nullptr;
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
