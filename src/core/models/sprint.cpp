/*
 * Builds sprints and converts them to and from JSON. create sets only uuid, name and the two
 * times, so a new sprint is empty, stopped, unpaused and at index 0. fromJson decodes each items
 * entry through SprintItem::fromJson and throws for entries that are not objects. Each absent
 * optional time or count stays none and is written back as JSON null.
 */
#include "sprint.h"

#include "models/decodeerror.h"
#include "models/jsonread.h"
#include "util/json.h"
#include "util/uuid.h"

namespace tallowick {

namespace {

// none becomes JSON null; a time becomes its formatted text.
boost::json::value optionalTime(const std::optional<Timestamp> &t)
{
    if (!t)
        return nullptr;
    return boost::json::string(isotime::format(*t));
}

} // namespace

Sprint Sprint::create(const QString &name)
{
    Sprint s;
    s.uuid = newUuid();
    s.name = name;
    s.createdAt = isotime::now();
    s.modifiedAt = s.createdAt;
    return s;
}

Sprint Sprint::fromJson(const boost::json::object &o)
{
    using namespace jsonread;
    const Timestamp now = isotime::now();
    Sprint s;
    s.id = integer(o, "Sprint", "id").value_or(0);
    s.uuid = requiredText(o, "Sprint", "uuid");
    // A missing name reads as "Sprint", the class default, not as empty.
    s.name = text(o, "Sprint", "name").value_or(QStringLiteral("Sprint"));
    if (const auto *items = array(o, "Sprint", "items")) {
        for (const auto &e : *items) {
            if (!e.is_object())
                throw DecodeError(std::string("Sprint.items: expected a map, found ") + json::kindName(e));
            s.items.append(SprintItem::fromJson(e.get_object()));
        }
    }
    // currentIndex is taken as stored, without a check against the number of items.
    s.currentIndex = integer(o, "Sprint", "currentIndex").value_or(0);
    s.isRunning = boolean(o, "Sprint", "isRunning").value_or(false);
    s.isPaused = boolean(o, "Sprint", "isPaused").value_or(false);
    s.startedAt = time(o, "Sprint", "startedAt");
    s.currentItemStartedAt = time(o, "Sprint", "currentItemStartedAt");
    s.remainingWhenPaused = integer(o, "Sprint", "remainingWhenPaused");
    s.createdAt = time(o, "Sprint", "createdAt").value_or(now);
    s.modifiedAt = time(o, "Sprint", "modifiedAt").value_or(now);
    return s;
}

boost::json::object Sprint::toJson() const
{
    boost::json::object o;
    // Twelve keys, one for each emplace below.
    o.reserve(12);
    o.emplace("id", id);
    o.emplace("uuid", json::fromQString(uuid));
    o.emplace("name", json::fromQString(name));
    boost::json::array a;
    a.reserve(size_t(items.size()));
    for (const auto &i : items)
        a.emplace_back(i.toJson());
    o.emplace("items", std::move(a));
    o.emplace("currentIndex", currentIndex);
    o.emplace("isRunning", isRunning);
    o.emplace("isPaused", isPaused);
    o.emplace("startedAt", optionalTime(startedAt));
    o.emplace("currentItemStartedAt", optionalTime(currentItemStartedAt));
    // Same null-for-none rule as optionalTime, written inline for an integer.
    if (remainingWhenPaused)
        o.emplace("remainingWhenPaused", *remainingWhenPaused);
    else
        o.emplace("remainingWhenPaused", nullptr);
    o.emplace("createdAt", isotime::format(createdAt));
    o.emplace("modifiedAt", isotime::format(modifiedAt));
    return o;
}

} // namespace tallowick
