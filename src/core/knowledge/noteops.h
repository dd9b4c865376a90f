#pragma once

#include "knowledge/sectionizeresult.h"
#include "models/note.h"

#include <QString>

namespace tallowick {

// The knowledge face actions that reshape a note. They never touch the
// vault: they change the given note in place or build new notes, keep every
// uuid, and report whether anything changed so the caller knows to store.
class NoteOps
{
public:
    NoteOps() = delete;

    // The index heading written into a sectionized parent.
    static inline const QString kSectionsHeading = QStringLiteral("## Sections");

    // Splits the body at its level-two headings into section notes numbered
    // after the note's existing children, and gives the parent body that
    // keeps the preamble and lists the sections.
    static SectionizeResult sectionize(const Note &note, qsizetype existingChildCount);
    // Makes the note a distill: kind, distill scaffold keys (existing values
    // kept) and, for an empty body, the distill skeleton.
    static bool promote(Note &note);
    // Makes the note a plain capture again: kind, conflict keys dropped, and
    // the first conflict marker removed from the body.
    static bool restoreAsCapture(Note &note);
    // Drops blank lines at both ends; inner lines stay as they are, and one
    // blank line remains when every line is blank.
    static QString trimOuterBlank(const QString &text);
};

} // namespace tallowick
