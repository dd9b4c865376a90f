#pragma once

#include "knowledge/materialicon.h"

#include <QString>

namespace tallowick {

// One face action. The knowledge screen dispatches on `id`; the ids are
// shared vocabulary between the faces and that screen.
struct NoteAction
{
    QString id;
    QString label;
    MaterialIcon icon;

    bool operator==(const NoteAction &) const = default;
};

} // namespace tallowick
