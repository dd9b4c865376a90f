/*
 * Converts note links to and from JSON; a missing or null rel reads as "related", and a missing
 * target as empty text.
 */
#include "notelink.h"

#include "models/jsonread.h"
#include "util/json.h"

namespace tallowick {

boost::json::object NoteLink::toJson() const
{
    boost::json::object o;
    o.reserve(2);
    o.emplace("targetNoteId", json::fromQString(targetNoteId));
    o.emplace("rel", json::fromQString(rel));
    return o;
}

NoteLink NoteLink::fromJson(const boost::json::object &o)
{
    NoteLink link;
    link.targetNoteId = jsonread::text(o, "NoteLink", "targetNoteId").value_or(QString());
    link.rel = jsonread::text(o, "NoteLink", "rel").value_or(QStringLiteral("related"));
    return link;
}

} // namespace tallowick
