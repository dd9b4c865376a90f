#pragma once

#include "models/fieldmap.h"
#include "models/notekind.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tallowick {

// A recipe for a new knowledge note. Built-ins are fixed; a custom template
// reads its source note's body each time it is instantiated, so editing the
// source changes later notes while earlier ones keep their copies.
struct KnowledgeTemplate
{
    QString id;
    // The menu text and the title of every note made from the template.
    QString name;
    NoteKind kind = NoteKind::Capture;
    QString description;
    std::function<QString()> bodyBuilder;
    // Laid over the kind's scaffold keys in a new note.
    FieldMap fields;
    QStringList tags;
    bool isCustom = false;

    QString body() const { return bodyBuilder ? bodyBuilder() : QString(); }
};

} // namespace tallowick
