#pragma once

#include <QString>

namespace tallowick {

// Declaration order matters: isKnowledge and the faces rely on it.
enum class NoteKind { Capture, Distill, Section, Flower, Atlas, Catalog, Checklist, Conflict, Package, Nest, Unknown };

namespace notekind {

// The stored name: "capture", "distill", ...
QString name(NoteKind kind);
// "NoteKind.capture", for diagnostics.
QString describe(NoteKind kind);
// Exact names first, then the lower-cased aliases ("bin", "ziplock", ...);
// the empty text is a capture, anything else unknown.
NoteKind parse(const QString &text);

} // namespace notekind
} // namespace tallowick
