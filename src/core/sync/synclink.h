#pragma once

#include <QString>

namespace tallowick {

// A path to peers beside the client connection and the own host's clients,
// for devices played in one process (tests, benchmarks): while it is open,
// every envelope the sync service sends is handed to it as well, encoded as
// it would go on the wire. Whoever owns the link delivers what it carries to
// the other devices' handleIncoming.
class SyncLink
{
public:
    virtual ~SyncLink() = default;
    virtual bool isOpen() const = 0;
    virtual void sendText(const QString &text) = 0;
};

} // namespace tallowick
