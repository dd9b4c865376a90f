#include "storeproviders.h"

#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/schedulerepository.h"
#include "database/sprintrepository.h"
#include "services/settingsservice.h"

namespace tallowick {

const Provider<SettingsService> settingsServiceProvider{
    "settingsServiceProvider", [](ServiceRegistry &) -> std::shared_ptr<SettingsService> {
        throw UnimplementedError("SettingsService must be overridden in main");
    }};

// The sync service does not exist in the registry yet; until it does, the
// repository stores without a sync link. When it arrives, this entry reads
// the sync service's entry and passes it as the link (the repository keeps a
// raw pointer, so the sync entry must be read first and thus outlive it).
const Provider<NoteRepository> noteRepositoryProvider{
    "noteRepositoryProvider",
    [](ServiceRegistry &registry) { return std::make_shared<NoteRepository>(registry.database(), nullptr); }};

const Provider<FolderRepository> folderRepositoryProvider{
    "folderRepositoryProvider",
    [](ServiceRegistry &registry) { return std::make_shared<FolderRepository>(registry.database()); }};

const Provider<SprintRepository> sprintRepositoryProvider{
    "sprintRepositoryProvider",
    [](ServiceRegistry &registry) { return std::make_shared<SprintRepository>(registry.database()); }};

const Provider<ScheduleRepository> scheduleRepositoryProvider{
    "scheduleRepositoryProvider",
    [](ServiceRegistry &registry) { return std::make_shared<ScheduleRepository>(registry.database()); }};

} // namespace tallowick
