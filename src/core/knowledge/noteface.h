#pragma once

#include "knowledge/materialicon.h"
#include "knowledge/noteaction.h"
#include "models/fieldmap.h"
#include "models/notekind.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tallowick {

// What the knowledge views offer for a note. Faces are stateless and shared
// for the whole process (FaceRegistry owns them); everything here is a
// read-only property, so one face object serves every note of its kind.
class NoteFace
{
public:
    virtual ~NoteFace() = default;

    virtual QString id() const = 0;
    virtual QString label() const = 0;
    virtual MaterialIcon icon() const = 0;
    // Shown in an empty body field.
    virtual QString bodyHint() const = 0;
    virtual QList<NoteKind> suggestedChildKinds() const { return {}; }
    // Keys a new note of this kind starts with in `fields`, each empty.
    virtual QStringList fieldScaffoldKeys() const { return {}; }
    virtual QList<NoteAction> actions() const { return {}; }
    // The node page shows the note without editing or saving.
    virtual bool readOnly() const { return false; }

    // Adds each scaffold key missing from `fields`, in order, with the empty
    // text; an existing value is never overwritten. True when a key was added.
    bool seedScaffold(FieldMap &fields) const;

protected:
    NoteFace() = default;
    NoteFace(const NoteFace &) = delete;
    NoteFace &operator=(const NoteFace &) = delete;
};

} // namespace tallowick
