/*
 * Reads the current instant and converts instants to and from ISO-8601 text. now() defers to the
 * newest ClockOverride on this thread, otherwise the system clock cut to microseconds. format
 * prints UTC with a millisecond or microsecond fraction. parse walks the text with a small Cursor,
 * taking extended or basic forms, optional time parts, a fraction and a zone. It then builds the
 * instant by arithmetic when a zone is given, or through QDateTime local time when not, and
 * refuses any result format could not print back.
 */
#include "isotime.h"

#include "util/clockoverride.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>

namespace tallowick::isotime {

using namespace std::chrono;

Timestamp now()
{
    if (const auto *clock = ClockOverride::current())
        return (*clock)();
    return time_point_cast<microseconds>(system_clock::now());
}

std::string format(Timestamp t)
{
    // floor rather than truncation, so an instant before the epoch lands on the earlier day and
    // the time of day stays between zero and one day.
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> hms{t - day};
    const long long micros = hms.subseconds().count();
    const int y = int(ymd.year());
    char buf[64];
    int n;
    // Years outside 0 to 9999 use a sign and six digits, e.g. year 12345 prints as "+012345-...".
    if (y >= 0 && y <= 9999)
        n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld", y, unsigned(ymd.month()),
                          unsigned(ymd.day()), (long long)hms.hours().count(),
                          (long long)hms.minutes().count(), (long long)hms.seconds().count());
    else
        n = std::snprintf(buf, sizeof buf, "%c%06d-%02u-%02uT%02lld:%02lld:%02lld", y < 0 ? '-' : '+',
                          y < 0 ? -y : y, unsigned(ymd.month()), unsigned(ymd.day()),
                          (long long)hms.hours().count(), (long long)hms.minutes().count(),
                          (long long)hms.seconds().count());
    // 123000 µs gives ".123Z", 123456 µs ".123456Z", and zero ".000Z", so a fraction is always
    // written.
    if (micros % 1000 == 0)
        n += std::snprintf(buf + n, sizeof buf - n, ".%03lldZ", micros / 1000);
    else
        n += std::snprintf(buf + n, sizeof buf - n, ".%06lldZ", micros);
    return std::string(buf, n);
}

namespace {

// A read position over the text; peek yields '\0' at the end, so callers test characters without a
// bounds check.
struct Cursor
{
    std::string_view s;
    size_t i = 0;
    bool atEnd() const { return i >= s.size(); }
    char peek() const { return atEnd() ? '\0' : s[i]; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++i;
        return true;
    }
    bool digits(int count, int &out)
    {
        // Reads exactly count digits or fails; on failure i is left where it was.
        if (i + count > s.size())
            return false;
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const char c = s[i + k];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        i += count;
        out = v;
        return true;
    }
    bool isDigit() const { return peek() >= '0' && peek() <= '9'; }
};

} // namespace

std::optional<Timestamp> parse(std::string_view text)
{
    Cursor c{text};
    int sign = 1;
    if (c.take('-'))
        sign = -1;
    else
        c.take('+');
    // Years take four to six digits; in the basic form ("20240301") the
    // month and day digits follow without a dash.
    const size_t start = c.i;
    size_t run = 0;
    while (start + run < text.size() && text[start + run] >= '0' && text[start + run] <= '9')
        ++run;
    const bool dashed = start + run < text.size() && text[start + run] == '-';
    // In the basic form the digit run also holds MMDD, so four digits are set aside: "20240301"
    // has a run of 8, giving 4 year digits. A run under four gives 0 and fails.
    const size_t yearDigits = dashed ? run : run - std::min<size_t>(run, 4);
    if (yearDigits < 4 || yearDigits > 6)
        return std::nullopt;
    int year = 0;
    for (size_t k = start; k < start + yearDigits; ++k)
        year = year * 10 + (text[k] - '0');
    c.i = start + yearDigits;
    year *= sign;

    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    long long micros = 0;
    // Each dash is optional on its own, so a mix of basic and extended forms is read as well.
    c.take('-');
    if (!c.digits(2, month))
        return std::nullopt;
    c.take('-');
    if (!c.digits(2, day))
        return std::nullopt;

    bool hasZone = false;
    int zoneMinutes = 0;
    if (c.peek() == 'T' || c.peek() == ' ') {
        ++c.i;
        if (!c.digits(2, hour))
            return std::nullopt;
        // Colons, minutes and seconds are all optional: "2024-03-01T06" reads as 06:00:00.
        c.take(':');
        if (c.isDigit()) {
            if (!c.digits(2, minute))
                return std::nullopt;
            c.take(':');
            if (c.isDigit()) {
                if (!c.digits(2, second))
                    return std::nullopt;
                if (c.peek() == '.' || c.peek() == ',') {
                    ++c.i;
                    if (!c.isDigit())
                        return std::nullopt;
                    // The first six fraction digits are kept, the seventh rounds and later ones
                    // are dropped; shorter fractions are scaled up. ",5" gives 500000 µs;
                    // ".1234567" gives 123457 µs.
                    int count = 0;
                    bool roundUp = false;
                    while (c.isDigit()) {
                        const int d = c.peek() - '0';
                        if (count < 6)
                            micros = micros * 10 + d;
                        else if (count == 6)
                            roundUp = d >= 5;
                        ++count;
                        ++c.i;
                    }
                    for (int k = count; k < 6; ++k)
                        micros *= 10;
                    if (roundUp)
                        ++micros;
                }
            }
        }
        c.take(' ');
        if (c.take('Z') || c.take('z')) {
            hasZone = true;
        } else if (c.peek() == '+' || c.peek() == '-') {
            const int zs = c.peek() == '-' ? -1 : 1;
            ++c.i;
            int zh = 0, zm = 0;
            if (!c.digits(2, zh))
                return std::nullopt;
            c.take(':');
            // Zone minutes are optional: "+01" and "+01:00" both give 60.
            if (c.isDigit() && !c.digits(2, zm))
                return std::nullopt;
            hasZone = true;
            // Subtracted from the wall time below: "06:19+01:00" becomes 05:19 UTC.
            zoneMinutes = zs * (zh * 60 + zm);
        }
    }
    if (!c.atEnd())
        return std::nullopt;
    // Hour 24 passes here so "24:00" can mean the end of the day; it is carried into the next day
    // below.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || minute > 59 || second > 59)
        return std::nullopt;

    // Only the years the writer prints (0000 to 9999) are readable: a wider
    // year would wrap inside the calendar types and turn a far future into a
    // far past, which decides last-writer-wins the wrong way.
    if (year < 0 || year > 9999)
        return std::nullopt;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                             std::chrono::day{unsigned(day)}};
    // Catches dates the range check lets through, such as February 30.
    if (!ymd.ok())
        return std::nullopt;
    const sys_days date{ymd};
    Timestamp result;
    if (hasZone) {
        result = Timestamp{date} + hours{hour} + minutes{minute} + seconds{second} + microseconds{micros} -
                 minutes{zoneMinutes};
    } else {
        // Local wall-clock time: let Qt apply the zone rules of that date.
        QDateTime local(QDate(year, month, day), QTime(hour % 24, minute, second), Qt::LocalTime);
        // QTime cannot hold hour 24, so midnight of the date is built and a day added.
        if (hour == 24)
            local = local.addDays(1);
        // The QTime carries whole seconds only, so the microseconds are added after Qt converts
        // the local time to UTC.
        result = fromMillis(local.toMSecsSinceEpoch()) + microseconds{micros};
    }
    // A zone or "24:00" can still carry an edge date across the writable
    // range; such an instant could not be written back, so it is unreadable.
    static constexpr Timestamp kFirst{sys_days{std::chrono::year{0} / 1 / 1}};
    static constexpr Timestamp kEnd{sys_days{std::chrono::year{10000} / 1 / 1}};
    // kEnd is exclusive, so the last readable instant is the final microsecond of year 9999.
    if (result < kFirst || result >= kEnd)
        return std::nullopt;
    return result;
}

Timestamp fromMillis(qint64 ms)
{
    return Timestamp{milliseconds{ms}};
}

qint64 toMillis(Timestamp t)
{
    // duration_cast truncates toward zero: -1500 µs gives -1 ms.
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

} // namespace tallowick::isotime
