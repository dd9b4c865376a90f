/*
 * Keeps announcements by device id in a list in first-heard order, each stamped from a running
 * counter. remember() updates an entry in place, or appends a new one after evicting the smallest
 * stamp when full.
 */
#include "peercache.h"

#include <algorithm>

namespace tallowick {

// A capacity of zero or less becomes 1.
PeerCache::PeerCache(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(capacity, 1))
{}

void PeerCache::remember(const DiscoveryAdvertisement &ad)
{
    const std::uint64_t heard = ++m_heardCount;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry &e) { return e.ad.deviceId == ad.deviceId; });
    if (it != m_entries.end()) {
        it->ad = ad;
        it->heard = heard;
        return;
    }
    if (m_entries.size() >= m_capacity) {
        const auto stalest =
            std::min_element(m_entries.begin(), m_entries.end(),
                             [](const Entry &a, const Entry &b) { return a.heard < b.heard; });
        // With capacity 2, hearing A, B, A, C evicts B (stamp 2 against A's 3), leaving [A, C].
        m_entries.erase(stalest);
    }
    m_entries.append(Entry{ad, heard});
}

QList<DiscoveryAdvertisement> PeerCache::peers() const
{
    QList<DiscoveryAdvertisement> out;
    out.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        out.append(e.ad);
    return out;
}

} // namespace tallowick
