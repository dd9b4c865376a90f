// Sync messages from a peer. The first byte says which way they arrive: even
// as events of an admitted client handed over by the own host, odd on the
// own client connection (where only a trusted hello opens the exchange).
// The rest is up to eight messages, one per line, handled in order.
#include "fuzzsupport.h"

#include "services/identityservice.h"
#include "services/settingsservice.h"
#include "sync/synclink.h"
#include "sync/syncservice.h"
#include "sync/syncwire.h"
#include "util/json.h"

#include <QList>

namespace {

// Everything the service sends is encoded and dropped here.
class DropLink : public tallowick::SyncLink
{
public:
    bool isOpen() const override { return true; }
    void sendText(const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tallowick;
    if (size == 0)
        return 0;
    // The device under attack, fresh for every input: its own vault of the
    // fixed vault id the seeds name, trusting the peer "fuzz-peer".
    FuzzSupport::FreshVault vault;
    VaultIdentity shared;
    shared.vaultId = QStringLiteral("usr_00000000000000f0");
    shared.vaultSecretHex = QStringLiteral("00").repeated(32);
    vault.db->prefs().setText(IdentityService::kVaultKey,
                              QString::fromStdString(json::compact(shared.toJson())));
    SettingsService settings(vault.db->prefs());
    settings.init();
    IdentityService identity(vault.db->prefs());
    identity.init(QStringLiteral("Fuzz Desk"), QStringLiteral("desktop"));
    identity.trustPeerManual(QStringLiteral("fuzz-peer"), QStringLiteral("Fuzz Peer"),
                             QStringLiteral("ABC123"));
    DropLink link;
    SyncService sync(*vault.db);
    sync.attach(&identity, &settings);
    sync.setLink(&link);

    const auto origin = (data[0] & 1) ? SyncService::Origin::clientConnection : SyncService::Origin::host;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> lines = rest.split('\n');
    for (qsizetype i = 0; i < lines.size() && i < 8; ++i) {
        std::string error;
        const auto envelope = syncwire::decode(QString::fromUtf8(lines[i]), error);
        if (envelope)
            sync.handleIncoming(*envelope, origin);
    }
    sync.setLink(nullptr);
    return 0;
}
