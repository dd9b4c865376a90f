#pragma once

#include "models/sprint.h"

#include <QString>

namespace tallowick {

// Where the sprint runner announces its state changes and the sounds it
// played, so paired devices hear of them. The sync service is the real
// target (it never raises from these); tests use recording fakes.
class SprintPushTarget
{
public:
    virtual ~SprintPushTarget() = default;
    virtual void pushSprint(const Sprint &sprint) = 0;
    virtual void pushSoundEvent(const QString &name) = 0;
};

} // namespace tallowick
