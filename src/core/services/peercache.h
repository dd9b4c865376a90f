#pragma once

#include "models/discoveryadvertisement.h"

#include <QList>

#include <cstdint>

namespace tallowick {

// The peers discovery has heard, by device id, each with its latest
// announcement, in the order first heard. Anyone on the LAN can send
// announcements under as many device ids as they like, so the cache holds at
// most a fixed number of devices: a new device beyond that pushes out the one
// heard least recently. A real peer announces every few seconds and so stays,
// or comes back with its next announcement.
class PeerCache
{
public:
    // Far more devices than one person owns.
    static constexpr qsizetype kCapacity = 64;

    explicit PeerCache(qsizetype capacity = kCapacity);

    // Stores ad under its device id (replacing an earlier announcement in
    // place), making that device the most recently heard.
    void remember(const DiscoveryAdvertisement &ad);

    // The cached announcements in the order their devices were first heard.
    QList<DiscoveryAdvertisement> peers() const;
    qsizetype size() const { return m_entries.size(); }
    qsizetype capacity() const { return m_capacity; }

private:
    struct Entry
    {
        DiscoveryAdvertisement ad;
        std::uint64_t heard = 0;
    };

    QList<Entry> m_entries;
    std::uint64_t m_heardCount = 0;
    qsizetype m_capacity;
};

} // namespace tallowick
