/*
 * Builds and reads the sync wire envelope. encode wraps an event name and a data object into one
 * compact JSON object. decode parses text with the program's depth-capped parse options and
 * accepts only objects whose "event" and "data", when present, have the expected kinds. eventOf
 * and dataOf then read those fields without throwing, and readPeerNote turns a peer's note object
 * into a Note only when it names a uuid.
 */
#include "syncwire.h"

#include "models/decodeerror.h"
#include "util/json.h"

namespace tallowick::syncwire {

QString encode(const QString &event, const boost::json::object &data)
{
    boost::json::object envelope;
    // Boost.JSON keeps insertion order and the compact writer prints it, so emplacing in this
    // order keeps "event" ahead of "data" on the wire.
    envelope.reserve(2);
    envelope.emplace("event", json::fromQString(event));
    envelope.emplace("data", data);
    return QString::fromStdString(json::compact(envelope));
}

std::optional<boost::json::object> decode(const QString &text, std::string &error)
{
    const QByteArray utf8 = text.toUtf8();
    boost::system::error_code ec;
    // Going through json::parse applies kMaxDepth; the error code's message becomes the reason
    // given to the caller.
    boost::json::value v = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())), ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    if (!v.is_object()) {
        error = std::string("expected a JSON object, got ") + json::kindName(v);
        return std::nullopt;
    }
    boost::json::object &o = v.get_object();
    if (const auto *e = o.if_contains("event"); e && !e->is_string()) {
        error = std::string("\"event\" is ") + json::kindName(*e) + ", not text";
        return std::nullopt;
    }
    if (const auto *d = o.if_contains("data"); d && !d->is_object()) {
        error = std::string("\"data\" is ") + json::kindName(*d) + ", not an object";
        return std::nullopt;
    }
    // The object is moved out of the parsed value rather than copied.
    return std::move(o);
}

QString eventOf(const boost::json::object &envelope)
{
    if (const auto *e = envelope.if_contains("event"); e && e->is_string())
        return json::toQString(e->get_string());
    return QString();
}

const boost::json::object *dataOf(const boost::json::object &envelope)
{
    if (const auto *d = envelope.if_contains("data"); d && d->is_object())
        return &d->get_object();
    return nullptr;
}

Note readPeerNote(const boost::json::object &o)
{
    const boost::json::value *uuid = o.if_contains("uuid");
    // A missing or null uuid is refused before Note::fromJson runs; an empty one can only be seen
    // in its result, hence the second check.
    if (!uuid || uuid->is_null())
        throw DecodeError("a note without a uuid");
    Note note = Note::fromJson(o);
    if (note.uuid.isEmpty())
        throw DecodeError("a note with an empty uuid");
    return note;
}

} // namespace tallowick::syncwire
