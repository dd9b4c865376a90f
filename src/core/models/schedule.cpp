/*
 * Builds schedules and converts them to and from JSON. create leaves daysOfWeek empty,
 * arrivalSound unset and the schedule enabled. fromJson reads uuid and noteUuid through
 * requiredText, keeps an absent trigger or duration as none, and rejects daysOfWeek entries that
 * are not integers. toJson writes none as JSON null, so every key is always present.
 */
#include "schedule.h"

#include "models/decodeerror.h"
#include "models/jsonread.h"
#include "util/json.h"
#include "util/uuid.h"

namespace tallowick {

namespace {

// none becomes JSON null rather than being left out, so unset and 0 stay distinct.
boost::json::value optionalInt(const std::optional<qint64> &v)
{
    if (!v)
        return nullptr;
    return *v;
}

} // namespace

Schedule Schedule::create(const QString &name, const QString &noteUuid, std::optional<qint64> triggerMinuteOfDay,
                          std::optional<qint64> durationSeconds, std::optional<QString> locationPresetId)
{
    Schedule s;
    s.uuid = newUuid();
    s.name = name;
    s.noteUuid = noteUuid;
    s.triggerMinuteOfDay = triggerMinuteOfDay;
    s.durationSeconds = durationSeconds;
    s.locationPresetId = std::move(locationPresetId);
    s.createdAt = isotime::now();
    s.modifiedAt = s.createdAt;
    return s;
}

Schedule Schedule::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    // One now for both missing times, so a record without either gets equal createdAt and
    // modifiedAt.
    const Timestamp now = isotime::now();
    Schedule s;
    s.id = integer(o, "Schedule", "id").value_or(0);
    s.uuid = requiredText(o, "Schedule", "uuid");
    s.name = text(o, "Schedule", "name").value_or(QString());
    s.noteUuid = requiredText(o, "Schedule", "noteUuid");
    s.triggerMinuteOfDay = integer(o, "Schedule", "triggerMinuteOfDay");
    // A daysOfWeek list is accepted only when every entry is a JSON int64; a 1.0 or "1" throws
    // DecodeError.
    if (const auto *days = array(o, "Schedule", "daysOfWeek")) {
        for (const auto &d : *days) {
            if (d.is_int64())
                s.daysOfWeek.append(d.get_int64());
            else
                throw DecodeError(std::string("Schedule.daysOfWeek: expected integers, found ") +
                                  json::kindName(d));
        }
    }
    s.durationSeconds = integer(o, "Schedule", "durationSeconds");
    s.locationPresetId = text(o, "Schedule", "locationPresetId");
    s.arrivalSound = text(o, "Schedule", "arrivalSound");
    // A schedule without isEnabled is enabled.
    s.isEnabled = boolean(o, "Schedule", "isEnabled").value_or(true);
    s.createdAt = time(o, "Schedule", "createdAt").value_or(now);
    s.modifiedAt = time(o, "Schedule", "modifiedAt").value_or(now);
    return s;
}

boost::json::object Schedule::toJson() const
{
    boost::json::object o;
    // Twelve keys, one for each emplace below.
    o.reserve(12);
    o.emplace("id", id);
    o.emplace("uuid", json::fromQString(uuid));
    o.emplace("name", json::fromQString(name));
    o.emplace("noteUuid", json::fromQString(noteUuid));
    o.emplace("triggerMinuteOfDay", optionalInt(triggerMinuteOfDay));
    boost::json::array days;
    for (qint64 d : daysOfWeek)
        days.emplace_back(d);
    o.emplace("daysOfWeek", std::move(days));
    o.emplace("durationSeconds", optionalInt(durationSeconds));
    o.emplace("locationPresetId", json::optionalText(locationPresetId));
    o.emplace("arrivalSound", json::optionalText(arrivalSound));
    o.emplace("isEnabled", isEnabled);
    o.emplace("createdAt", isotime::format(createdAt));
    o.emplace("modifiedAt", isotime::format(modifiedAt));
    return o;
}

} // namespace tallowick
