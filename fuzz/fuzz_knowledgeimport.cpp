// Knowledge import documents: planned into notes and merged into the vault.
#include "fuzzsupport.h"

#include "database/noterepository.h"
#include "import/knowledgeimporter.h"
#include "import/knowledgeimporterror.h"
#include "models/decodeerror.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tallowick;
    KnowledgeImportPlan plan;
    // Either planning exception ends the input before a vault is created, so only documents that
    // plan pay for a fresh vault.
    try {
        plan = KnowledgeImporter().planFromJson(FuzzSupport::text(data, size));
    } catch (const KnowledgeImportError &) {
        return 0;
    } catch (const DecodeError &) {
        return 0;
    }
    FuzzSupport::FreshVault vault;
    // A vault per input, so every merge starts from an empty store.
    NoteRepository(*vault.db).applyImportPlan(plan);
    return 0;
}
