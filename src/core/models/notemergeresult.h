#pragma once

#include "models/note.h"

#include <optional>

namespace tallowick {

// The outcome of a last-writer-wins merge: the note to store under the
// shared uuid, and a new conflict copy holding the overwritten text when the
// merge replaced a different title or body.
struct NoteMergeResult
{
    Note winner;
    std::optional<Note> conflict;
};

} // namespace tallowick
