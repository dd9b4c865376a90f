// Discovery datagrams: anyone on the LAN can send them to the advertising
// socket. The first byte picks the sender's address.
#include "fuzzsupport.h"

#include "services/landiscovery.h"

#include <QHostAddress>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tallowick;
    FuzzSupport::app();
    static LanDiscovery discovery;
    static const QHostAddress senders[] = {QHostAddress(QStringLiteral("192.168.1.20")),
                                           QHostAddress(QStringLiteral("::ffff:10.0.0.7")),
                                           QHostAddress(QStringLiteral("fe80::1%lo")), QHostAddress()};
    if (size == 0)
        return 0;
    const QHostAddress &sender = senders[data[0] % std::size(senders)];
    discovery.handleDatagram(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)),
                             sender);
    for (const DiscoveryAdvertisement &ad : discovery.peerCache())
        (void)ad.label(true);
    return 0;
}
