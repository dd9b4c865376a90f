#pragma once

#include "models/note.h"

namespace tallowick {

// Where repositories hand every stored local note write so paired devices
// hear of it. The sync service is the real target; tests use recording
// fakes. A push may raise; repositories swallow that, so a local write never
// fails because of sync.
class NotePushTarget
{
public:
    virtual ~NotePushTarget() = default;
    virtual void pushNote(const Note &note) = 0;
};

} // namespace tallowick
