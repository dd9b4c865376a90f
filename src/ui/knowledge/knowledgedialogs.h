#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace tallowick {

// The knowledge views' own questions beyond DialogRunner's: the field
// dialogs of the fields pane, the import file choice and the list of import
// warnings. Like DialogRunner, every dialog opens without blocking and
// answers through its callback; tests give the screen a scripted subclass.
class KnowledgeDialogs
{
public:
    virtual ~KnowledgeDialogs() = default;

    static KnowledgeDialogs &standard();

    struct FieldEntry
    {
        QString key;
        QString value;
    };
    // "Add field": Key and Value, "Cancel" / "Add". Nothing when cancelled.
    virtual void addField(QWidget *parent, std::function<void(std::optional<FieldEntry>)> done);

    enum class EditChoice { Cancel, Save, Delete };
    // "Edit · key" with the value in a multi-line field, "Delete" / "Cancel" /
    // "Save"; the value as edited comes with Save.
    virtual void editField(QWidget *parent, const QString &key, const QString &value,
                           std::function<void(EditChoice, QString)> done);

    // A knowledge import document to open; nothing when cancelled.
    virtual void chooseImportFile(QWidget *parent, std::function<void(std::optional<QString>)> done);

    // A title, a line of text and a list under it, with one "OK" button.
    virtual void showList(QWidget *parent, const QString &title, const QString &text, const QStringList &items,
                          std::function<void()> done = {});
};

} // namespace tallowick
