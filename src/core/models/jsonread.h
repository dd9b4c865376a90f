#pragma once

#include "util/isotime.h"

#include <boost/json.hpp>

#include <QString>

#include <optional>

namespace tallowick::jsonread {

// Typed readers for the strict records: a missing key or null yields nothing,
// a value of another type raises DecodeError naming "<record>.<key>".
std::optional<QString> text(const boost::json::object &o, const char *record, const char *key);
QString requiredText(const boost::json::object &o, const char *record, const char *key);
std::optional<qint64> integer(const boost::json::object &o, const char *record, const char *key);
std::optional<double> real(const boost::json::object &o, const char *record, const char *key);
std::optional<bool> boolean(const boost::json::object &o, const char *record, const char *key);
// A present time must be text; unparsable text yields nothing.
std::optional<Timestamp> time(const boost::json::object &o, const char *record, const char *key);
const boost::json::array *array(const boost::json::object &o, const char *record, const char *key);

// The lenient integer of notes: null gives the fallback, numbers are
// truncated towards zero, anything else is read as decimal text.
qint64 lenientInt(const boost::json::value *v, qint64 fallback);

} // namespace tallowick::jsonread
