#pragma once

#include "registry/serviceregistry.h"

namespace tallowick {

class FolderRepository;
class NoteRepository;
class ScheduleRepository;
class SettingsService;
class SprintRepository;

// The entry point creates and initialises the settings before anything
// reads them and overrides this entry; reading it without the override
// raises UnimplementedError.
extern const Provider<SettingsService> settingsServiceProvider;
// The repository every screen writes notes through. Its sync link is the
// sync service, so each local write is pushed to paired devices.
extern const Provider<NoteRepository> noteRepositoryProvider;
extern const Provider<FolderRepository> folderRepositoryProvider;
extern const Provider<SprintRepository> sprintRepositoryProvider;
extern const Provider<ScheduleRepository> scheduleRepositoryProvider;

} // namespace tallowick
