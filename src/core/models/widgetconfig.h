#pragma once

#include "util/isotime.h"

#include <boost/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>

namespace tallowick {

enum class WidgetMode { Normal, LiveSprint, Folder, Pinned, CustomSelection, Polymorphic };

namespace widgetmode {
QString name(WidgetMode mode);
QString label(WidgetMode mode);
// Any name that is not a mode reads as normal.
WidgetMode parse(const QString &name);
inline constexpr WidgetMode kAll[] = {WidgetMode::Normal,          WidgetMode::LiveSprint,
                                      WidgetMode::Folder,          WidgetMode::Pinned,
                                      WidgetMode::CustomSelection, WidgetMode::Polymorphic};
} // namespace widgetmode

// One home-screen widget: what it shows and under which title. Replaced
// whole, never changed in place.
struct WidgetConfig
{
    QString uuid;
    QString title = QStringLiteral("Widget");
    WidgetMode mode = WidgetMode::Normal;
    std::optional<QString> folderId;
    QStringList noteIds;
    std::optional<QString> sprintId;
    std::optional<QString> scheduleId;
    Timestamp modifiedAt{};

    static WidgetConfig create(WidgetMode mode, const QString &title);
    // Raises DecodeError when "uuid" is missing or not text.
    static WidgetConfig fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const WidgetConfig &) const = default;
};

} // namespace tallowick
