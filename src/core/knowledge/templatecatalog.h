#pragma once

#include "knowledge/knowledgetemplate.h"
#include "models/note.h"

#include <QList>
#include <QString>

namespace tallowick {

// The templates offered when adding a knowledge node: nine built-ins, then
// every vault note marked as a template. Stateless; the list is rebuilt from
// the notes each time it is asked for.
class TemplateCatalog
{
public:
    TemplateCatalog() = delete;

    // Field keys a custom template's source note carries; they describe the
    // template and never reach the notes made from it.
    static inline const QString kIsTemplateKey = QStringLiteral("is_template");
    static inline const QString kTemplateDescKey = QStringLiteral("template_desc");

    static QList<KnowledgeTemplate> builtins();
    // The live notes are kept by the templates so each instantiation reads
    // the source note's body as it is then.
    static QList<KnowledgeTemplate> fromVault(const QList<NotePtr> &notes);
    static QList<KnowledgeTemplate> all(const QList<NotePtr> &notes);
    // A new, unstored child note made from the template.
    static Note instantiate(const KnowledgeTemplate &tpl, const std::optional<QString> &parentUuid,
                            qint64 sortOrder);
    // Marks the note object as a custom template; the caller stores it.
    static void markAsTemplate(Note &note, const QString &description);
};

} // namespace tallowick
