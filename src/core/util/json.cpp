/*
 * Writes Boost.JSON values as compact or two-space indented text through one recursive writer that
 * escapes strings itself and prints doubles with formatDouble. compact and indented differ only in
 * the indent passed down; newline does nothing at indent zero, so one walk serves both. The writer
 * recurses once per nesting level. Parsing uses strict options with the depth cap, and the
 * remaining helpers render values as display text or name their kind for decode messages.
 */
#include "json.h"

#include <charconv>
#include <cmath>

namespace tallowick::json {

std::string formatDouble(double d)
{
    // NaN and the infinities are printed as these bare words.
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // to_chars without a format gives the shortest text that reads back to the same double; 64
    // bytes holds any such text.
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string out(buf, res.ptr);
    // An integral double such as 80 prints as "80", so ".0" is added; "1e+20" already has an
    // exponent and is left alone.
    if (out.find_first_of(".eE") == std::string::npos)
        out += ".0";
    return out;
}

namespace {

void writeString(std::string &out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : s) {
        // Compared as unsigned, so UTF-8 bytes from 0x80 up pass through unchanged instead of
        // counting as control characters.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

void newline(std::string &out, int indent, int depth)
{
    if (indent <= 0)
        return;
    out.push_back('\n');
    // indent × depth spaces: depth 2 at indent 2 gives four spaces.
    out.append(size_t(indent * depth), ' ');
}

void write(std::string &out, const boost::json::value &v, int indent, int depth)
{
    switch (v.kind()) {
    case boost::json::kind::null:
        out += "null";
        break;
    case boost::json::kind::bool_:
        out += v.get_bool() ? "true" : "false";
        break;
    case boost::json::kind::int64:
        out += std::to_string(v.get_int64());
        break;
    case boost::json::kind::uint64:
        out += std::to_string(v.get_uint64());
        break;
    case boost::json::kind::double_:
        out += formatDouble(v.get_double());
        break;
    case boost::json::kind::string:
        writeString(out, v.get_string());
        break;
    case boost::json::kind::array: {
        const auto &a = v.get_array();
        // Empty containers print closed up, with no newline inside, in both modes.
        if (a.empty()) {
            out += "[]";
            break;
        }
        out.push_back('[');
        bool first = true;
        for (const auto &e : a) {
            if (!first)
                out.push_back(',');
            first = false;
            newline(out, indent, depth + 1);
            write(out, e, indent, depth + 1);
        }
        // The closing bracket goes back to the container's own depth.
        newline(out, indent, depth);
        out.push_back(']');
        break;
    }
    case boost::json::kind::object: {
        const auto &o = v.get_object();
        if (o.empty()) {
            out += "{}";
            break;
        }
        out.push_back('{');
        bool first = true;
        for (const auto &kv : o) {
            if (!first)
                out.push_back(',');
            first = false;
            newline(out, indent, depth + 1);
            writeString(out, kv.key());
            out += indent > 0 ? ": " : ":";
            write(out, kv.value(), indent, depth + 1);
        }
        newline(out, indent, depth);
        out.push_back('}');
        break;
    }
    }
}

} // namespace

std::string compact(const boost::json::value &v)
{
    std::string out;
    out.reserve(256);
    write(out, v, 0, 0);
    return out;
}

std::string indented(const boost::json::value &v)
{
    std::string out;
    out.reserve(256);
    write(out, v, 2, 0);
    return out;
}

boost::json::parse_options parseOptions()
{
    boost::json::parse_options options;
    // Only the depth changes; every other option keeps Boost's strict default.
    options.max_depth = kMaxDepth;
    return options;
}

std::optional<boost::json::value> parse(std::string_view text, boost::json::storage_ptr storage)
{
    boost::system::error_code ec;
    // Calls the error-code overload below and turns any failure into nothing.
    boost::json::value v = parse(text, ec, std::move(storage));
    if (ec)
        return std::nullopt;
    return v;
}

boost::json::value parse(std::string_view text, boost::system::error_code &ec,
                         boost::json::storage_ptr storage)
{
    return boost::json::parse(text, ec, std::move(storage), parseOptions());
}

boost::json::array fromStringList(const QStringList &list)
{
    boost::json::array a;
    a.reserve(size_t(list.size()));
    for (const QString &s : list)
        a.emplace_back(fromQString(s));
    return a;
}

QString textForm(const boost::json::value &v)
{
    switch (v.kind()) {
    case boost::json::kind::string:
        // Text is returned without quotes; doubles go through formatDouble so 2.5 gives "2.5";
        // integers, booleans and containers use compact, so 12 gives "12".
        return toQString(v.get_string());
    case boost::json::kind::null:
        return QStringLiteral("null");
    case boost::json::kind::double_:
        return QString::fromStdString(formatDouble(v.get_double()));
    default:
        return QString::fromStdString(compact(v));
    }
}

const char *kindName(const boost::json::value &v)
{
    switch (v.kind()) {
    case boost::json::kind::null:
        return "null";
    case boost::json::kind::bool_:
        return "a boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
        return "an integer";
    case boost::json::kind::double_:
        return "a number";
    case boost::json::kind::string:
        return "a text";
    case boost::json::kind::array:
        return "a list";
    case boost::json::kind::object:
        return "a map";
    }
    // Reached only for a kind outside the cases above.
    return "a value";
}

} // namespace tallowick::json
