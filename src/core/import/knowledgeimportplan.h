#pragma once

#include "import/knowledgeimportnode.h"

#include <QList>
#include <QStringList>

namespace tallowick {

// What an import would store, in document order, and what the planner had to
// say about the document. Plain data: the note repository applies the nodes
// and a screen may show the warnings; planning itself never touches the vault.
struct KnowledgeImportPlan
{
    QList<KnowledgeImportNode> nodes;
    QStringList warnings;
};

} // namespace tallowick
