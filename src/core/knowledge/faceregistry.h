#pragma once

#include "knowledge/facecontext.h"
#include "knowledge/noteface.h"
#include "models/note.h"

#include <QList>

namespace tallowick {

// Maps notes to their faces. The faces are immutable and stateless, so the
// registry keeps one shared object per face, made on first use and kept for
// the life of the process; the returned references never dangle.
class FaceRegistry
{
public:
    FaceRegistry() = delete;

    // Distill, section, flower, atlas, catalog, checklist and conflict have
    // faces of their own; every other kind shows the capture face.
    static const NoteFace &forKind(NoteKind kind);
    // A sticky window shows every note with the sticky face, ignoring its
    // kind; elsewhere the kind decides.
    static const NoteFace &resolve(const Note &note, const FaceContext &context);
    // The face's own suggestions; a face without any suggests captures at
    // the top level and captures and sections inside the tree.
    static QList<NoteKind> suggestedChildrenFor(const Note &note, const FaceContext &context);
    static const NoteFace &sticky();
};

} // namespace tallowick
