#pragma once

#include <boost/json.hpp>

#include <QString>
#include <QStringList>

#include <cstddef>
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

// How deeply a document may nest before it is refused as malformed. Boost's
// own default (32) refuses ordinary documents. The parser, the writers above,
// copies and destruction all recurse once per level; the parser takes about
// 100 bytes of stack a level (measured with and without sanitizers), so a
// document at the limit costs each walk about 100 KB, a small part of even a
// 1 MiB main-thread stack. Raise it only with that arithmetic redone.
inline constexpr std::size_t kMaxDepth = 1000;

// The options every parse of the program uses: kMaxDepth, otherwise strict
// JSON (no comments, no trailing commas).
boost::json::parse_options parseOptions();

// Parses a whole JSON text; nothing on malformed input or nesting deeper
// than kMaxDepth.
std::optional<boost::json::value> parse(std::string_view text, boost::json::storage_ptr storage = {});
// The same, reporting why a text was refused.
boost::json::value parse(std::string_view text, boost::system::error_code &ec,
                         boost::json::storage_ptr storage = {});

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
