/*
 * Creates folders and maps them to and from JSON. Only uuid is required. When other keys are
 * missing, name, id and sortOrder fall back to the member defaults and the times fall back to the
 * time of reading.
 */
#include "folder.h"

#include "models/jsonread.h"
#include "util/json.h"
#include "util/uuid.h"

namespace tallowick {

Folder Folder::create(const QString &name)
{
    Folder f;
    f.uuid = newUuid();
    f.name = name;
    f.createdAt = isotime::now();
    // Both times are the same instant, so a new folder shows no later modification.
    f.modifiedAt = f.createdAt;
    return f;
}

Folder Folder::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    const Timestamp now = isotime::now();
    Folder f;
    f.id = integer(o, "Folder", "id").value_or(0);
    f.uuid = requiredText(o, "Folder", "uuid");
    f.name = text(o, "Folder", "name").value_or(QStringLiteral("Untitled"));
    f.parentId = text(o, "Folder", "parentId");
    f.sortOrder = integer(o, "Folder", "sortOrder").value_or(0);
    f.createdAt = time(o, "Folder", "createdAt").value_or(now);
    // A missing modifiedAt copies createdAt, which may itself be the time of reading.
    f.modifiedAt = time(o, "Folder", "modifiedAt").value_or(f.createdAt);
    return f;
}

boost::json::object Folder::toJson() const
{
    boost::json::object o;
    o.reserve(7);
    o.emplace("id", id);
    o.emplace("uuid", json::fromQString(uuid));
    o.emplace("name", json::fromQString(name));
    o.emplace("parentId", json::optionalText(parentId));
    o.emplace("sortOrder", sortOrder);
    o.emplace("createdAt", isotime::format(createdAt));
    o.emplace("modifiedAt", isotime::format(modifiedAt));
    return o;
}

} // namespace tallowick
