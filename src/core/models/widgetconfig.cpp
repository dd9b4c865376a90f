/*
 * Maps widget modes to their stored names and display labels, and converts a WidgetConfig to and
 * from a JSON object. Reading is lenient beyond the uuid: a missing or wrongly typed member falls
 * back to a default instead of failing. Mode names are parsed through the same table that writing
 * uses, so a written config reads back with the same mode.
 */
#include "widgetconfig.h"

#include "models/decodeerror.h"
#include "models/jsonread.h"
#include "util/json.h"
#include "util/uuid.h"

namespace tallowick {

namespace widgetmode {

namespace {
struct Entry
{
    WidgetMode mode;
    const char *name;
    const char *label;
};
// Rows must stay in the enum's declaration order, because name and label index this table by the
// enum's integer value; parse only needs each name to be distinct.
constexpr Entry kEntries[] = {
    {WidgetMode::Normal, "normal", "Normal / quick capture"},
    {WidgetMode::LiveSprint, "liveSprint", "Live Sprint"},
    {WidgetMode::Folder, "folder", "Folder view"},
    {WidgetMode::Pinned, "pinned", "Pinned notes"},
    {WidgetMode::CustomSelection, "customSelection", "Custom selection"},
    {WidgetMode::Polymorphic, "polymorphic", "Polymorphic / time-based"},
};
} // namespace

QString name(WidgetMode mode)
{
    return QString::fromLatin1(kEntries[int(mode)].name);
}

QString label(WidgetMode mode)
{
    return QString::fromLatin1(kEntries[int(mode)].label);
}

WidgetMode parse(const QString &text)
{
    for (const Entry &e : kEntries) {
        if (text == QLatin1String(e.name))
            return e.mode;
    }
    // An unknown or empty name yields Normal instead of an error, so a missing "mode" member lands
    // here too.
    return WidgetMode::Normal;
}

} // namespace widgetmode

WidgetConfig WidgetConfig::create(WidgetMode mode, const QString &title)
{
    WidgetConfig c;
    c.uuid = newUuid();
    c.mode = mode;
    c.title = title;
    c.modifiedAt = isotime::now();
    return c;
}

WidgetConfig WidgetConfig::fromJson(const boost::json::object &o)
{
    const auto *uuid = o.if_contains("uuid");
    if (!uuid || !uuid->is_string())
        throw DecodeError("WidgetConfig.uuid is required");
    // Treats an absent member and a member of another type alike, so a numeric "title" reads as if
    // it were missing.
    auto textOr = [&](const char *key) -> std::optional<QString> {
        const auto *v = o.if_contains(key);
        if (!v || !v->is_string())
            return std::nullopt;
        return json::toQString(v->get_string());
    };
    WidgetConfig c;
    c.uuid = json::toQString(uuid->get_string());
    // For example, {"uuid":"x"} gives title "Widget", mode Normal, no folder, sprint or schedule,
    // and an empty note list.
    c.title = textOr("title").value_or(QStringLiteral("Widget"));
    c.mode = widgetmode::parse(textOr("mode").value_or(QString()));
    c.folderId = textOr("folderId");
    // Entries that are not text are skipped rather than rejected, so ["a", 3, "b"] reads as two
    // ids.
    if (const auto *ids = o.if_contains("noteIds"); ids && ids->is_array()) {
        for (const auto &id : ids->get_array()) {
            if (id.is_string())
                c.noteIds.append(json::toQString(id.get_string()));
        }
    }
    c.sprintId = textOr("sprintId");
    c.scheduleId = textOr("scheduleId");
    const QString modified = textOr("modifiedAt").value_or(QString());
    // A missing or unparsable timestamp becomes the time of reading, so two reads of the same
    // object can give different modifiedAt values.
    c.modifiedAt = isotime::parse(modified.toStdString()).value_or(isotime::now());
    return c;
}

boost::json::object WidgetConfig::toJson() const
{
    boost::json::object o;
    // Eight members are always written, the optional ones included through optionalText, matching
    // the eight keys that fromJson reads.
    o.reserve(8);
    o.emplace("uuid", json::fromQString(uuid));
    o.emplace("title", json::fromQString(title));
    o.emplace("mode", json::fromQString(widgetmode::name(mode)));
    o.emplace("folderId", json::optionalText(folderId));
    o.emplace("noteIds", json::fromStringList(noteIds));
    o.emplace("sprintId", json::optionalText(sprintId));
    o.emplace("scheduleId", json::optionalText(scheduleId));
    o.emplace("modifiedAt", isotime::format(modifiedAt));
    return o;
}

} // namespace tallowick
