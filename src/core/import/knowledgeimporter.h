#pragma once

#include "import/knowledgeimportdocument.h"
#include "import/knowledgeimportnode.h"
#include "import/knowledgeimportplan.h"

#include <boost/json.hpp>

#include <QString>

#include <string_view>

namespace tallowick {

// Turns a knowledge import document into a plan of ready-made notes,
// tolerating missing and alternative keys. A node that cannot be read is
// skipped with a warning; only a document that cannot be read at all fails.
// Holds nothing but its source tag, the origin of nodes that name none.
class KnowledgeImporter
{
public:
    static inline const QString kDemoSourceTag = QStringLiteral("seed:tuvo-pipeline");

    explicit KnowledgeImporter(QString sourceTag = kDemoSourceTag);

    const QString &sourceTag() const { return m_sourceTag; }

    // Raises KnowledgeImportError when the document itself is unreadable.
    KnowledgeImportPlan planFromJson(std::string_view text) const;
    KnowledgeImportPlan planFromJson(const QString &text) const;
    KnowledgeImportPlan planFromDocument(const KnowledgeImportDocument &document) const;
    // Raises KnowledgeImportError (or DecodeError, for a link) naming the key
    // whose value has the wrong type.
    KnowledgeImportNode mapNode(const boost::json::object &node,
                                const KnowledgeImportDocument &document) const;

private:
    QString m_sourceTag;
};

} // namespace tallowick
