#pragma once

#include "util/isotime.h"

#include <boost/json.hpp>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tallowick {

// A routine: at a local minute of the day, show a note as a sticky.
class Schedule
{
public:
    qint64 id = 0;
    QString uuid;
    QString name;
    QString noteUuid;
    std::optional<qint64> triggerMinuteOfDay; // none: never fires
    QList<qint64> daysOfWeek;                  // carried, not consulted
    std::optional<qint64> durationSeconds;     // none: until dismissed
    std::optional<QString> locationPresetId;
    std::optional<QString> arrivalSound;
    bool isEnabled = true;
    Timestamp createdAt{};
    Timestamp modifiedAt{};

    static Schedule create(const QString &name, const QString &noteUuid, std::optional<qint64> triggerMinuteOfDay,
                           std::optional<qint64> durationSeconds = std::nullopt,
                           std::optional<QString> locationPresetId = std::nullopt);
    static Schedule fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const Schedule &) const = default;
};

using SchedulePtr = std::shared_ptr<Schedule>;

} // namespace tallowick
