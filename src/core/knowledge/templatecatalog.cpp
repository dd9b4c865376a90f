/*
 * Builds the list of knowledge templates and turns a chosen one into a new note. builtins()
 * returns nine fixed templates, fromVault() wraps each live note whose is_template field reads
 * "true" in any letter case, and all() joins them with the built-ins first. Each template carries
 * a bodyBuilder closure: a built-in captures a fixed body, while a custom one captures its source
 * note, so the body is read when the template is used. instantiate() puts the template's own
 * fields over the kind's scaffold fields and passes everything to Note::create. markAsTemplate()
 * sets the two marker fields that fromVault() later reads and strips.
 */
#include "templatecatalog.h"

#include "knowledge/faceregistry.h"
#include "knowledge/kindstyle.h"

namespace tallowick {

namespace {

// Wraps one built-in template. The body is captured by value, so every call of the builder returns
// the same text. The id is read as Latin-1 and the name as UTF-8.
KnowledgeTemplate builtin(const char *id, const char *name, NoteKind kind, const QString &description,
                          const QString &body, FieldMap fields = {}, QStringList tags = {})
{
    KnowledgeTemplate t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromUtf8(name);
    t.kind = kind;
    t.description = description;
    t.bodyBuilder = [body] { return body; };
    t.fields = std::move(fields);
    t.tags = std::move(tags);
    return t;
}

} // namespace

QList<KnowledgeTemplate> TemplateCatalog::builtins()
{
    using kindstyle::starterBody;
    // This one empty text is the blank value of the scaffold fields and also the body of the
    // section, catalog and capture templates.
    const QString empty;
    return {
        builtin("tpl.atlas", "Atlas (root map)", NoteKind::Atlas,
                QStringLiteral("Domain root — flowers & distills hang below"), starterBody(NoteKind::Atlas)),
        builtin("tpl.flower", "Flower (topic cluster)", NoteKind::Flower,
                QStringLiteral("Topic cluster under an atlas"), starterBody(NoteKind::Flower),
                {{QStringLiteral("mission_band"), empty}}),
        builtin("tpl.distill", "Distill (walkthrough)", NoteKind::Distill,
                QStringLiteral("Encyclopedia mass — body-first"), starterBody(NoteKind::Distill),
                {{QStringLiteral("coverage"), empty},
                 {QStringLiteral("mode"), empty},
                 {QStringLiteral("source_file"), empty}}),
        builtin("tpl.section", "Section (H2 chapter)", NoteKind::Section,
                QStringLiteral("Numbered chapter under a distill"), empty,
                {{QStringLiteral("section_index"), empty}, {QStringLiteral("atlas_role"), empty}}),
        builtin("tpl.catalog", "Catalog (index)", NoteKind::Catalog, QStringLiteral("Curated list of links"),
                empty),
        builtin("tpl.checklist", "Checklist", NoteKind::Checklist, QStringLiteral("Actionable list face"),
                starterBody(NoteKind::Checklist)),
        builtin("tpl.capture", "Capture (leaf note)", NoteKind::Capture,
                QStringLiteral("Quick capture under any parent"), empty),
        // The two spaces after "**When:**" and "**Who:**" are Markdown line
        // breaks and part of the template.
        builtin("tpl.meeting", "Meeting notes", NoteKind::Capture, QStringLiteral("Custom body scaffold"),
                QStringLiteral("# Meeting\n\n**When:**  \n**Who:**  \n**Agenda**\n\n- "
                               "\n\n**Notes**\n\n**Actions**\n\n- [ ] \n"),
                {{QStringLiteral("template_role"), QStringLiteral("meeting")}}, {QStringLiteral("meeting")}),
        builtin("tpl.decision", "Decision record", NoteKind::Distill,
                QStringLiteral("Context · options · decision · follow-ups"),
                QStringLiteral("# Decision\n\n## Context\n\n## Options\n\n1. \n2. \n\n## Decision\n\n## "
                               "Follow-ups\n\n- [ ] \n"),
                {{QStringLiteral("template_role"), QStringLiteral("decision")}},
                {QStringLiteral("decision")}),
    };
}

QList<KnowledgeTemplate> TemplateCatalog::fromVault(const QList<NotePtr> &notes)
{
    QList<KnowledgeTemplate> out;
    for (const NotePtr &note : notes) {
        // Skips null pointers, tombstoned notes and unmarked notes. "TRUE" or "True" counts as
        // marked, but "yes" or "1" does not.
        if (!note || note->tombstone || note->fields.value(kIsTemplateKey).toLower() != QLatin1String("true"))
            continue;
        KnowledgeTemplate t;
        // The "custom." prefix keeps these ids apart from the "tpl." built-ins. The id later goes
        // into the origin of every note made from the template.
        t.id = QStringLiteral("custom.") + note->uuid;
        t.name = note->displayTitle();
        t.kind = note->noteKind();
        t.description = note->fields.get(kTemplateDescKey).value_or(QStringLiteral("Custom template"));
        t.bodyBuilder = [source = note] { return source->body; };
        // Field order follows the source note, because set() appends each new key at the end.
        for (const auto &[key, value] : note->fields) {
            if (key != kIsTemplateKey && key != kTemplateDescKey)
                t.fields.set(key, value);
        }
        t.tags = note->tagIds;
        t.isCustom = true;
        out.append(std::move(t));
    }
    return out;
}

QList<KnowledgeTemplate> TemplateCatalog::all(const QList<NotePtr> &notes)
{
    return builtins() + fromVault(notes);
}

Note TemplateCatalog::instantiate(const KnowledgeTemplate &tpl, const std::optional<QString> &parentUuid,
                                  qint64 sortOrder)
{
    NoteCreateOptions options;
    // The scaffold is seeded first and the template's fields are written after it, so a key
    // present in both ends up with the template's value.
    FaceRegistry::forKind(tpl.kind).seedScaffold(options.fields);
    for (const auto &[key, value] : tpl.fields)
        options.fields.set(key, value);
    options.parentNoteId = parentUuid;
    options.sortOrder = sortOrder;
    options.kind = tpl.kind;
    // Gives, for example, "template:tpl.flower" or "template:custom.<uuid>".
    options.origin = QStringLiteral("template:") + tpl.id;
    options.tagIds = tpl.tags;
    // Note::create makes a checklist kind a checklist note.
    return Note::create(tpl.name, tpl.body(), std::move(options));
}

void TemplateCatalog::markAsTemplate(Note &note, const QString &description)
{
    note.fields.set(kIsTemplateKey, QStringLiteral("true"));
    // A blank or whitespace-only description leaves any existing template_desc as it is. If none
    // was ever set, fromVault shows "Custom template".
    const QString desc = description.trimmed();
    if (!desc.isEmpty())
        note.fields.set(kTemplateDescKey, desc);
}

} // namespace tallowick
