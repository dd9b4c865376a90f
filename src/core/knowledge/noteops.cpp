/*
 * Carries out the knowledge actions that rewrite notes: splitting a body into section children,
 * promoting a note to a distill, and restoring a conflict copy as a capture. Each works on Notes
 * in memory and stores nothing. sectionize builds the children through the section face's scaffold
 * and Note::create, and returns the parent's new body for the caller to apply. promote and
 * restoreAsCapture edit the note in place and return whether anything changed.
 */
#include "noteops.h"

#include "knowledge/faceregistry.h"
#include "knowledge/kindstyle.h"

#include <QRegularExpression>
#include <QStringList>

namespace tallowick {

namespace {

bool isBlank(const QString &line)
{
    return line.trimmed().isEmpty();
}

QString withoutTrailingSpace(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

struct PendingSection
{
    QString title;
    QStringList lines;
};

} // namespace

QString NoteOps::trimOuterBlank(const QString &text)
{
    // Only whole blank lines at either end go, and a surviving line keeps its own spaces: " \n x
    // \n\n" gives " x ". When every line is blank, the last one remains, so the result is that
    // line's white space.
    QStringList lines = text.split(u'\n');
    while (lines.size() > 1 && isBlank(lines.first()))
        lines.removeFirst();
    while (lines.size() > 1 && isBlank(lines.last()))
        lines.removeLast();
    return lines.join(u'\n');
}

SectionizeResult NoteOps::sectionize(const Note &note, qsizetype existingChildCount)
{
    QStringList preamble;
    QList<PendingSection> sections;
    std::optional<PendingSection> open;

    // Splits on '\n' only. The heading test ignores a CRLF '\r' because it strips trailing space,
    // but the stored lines keep it.
    for (const QString &line : note.body.split(u'\n')) {
        const QString t = withoutTrailingSpace(line);
        // Trailing space is gone, so "## " here is always followed by a
        // non-blank title; "###" lines stay inside the section above them.
        if (t.startsWith(QLatin1String("## ")) && !t.startsWith(QLatin1String("###"))) {
            // Closing the open section when the next heading arrives keeps sections in body order.
            if (open)
                sections.append(std::move(*open));
            // Drops "## " and trims, so "##  Title" gives "Title". "##Title" without the space is
            // not a heading and stays body text.
            open = PendingSection{t.mid(3).trimmed(), {}};
        } else if (open) {
            open->lines.append(line);
        } else {
            // Text before the first heading is kept for the parent body.
            preamble.append(line);
        }
    }
    if (open)
        sections.append(std::move(*open));

    SectionizeResult result;
    // With no heading, the body comes back unchanged and no children are made.
    if (sections.isEmpty()) {
        result.parentBody = note.body;
        return result;
    }

    const NoteFace &sectionFace = FaceRegistry::forKind(NoteKind::Section);
    // Children inherit the parent's origin, or "local" when it has none.
    const QString origin = note.origin.value_or(QStringLiteral("local"));
    for (qsizetype j = 0; j < sections.size(); ++j) {
        // Numbering continues after existing children. With 2 children already, the third new
        // section (j = 2) gets n = 4, sortOrder 4 and section_index "5".
        const qsizetype n = existingChildCount + j;
        NoteCreateOptions options;
        options.kind = NoteKind::Section;
        options.parentNoteId = note.uuid;
        options.sortOrder = n;
        options.origin = origin;
        // Seeding first creates both scaffold keys. section_index must be set afterwards, because
        // seeding never overwrites.
        sectionFace.seedScaffold(options.fields);
        options.fields.set(QStringLiteral("section_index"), QString::number(n + 1));
        // Each child's body is its lines rejoined, with blank lines trimmed at both ends.
        result.children.append(Note::create(sections[j].title, trimOuterBlank(sections[j].lines.join(u'\n')),
                                            std::move(options)));
    }

    QString body;
    // The parent body becomes the preamble, a blank line, kSectionsHeading, and one "- title" line
    // per child. For example, "Intro" with sections A and B gives "Intro\n\n" + heading + "\n-
    // A\n- B".
    const QString pre = trimOuterBlank(preamble.join(u'\n'));
    // An empty preamble adds nothing, so the body then starts at the heading.
    if (!pre.isEmpty())
        body += pre + QStringLiteral("\n\n");
    body += kSectionsHeading + u'\n';
    for (const Note &child : std::as_const(result.children))
        body += QStringLiteral("- ") + child.title + u'\n';
    // Drops the final newline after the last list item.
    result.parentBody = withoutTrailingSpace(body);
    return result;
}

bool NoteOps::promote(Note &note)
{
    bool changed = false;
    if (note.noteKind() != NoteKind::Distill) {
        // Only a change of kind clears hasChecklist.
        note.setNoteKind(NoteKind::Distill);
        note.hasChecklist = false;
        changed = true;
    }
    // Runs even for a note that is already a distill, filling any scaffold keys it lacks.
    if (FaceRegistry::forKind(NoteKind::Distill).seedScaffold(note.fields))
        changed = true;
    // A body that is blank or only white space is replaced by the skeleton. This always reports a
    // change, even when kind and fields were already right.
    if (note.body.trimmed().isEmpty()) {
        note.body = kindstyle::kDistillSkeleton;
        return true;
    }
    return changed;
}

bool NoteOps::restoreAsCapture(Note &note)
{
    // The marker the merge writes at the head of a conflict copy, found at the
    // start of any line and removed together with the white space after it.
    static const QRegularExpression marker(QStringLiteral("^<!--\\s*conflict of[\\s\\S]*?-->\\s*"),
                                           QRegularExpression::MultilineOption |
                                               QRegularExpression::UseUnicodePropertiesOption);

    bool changed = false;
    if (note.noteKind() != NoteKind::Capture) {
        note.setNoteKind(NoteKind::Capture);
        note.hasChecklist = false;
        changed = true;
    }
    // Drops exactly the conflict face's scaffold keys; other fields stay.
    for (const char *key : {"conflict_of", "conflict_version", "winner_version"}) {
        if (note.fields.remove(QString::fromLatin1(key)))
            changed = true;
    }
    // Only the first match is removed. With MultilineOption, '^' can match at any line start, and
    // the lazy part stops at the first "-->".
    const QRegularExpressionMatch match = marker.match(note.body);
    if (match.hasMatch() && match.capturedLength() > 0) {
        note.body.remove(match.capturedStart(), match.capturedLength());
        // Removing the marker reports a change even when kind and fields were already a capture's.
        return true;
    }
    return changed;
}

} // namespace tallowick
