/*
 * Declares the location preset record: identity, monitor, position and size, with defaults that
 * fromJson also uses for missing values.
 */
#pragma once

#include "util/isotime.h"

#include <boost/json.hpp>

#include <QString>

#include <memory>

namespace tallowick {

// A named screen position and size for stickies, in logical pixels.
class LocationPreset
{
public:
    qint64 id = 0;
    QString uuid;
    QString name;
    // Index of the monitor the preset belongs to; create leaves it at 0.
    qint64 monitorIndex = 0;
    double x = 100;
    double y = 100;
    double width = 320;
    double height = 380;
    // Value-initialised; create and fromJson both set it.
    Timestamp createdAt{};

    static LocationPreset create(const QString &name, double x, double y, double width, double height);
    static LocationPreset fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const LocationPreset &) const = default;
};

using LocationPresetPtr = std::shared_ptr<LocationPreset>;

} // namespace tallowick
