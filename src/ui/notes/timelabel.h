#pragma once

#include <QDateTime>
#include <QString>

namespace tallowick {

// The short time text of a feed row: "9:05 AM" for a time within the last
// day that falls on today's day of the month, else "Mar 7", or "Mar 7, 2024"
// outside the current year. Both times are taken in local time.
class TimeLabel
{
public:
    static QString text(const QDateTime &time, const QDateTime &now);
};

} // namespace tallowick
