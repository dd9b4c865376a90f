#pragma once

#include "models/note.h"

#include <boost/json.hpp>

#include <QString>

#include <optional>
#include <string>

namespace tallowick::syncwire {

inline const QString kAppVersion = QStringLiteral("2.0.0-alpha.1");
inline const QString kWsPath = QStringLiteral("/ws");

// Largest message a connection may send before its hello is accepted: a
// hello is a few hundred bytes, and a stranger must not make this device
// buffer more than this.
inline constexpr quint64 kMaxMessageBeforeHello = 64 * 1024;
// Largest message of a verified connection: room for the full note dump of
// a large vault.
inline constexpr quint64 kMaxMessageAfterHello = quint64(128) * 1024 * 1024;

// One sync message: {"event": event, "data": data}, keys in that order.
QString encode(const QString &event, const boost::json::object &data);

// A message as both ends read it: a JSON object whose "event", when present,
// is text and whose "data", when present, is an object. Anything else is
// unreadable and the reason is given in error.
std::optional<boost::json::object> decode(const QString &text, std::string &error);

// "event" as text, empty when missing.
QString eventOf(const boost::json::object &envelope);
// "data" when it is present.
const boost::json::object *dataOf(const boost::json::object &envelope);

// A note sent by a peer. Unlike a stored record, it must name its uuid (as
// non-empty text): a note without one would become a different made-up
// note on every receiver. Raises DecodeError for an unreadable note.
Note readPeerNote(const boost::json::object &o);

} // namespace tallowick::syncwire
