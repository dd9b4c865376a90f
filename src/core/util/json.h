#pragma once

#include <boost/json.hpp>

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

namespace tallowick::json {

// Boost.JSON keeps key order, which the stored, exported and wire formats fix.
// Its own serializer prints doubles as "2.405E2"; every output of the program
// goes through these writers instead: doubles in shortest round-trip form,
// with ".0" when integral ("80.0").
std::string compact(const boost::json::value &v);
// Two spaces per level, ": " between key and value, "[]" and "{}" when empty.
std::string indented(const boost::json::value &v);

std::string formatDouble(double d);

// Parses a whole JSON text; nothing on malformed input.
std::optional<boost::json::value> parse(std::string_view text);

inline QString toQString(const boost::json::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline boost::json::string fromQString(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return boost::json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}
inline boost::json::value optionalText(const std::optional<QString> &s)
{
    if (!s)
        return nullptr;
    return fromQString(*s);
}
boost::json::array fromStringList(const QStringList &list);

// The ordinary textual rendering of a value: 12 gives "12", 2.5 "2.5", true
// "true", null "null", a text itself; lists and maps their compact JSON.
QString textForm(const boost::json::value &v);

// The JSON type of a value in words, for decode messages.
const char *kindName(const boost::json::value &v);

} // namespace tallowick::json
