/*
 * Picks which shared face object presents a note, and derives child-kind suggestions from that
 * face. Each face type lives in a function-local static inside shared<Face>(), built on its first
 * request and reused after. resolve checks the surface before the kind, and suggestedChildrenFor
 * builds on resolve.
 */
#include "faceregistry.h"

#include "knowledge/faces/atlasface.h"
#include "knowledge/faces/captureface.h"
#include "knowledge/faces/catalogface.h"
#include "knowledge/faces/checklistface.h"
#include "knowledge/faces/conflictface.h"
#include "knowledge/faces/distillface.h"
#include "knowledge/faces/flowerface.h"
#include "knowledge/faces/sectionface.h"
#include "knowledge/faces/stickyface.h"

namespace tallowick {

namespace {

// One static per Face type instantiated here, handed out as the NoteFace base.
template<class Face>
const NoteFace &shared()
{
    static const Face face;
    return face;
}

} // namespace

const NoteFace &FaceRegistry::forKind(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Distill:
        return shared<DistillFace>();
    case NoteKind::Section:
        return shared<SectionFace>();
    case NoteKind::Flower:
        return shared<FlowerFace>();
    case NoteKind::Atlas:
        return shared<AtlasFace>();
    case NoteKind::Catalog:
        return shared<CatalogFace>();
    case NoteKind::Checklist:
        return shared<ChecklistFace>();
    case NoteKind::Conflict:
        return shared<ConflictFace>();
    case NoteKind::Capture:
    // These kinds fall through to the capture face below. Listing them rather than using a default
    // lets a compiler warn when a new kind gets no decision.
    case NoteKind::Package:
    case NoteKind::Nest:
    case NoteKind::Unknown:
        break;
    }
    // Also reached for any value outside the listed enumerators.
    return shared<CaptureFace>();
}

const NoteFace &FaceRegistry::sticky()
{
    return shared<StickyFace>();
}

const NoteFace &FaceRegistry::resolve(const Note &note, const FaceContext &context)
{
    // Checked before the kind, so a sticky window never shows a kind's own face.
    if (context.surface == FaceSurface::StickyWindow)
        return sticky();
    return forKind(note.noteKind());
}

QList<NoteKind> FaceRegistry::suggestedChildrenFor(const Note &note, const FaceContext &context)
{
    QList<NoteKind> kinds = resolve(note, context).suggestedChildKinds();
    if (!kinds.isEmpty())
        return kinds;
    // Only a note with no parent that is also not isKnowledge() is limited to captures. A
    // parentless knowledge note still gets sections.
    if (!note.parentNoteId && !note.isKnowledge())
        return {NoteKind::Capture};
    return {NoteKind::Capture, NoteKind::Section};
}

} // namespace tallowick
