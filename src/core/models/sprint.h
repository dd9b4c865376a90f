/*
 * Declares the sprint record: an ordered list of timed notes with its run state, meaning the
 * current index, running and paused flags, and the start times and remaining count kept across a
 * pause.
 */
#pragma once

#include "models/sprintitem.h"
#include "util/isotime.h"

#include <boost/json.hpp>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tallowick {

// The times and the remaining count are optional, so a sprint that has never run holds none of
// them.
class Sprint
{
public:
    qint64 id = 0;
    QString uuid;
    QString name = QStringLiteral("Sprint");
    QList<SprintItem> items;
    qint64 currentIndex = 0;
    bool isRunning = false; // also while paused
    bool isPaused = false;
    std::optional<Timestamp> startedAt;
    // Shifted back on resume so that elapsed time excludes the pause.
    std::optional<Timestamp> currentItemStartedAt;
    std::optional<qint64> remainingWhenPaused;
    Timestamp createdAt{};
    Timestamp modifiedAt{};

    static Sprint create(const QString &name);
    static Sprint fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const Sprint &) const = default;
};

using SprintPtr = std::shared_ptr<Sprint>;

} // namespace tallowick
