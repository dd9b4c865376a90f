/*
 * Implements the strict typed readers and the lenient integer used when decoding records. Each
 * strict reader treats a missing key and JSON null alike as absent. It returns the value when the
 * JSON type fits and otherwise throws DecodeError through wrongType(). requiredText() builds on
 * text() and turns absence into its own DecodeError. lenientInt() never throws: it saturates,
 * truncates or parses decimal text, and takes the fallback for anything else.
 */
#include "jsonread.h"

#include "models/decodeerror.h"
#include "util/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tallowick::jsonread {

namespace {

const boost::json::value *present(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    if (!v || v->is_null())
        return nullptr;
    return v;
}

[[noreturn]] void wrongType(const boost::json::value &v, const char *record, const char *key,
                            const char *expected)
{
    // For example, a number under Folder's uuid gives "Folder.uuid: expected a text, found "
    // followed by json::kindName's word for the value.
    throw DecodeError(std::string(record) + "." + key + ": expected " + expected + ", found " +
                      json::kindName(v));
}

} // namespace

std::optional<QString> text(const boost::json::object &o, const char *record, const char *key)
{
    const auto *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(*v, record, key, "a text");
    return json::toQString(v->get_string());
}

QString requiredText(const boost::json::object &o, const char *record, const char *key)
{
    auto t = text(o, record, key);
    if (!t)
        throw DecodeError(std::string(record) + "." + key + " is required");
    return *t;
}

std::optional<qint64> integer(const boost::json::object &o, const char *record, const char *key)
{
    const auto *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    // An unsigned value is accepted only up to the qint64 maximum. A larger one, such as 2^64−1,
    // raises a type error instead of wrapping to a negative number.
    if (v->is_uint64() && v->get_uint64() <= uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(v->get_uint64());
    wrongType(*v, record, key, "an integer");
}

std::optional<double> real(const boost::json::object &o, const char *record, const char *key)
{
    const auto *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (v->is_double())
        return v->get_double();
    if (v->is_int64())
        return double(v->get_int64());
    if (v->is_uint64())
        return double(v->get_uint64());
    wrongType(*v, record, key, "a number");
}

std::optional<bool> boolean(const boost::json::object &o, const char *record, const char *key)
{
    const auto *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_bool())
        wrongType(*v, record, key, "a boolean");
    return v->get_bool();
}

std::optional<Timestamp> time(const boost::json::object &o, const char *record, const char *key)
{
    const auto *v = present(o, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(*v, record, key, "a time text");
    const auto &s = v->get_string();
    return isotime::parse(std::string_view(s.data(), s.size()));
}

const boost::json::array *array(const boost::json::object &o, const char *record, const char *key)
{
    const auto *v = present(o, key);
    if (!v)
        return nullptr;
    if (!v->is_array())
        wrongType(*v, record, key, "a list");
    return &v->get_array();
}

qint64 lenientInt(const boost::json::value *v, qint64 fallback)
{
    if (!v || v->is_null())
        return fallback;
    if (v->is_int64())
        return v->get_int64();
    if (v->is_uint64())
        return v->get_uint64() > uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(v->get_uint64());
    if (v->is_double()) {
        const double d = std::trunc(v->get_double());
        // NaN and the infinities have no integer value, so they take the fallback.
        if (!std::isfinite(d))
            return fallback;
        // The bound ±9.2e18 lies just inside the qint64 range. Clamping before the cast keeps
        // out-of-range doubles from being converted; for example, 1e19 becomes the maximum.
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    // Decimal text only: an optional sign and digits, blanks around it
    // ignored. Hex, exponents and digit separators are not numbers here.
    const QByteArray s = json::textForm(*v).trimmed().toLatin1();
    const char *first = s.constData();
    const char *const last = first + s.size();
    const char *digits = first;
    // A leading '+' is skipped, because from_chars rejects it. A '-' stays in place for from_chars
    // but is left out of the digit check.
    if (first != last && *first == '+')
        first = digits = first + 1;
    else if (first != last && *first == '-')
        digits = first + 1;
    // Rejects "", "-", "+" and anything containing a non-digit. For example, " 42 " passes after
    // trimming, but "4 2" and "0x10" do not.
    if (digits == last || !std::all_of(digits, last, [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    qint64 parsed = 0;
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // from_chars reports too many digits, such as twenty nines, as an error, so such text takes
    // the fallback instead of saturating.
    if (ec != std::errc() || end != last)
        return fallback;
    return parsed;
}

} // namespace tallowick::jsonread
