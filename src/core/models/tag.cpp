/*
 * Converts tags to and from JSON; tags have no create here, only fromJson. uuid goes through
 * requiredText, and a missing color takes the same default as the class.
 */
#include "tag.h"

#include "models/jsonread.h"
#include "util/json.h"

namespace tallowick {

Tag Tag::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    Tag t;
    t.id = integer(o, "Tag", "id").value_or(0);
    t.uuid = requiredText(o, "Tag", "uuid");
    t.name = text(o, "Tag", "name").value_or(QString());
    t.color = text(o, "Tag", "color").value_or(QStringLiteral("#9B8CDB"));
    // A tag without createdAt is stamped with the time of reading.
    t.createdAt = time(o, "Tag", "createdAt").value_or(isotime::now());
    return t;
}

boost::json::object Tag::toJson() const
{
    boost::json::object o;
    o.reserve(5);
    o.emplace("id", id);
    o.emplace("uuid", json::fromQString(uuid));
    o.emplace("name", json::fromQString(name));
    o.emplace("color", json::fromQString(color));
    o.emplace("createdAt", isotime::format(createdAt));
    return o;
}

} // namespace tallowick
