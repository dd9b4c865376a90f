/*
 * Defines the store entries. The settings entry must be overridden. The note repository is linked
 * to the sync service. The folder, sprint and schedule repositories are built over the database
 * the registry was constructed with.
 */
#include "storeproviders.h"

#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/schedulerepository.h"
#include "database/sprintrepository.h"
#include "registry/syncproviders.h"
#include "services/settingsservice.h"
#include "sync/syncservice.h"

namespace tallowick {

const Provider<SettingsService> settingsServiceProvider{
    "settingsServiceProvider", [](ServiceRegistry &) -> std::shared_ptr<SettingsService> {
        // A throw from create makes readShared erase its placeholder slot and rethrow, so a later
        // override is still accepted.
        throw UnimplementedError("SettingsService must be overridden in main");
    }};

// The repository keeps a raw pointer to its sync link, so the sync entry is
// read first and thereby created first and released after it.
const Provider<NoteRepository> noteRepositoryProvider{
    "noteRepositoryProvider", [](ServiceRegistry &registry) {
        SyncService &sync = registry.read(syncServiceProvider);
        // The repository gets the database by reference and the sync service by address.
        return std::make_shared<NoteRepository>(registry.database(), &sync);
    }};

// Folder, sprint and schedule repositories are built from the database alone, with no sync link,
// and read no other entry.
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
