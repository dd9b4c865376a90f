#pragma once

#include <boost/json.hpp>

#include <QString>

namespace tallowick {

// A typed link from one note to another ("related", "see-also", ...).
struct NoteLink
{
    QString targetNoteId;
    QString rel = QStringLiteral("related");

    boost::json::object toJson() const;
    // Both values must be text or null; anything else raises DecodeError.
    static NoteLink fromJson(const boost::json::object &o);

    bool operator==(const NoteLink &) const = default;
};

} // namespace tallowick
