// Backup import: a text the user pastes or picks, stored into the vault.
#include "fuzzsupport.h"

#include "services/backupformaterror.h"
#include "services/backupservice.h"
#include "services/importfailederror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tallowick;
    FuzzSupport::FreshVault vault;
    BackupService backup(*vault.db);
    try {
        backup.importJson(FuzzSupport::text(data, size));
    } catch (const BackupFormatError &) {
    } catch (const ImportFailedError &) {
    }
    // What was stored must still export.
    (void)backup.exportJsonUtf8();
    return 0;
}
