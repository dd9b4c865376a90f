#pragma once

#include "models/sprint.h"
#include "services/sprintpushtarget.h"

#include <QStringList>

// Records what the sprint runner announces, in one log shared with the
// audio fake so tests see sounds and pushes in their order. A sprint push
// is written as "sprint <state> <currentIndex>".
class RecordingSprintPush : public tallowick::SprintPushTarget
{
public:
    explicit RecordingSprintPush(QStringList &log)
        : m_log(log)
    {}

    void pushSprint(const tallowick::Sprint &sprint) override
    {
        const char *state = !sprint.isRunning ? "ready" : sprint.isPaused ? "paused" : "running";
        m_log.append(QStringLiteral("sprint %1 %2").arg(QLatin1String(state)).arg(sprint.currentIndex));
    }
    void pushSoundEvent(const QString &name) override { m_log.append(QStringLiteral("sound ") + name); }

private:
    QStringList &m_log;
};
