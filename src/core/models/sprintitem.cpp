/*
 * Converts one sprint item to and from JSON; a missing duration reads as 600 seconds, the struct
 * default, and a missing note uuid or order as empty and 0.
 */
#include "sprintitem.h"

#include "models/jsonread.h"
#include "util/json.h"

namespace tallowick {

SprintItem SprintItem::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    SprintItem i;
    i.noteUuid = text(o, "SprintItem", "noteUuid").value_or(QString());
    i.durationSeconds = integer(o, "SprintItem", "durationSeconds").value_or(600);
    i.order = integer(o, "SprintItem", "order").value_or(0);
    return i;
}

boost::json::object SprintItem::toJson() const
{
    boost::json::object o;
    o.reserve(3);
    o.emplace("noteUuid", json::fromQString(noteUuid));
    o.emplace("durationSeconds", durationSeconds);
    o.emplace("order", order);
    return o;
}

} // namespace tallowick
