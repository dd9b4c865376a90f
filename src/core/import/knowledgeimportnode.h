#pragma once

#include "models/note.h"

namespace tallowick {

// One planned node: the ready-made note the vault will receive.
struct KnowledgeImportNode
{
    Note note;
};

} // namespace tallowick
