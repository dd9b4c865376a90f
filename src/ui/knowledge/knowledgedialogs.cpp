/*
 * Builds the knowledge screens' dialogs so that none of them blocks. Each method assembles a
 * dialog, wires its buttons to accept or reject, shows it with open() and returns at once. The
 * answer arrives later, through the caller's callback, from the dialog's finished signal. Each
 * callback is moved into a shared_ptr, so the lambda connected to finished can be copied while one
 * owned callable remains. standard() hands out one shared instance, and the methods are virtual so
 * another instance can supply scripted answers.
 */
#include "knowledge/knowledgedialogs.h"

#include "shared/dialogrunner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <memory>

namespace tallowick {

KnowledgeDialogs &KnowledgeDialogs::standard()
{
    // A function-local static, built on first use and shared by every caller.
    static KnowledgeDialogs dialogs;
    return dialogs;
}

void KnowledgeDialogs::addField(QWidget *parent, std::function<void(std::optional<FieldEntry>)> done)
{
    QDialog *dialog = DialogRunner::makeDialog(parent, QStringLiteral("Add field"));
    auto *key = new QLineEdit(dialog);
    key->setObjectName(QStringLiteral("fieldKey"));
    key->setPlaceholderText(QStringLiteral("Key"));
    auto *value = new QLineEdit(dialog);
    value->setObjectName(QStringLiteral("fieldValue"));
    value->setPlaceholderText(QStringLiteral("Value"));
    dialog->layout()->addWidget(new QLabel(QStringLiteral("Key"), dialog));
    dialog->layout()->addWidget(key);
    dialog->layout()->addWidget(new QLabel(QStringLiteral("Value"), dialog));
    dialog->layout()->addWidget(value);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Add is the default button, so pressing Return in either line edit accepts the dialog.
    buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole)->setDefault(true);
    dialog->layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The shared_ptr keeps one callable alive for as long as the connected lambda exists, however
    // often Qt copies that lambda.
    auto callback = std::make_shared<decltype(done)>(std::move(done));
    // The dialog is the connection's context, so the handler goes away with the dialog. key and
    // value are its children and still exist when finished fires. An accepted dialog reports both
    // texts as typed, even when they are empty.
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, key, value](int result) {
        if (result == QDialog::Accepted)
            (*callback)(FieldEntry{key->text(), value->text()});
        else
            (*callback)(std::nullopt);
    });
    dialog->open();
    // Focus is set after open(), so typing starts in the key field.
    key->setFocus();
}

void KnowledgeDialogs::editField(QWidget *parent, const QString &key, const QString &value,
                                 std::function<void(EditChoice, QString)> done)
{
    QDialog *dialog = DialogRunner::makeDialog(parent, QStringLiteral("Edit · ") + key);
    auto *field = new QPlainTextEdit(value, dialog);
    field->setObjectName(QStringLiteral("fieldValue"));
    field->setMinimumHeight(120);
    dialog->layout()->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    auto *remove = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::DestructiveRole);
    remove->setProperty("tallowickDestructive", true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole)->setDefault(true);
    dialog->layout()->addWidget(buttons);
    // The choice starts as Cancel and is overwritten only by the Save and Delete handlers.
    auto choice = std::make_shared<EditChoice>(EditChoice::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, choice] {
        *choice = EditChoice::Save;
        dialog->accept();
    });
    // Delete also finishes the dialog as Accepted. Only the shared choice tells Save and Delete
    // apart.
    QObject::connect(remove, &QPushButton::clicked, dialog, [dialog, choice] {
        *choice = EditChoice::Delete;
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto callback = std::make_shared<decltype(done)>(std::move(done));
    // Any rejected finish reports Cancel, whatever was stored. The edited text is passed every
    // time, including with Cancel and Delete.
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, choice, field](int result) {
        (*callback)(result == QDialog::Accepted ? *choice : EditChoice::Cancel, field->toPlainText());
    });
    dialog->open();
    field->setFocus();
}

void KnowledgeDialogs::chooseImportFile(QWidget *parent, std::function<void(std::optional<QString>)> done)
{
    // Parented to the parent's top-level window, or to nothing when parent is null. The dialog
    // starts in the user's documents folder.
    auto *dialog =
        new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Import knowledge document"),
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                        QStringLiteral("Knowledge documents (*.json);;All files (*)"));
    // Deleted on close, so each call works with a new file dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    auto callback = std::make_shared<decltype(done)>(std::move(done));
    // Both a rejected dialog and an accepted one with no selected file report nothing.
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            (*callback)(files.first());
        else
            (*callback)(std::nullopt);
    });
    dialog->open();
}

void KnowledgeDialogs::showList(QWidget *parent, const QString &title, const QString &text,
                                const QStringList &items, std::function<void()> done)
{
    QDialog *dialog = DialogRunner::makeDialog(parent, title);
    auto *label = new QLabel(text, dialog);
    label->setWordWrap(true);
    // Plain text, so markup in the message is shown literally.
    label->setTextFormat(Qt::PlainText);
    dialog->layout()->addWidget(label);
    auto *list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("dialogList"));
    list->addItems(items);
    list->setWordWrap(true);
    list->setMinimumWidth(460);
    dialog->layout()->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    dialog->layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    auto callback = std::make_shared<std::function<void()>>(std::move(done));
    // done defaults to an empty function, so it is checked before it is called.
    QObject::connect(dialog, &QDialog::finished, dialog, [callback](int) {
        if (*callback)
            (*callback)();
    });
    dialog->open();
}

} // namespace tallowick
