/*
 * Builds location presets and converts them to and from JSON objects. create gives a fresh uuid
 * and the current time but leaves id and monitorIndex at zero. fromJson fills each absent value
 * with the same defaults the class declares (100, 100, 320 by 380), and toJson writes all nine
 * fields that fromJson reads.
 */
#include "locationpreset.h"

#include "models/jsonread.h"
#include "util/json.h"
#include "util/uuid.h"

namespace tallowick {

LocationPreset LocationPreset::create(const QString &name, double x, double y, double width, double height)
{
    LocationPreset p;
    p.uuid = newUuid();
    p.name = name;
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.createdAt = isotime::now();
    return p;
}

LocationPreset LocationPreset::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    LocationPreset p;
    p.id = integer(o, "LocationPreset", "id").value_or(0);
    // uuid is read through requiredText, unlike the other keys, which each fall back to a default.
    p.uuid = requiredText(o, "LocationPreset", "uuid");
    p.name = text(o, "LocationPreset", "name").value_or(QString());
    p.monitorIndex = integer(o, "LocationPreset", "monitorIndex").value_or(0);
    p.x = real(o, "LocationPreset", "x").value_or(100);
    p.y = real(o, "LocationPreset", "y").value_or(100);
    p.width = real(o, "LocationPreset", "width").value_or(320);
    p.height = real(o, "LocationPreset", "height").value_or(380);
    // A record without createdAt is stamped with the time of reading, so two reads of the same
    // record can differ.
    p.createdAt = time(o, "LocationPreset", "createdAt").value_or(isotime::now());
    return p;
}

boost::json::object LocationPreset::toJson() const
{
    boost::json::object o;
    // Nine keys, one for each emplace below.
    o.reserve(9);
    o.emplace("id", id);
    o.emplace("uuid", json::fromQString(uuid));
    o.emplace("name", json::fromQString(name));
    o.emplace("monitorIndex", monitorIndex);
    o.emplace("x", x);
    o.emplace("y", y);
    o.emplace("width", width);
    o.emplace("height", height);
    o.emplace("createdAt", isotime::format(createdAt));
    return o;
}

} // namespace tallowick
