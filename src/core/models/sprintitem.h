#pragma once

#include <boost/json.hpp>

#include <QString>

namespace tallowick {

// One note of a sprint with its time. Note and duration never change after
// creation (a new duration replaces the item); order is renumbered in place.
struct SprintItem
{
    QString noteUuid;
    qint64 durationSeconds = 600;
    qint64 order = 0;

    static SprintItem fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const SprintItem &) const = default;
};

} // namespace tallowick
