#pragma once

#include "models/note.h"

#include <QList>
#include <QString>

namespace tallowick {

// What sectionize gives back: new, unstored section notes and the parent's
// new body. The caller stores both or neither.
struct SectionizeResult
{
    QList<Note> children;
    QString parentBody;

    bool changed() const { return !children.isEmpty(); }
};

} // namespace tallowick
