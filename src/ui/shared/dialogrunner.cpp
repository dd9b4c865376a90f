/*
 * Builds small modal dialogs in code and hands the user's answer to a callback instead of
 * blocking. Each method starts from makeDialog, adds its inputs and buttons, wires button roles to
 * accept or reject, and connects the dialog's finished signal to the callback, turning the result
 * code and the inputs' state into the answer: a bool, optional text, an optional list, or a chosen
 * index where -1 means none. Dialogs are shown with open(), so every method returns before the
 * user answers, and each dialog deletes itself once closed.
 */
#include "shared/dialogrunner.h"
#include "theme/tallowicktheme.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <memory>

namespace tallowick {

namespace {

// The callback runs once, whichever way the dialog ends.
template<class T>
std::shared_ptr<std::function<void(T)>> once(std::function<void(T)> done)
{
    // The callback sits behind a shared pointer, so the lambda connected to finished can be copied
    // while every copy refers to the one function.
    return std::make_shared<std::function<void(T)>>(std::move(done));
}

} // namespace

QDialog *DialogRunner::makeDialog(QWidget *parent, const QString &title)
{
    // The dialog belongs to the asking widget's top-level window; a null parent gives a dialog
    // with no parent.
    auto *dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("tallowickDialog"));
    dialog->setWindowTitle(title);
    // Deleted once closed, so no caller deletes it; its child widgets and the connections made
    // with it as context go with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(18);
    heading->setFont(f);
    layout->addWidget(heading);
    return dialog;
}

DialogRunner &DialogRunner::standard()
{
    // A function-local static: one shared runner, created on first use.
    static DialogRunner runner;
    return runner;
}

void DialogRunner::confirmDelete(QWidget *parent, const QString &title, const QString &text,
                                 std::function<void()> onDelete)
{
    // The QPointer turns null if the asking widget is destroyed while the dialog is open, and then
    // onDelete is skipped even after Delete.
    QPointer<QWidget> asker(parent);
    confirm(
        parent, title, text, QStringLiteral("Cancel"), QStringLiteral("Delete"),
        [asker, onDelete = std::move(onDelete)](bool yes) {
            if (yes && asker)
                onDelete();
        },
        Tone::Destructive);
}

void DialogRunner::confirm(QWidget *parent, const QString &title, const QString &text,
                           const QString &cancelLabel, const QString &acceptLabel,
                           std::function<void(bool)> done, Tone tone)
{
    QDialog *dialog = makeDialog(parent, title);
    auto *body = new QLabel(text, dialog);
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    dialog->layout()->addWidget(body);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(cancelLabel, QDialogButtonBox::RejectRole);
    QPushButton *accept = buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole);
    // The default button, so Enter accepts.
    accept->setDefault(true);
    if (tone == Tone::Destructive)
        accept->setProperty("tallowickDestructive", true);
    dialog->layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto callback = once(std::move(done));
    // Only the accept button yields Accepted; Cancel, Escape or closing the window give false.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [callback](int result) { (*callback)(result == QDialog::Accepted); });
    dialog->open();
}

void DialogRunner::askText(QWidget *parent, const QString &title, const QString &hint, const QString &initial,
                           const QString &acceptLabel, std::function<void(std::optional<QString>)> done)
{
    QDialog *dialog = makeDialog(parent, title);
    auto *field = new QLineEdit(initial, dialog);
    field->setObjectName(QStringLiteral("dialogField"));
    field->setPlaceholderText(hint);
    dialog->layout()->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole)->setDefault(true);
    dialog->layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto callback = once(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, field](int result) {
        (*callback)(result == QDialog::Accepted ? std::optional<QString>(field->text()) : std::nullopt);
    });
    dialog->open();
    field->setFocus();
}

void DialogRunner::choose(QWidget *parent, const QString &title, const QStringList &options,
                          std::function<void(int)> done)
{
    QDialog *dialog = makeDialog(parent, title);
    // Stays -1 unless an option is pressed; with no Cancel button, Escape or closing the window
    // leaves it so.
    auto chosen = std::make_shared<int>(-1);
    for (int i = 0; i < options.size(); ++i) {
        auto *option = new QPushButton(options.at(i), dialog);
        option->setObjectName(QStringLiteral("dialogOption"));
        option->setFlat(true);
        dialog->layout()->addWidget(option);
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, chosen, i] {
            *chosen = i;
            dialog->accept();
        });
    }
    auto callback = once(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, chosen](int) { (*callback)(*chosen); });
    dialog->open();
}

void DialogRunner::askForm(QWidget *parent, const QString &title, const QList<FormField> &fields,
                           const QString &acceptLabel, std::function<void(std::optional<QStringList>)> done)
{
    QDialog *dialog = makeDialog(parent, title);
    dialog->setMinimumWidth(360);
    auto *form = new QFormLayout;
    QList<QWidget *> inputs;
    for (const FormField &f : fields) {
        // A field without choices becomes a line edit; one with choices becomes a combo box.
        if (f.choices.isEmpty()) {
            auto *edit = new QLineEdit(f.value, dialog);
            edit->setObjectName(QStringLiteral("dialogField"));
            edit->setPlaceholderText(f.hint);
            form->addRow(f.label, edit);
            inputs.append(edit);
        } else {
            auto *box = new QComboBox(dialog);
            box->setObjectName(QStringLiteral("dialogChoice"));
            box->addItems(f.choices);
            // A value not among the choices gives indexOf -1, raised to 0, so the first choice is
            // shown.
            box->setCurrentIndex(std::max(0, int(f.choices.indexOf(f.value))));
            form->addRow(f.label, box);
            inputs.append(box);
        }
    }
    // makeDialog always lays the dialog out with a QVBoxLayout, so this cast holds.
    static_cast<QVBoxLayout *>(dialog->layout())->addLayout(form);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole)->setDefault(true);
    dialog->layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto callback = once(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, inputs](int result) {
        if (result != QDialog::Accepted) {
            (*callback)(std::nullopt);
            return;
        }
        QStringList values;
        // One value per field, in field order: a line edit's text or a combo box's current text.
        for (QWidget *input : inputs) {
            if (auto *edit = qobject_cast<QLineEdit *>(input))
                values.append(edit->text());
            else if (auto *box = qobject_cast<QComboBox *>(input))
                values.append(box->currentText());
        }
        (*callback)(values);
    });
    dialog->open();
    if (!inputs.isEmpty())
        inputs.first()->setFocus();
}

void DialogRunner::askNumber(QWidget *parent, const QString &title, const QString &label,
                             const QString &suffix, const QString &initial, const QString &acceptLabel,
                             std::function<void(std::optional<QString>)> done)
{
    QDialog *dialog = makeDialog(parent, title);
    auto *caption = new QLabel(label, dialog);
    dialog->layout()->addWidget(caption);
    auto *row = new QHBoxLayout;
    auto *field = new QLineEdit(initial, dialog);
    field->setObjectName(QStringLiteral("dialogField"));
    // The validator, owned by the field, only blocks typing that cannot become an integer; the
    // answer is still text and can be an unfinished entry such as an empty string, so callers
    // parse it.
    field->setValidator(new QIntValidator(field));
    field->selectAll();
    // The caption's mnemonic moves focus to the field.
    caption->setBuddy(field);
    row->addWidget(field, 1);
    row->addWidget(new QLabel(suffix, dialog));
    static_cast<QVBoxLayout *>(dialog->layout())->addLayout(row);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole)->setDefault(true);
    dialog->layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto callback = once(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, field](int result) {
        (*callback)(result == QDialog::Accepted ? std::optional<QString>(field->text()) : std::nullopt);
    });
    dialog->open();
    field->setFocus();
}

void DialogRunner::chooseEntry(QWidget *parent, const QString &title, const QList<DialogChoice> &entries,
                               std::function<void(int)> done)
{
    QDialog *dialog = makeDialog(parent, title);
    dialog->resize(420, 480);
    auto *model = new QStandardItemModel(dialog);
    for (const DialogChoice &entry : entries) {
        auto *item = new QStandardItem(
            entry.subtitle.isEmpty() ? entry.title : entry.title + QLatin1Char('\n') + entry.subtitle);
        if (entry.glyph) {
            // The glyph is drawn from the icon font into the row's icon.
            QPixmap pixmap(48, 48);
            // 48x48 device pixels at ratio 2 make 24x24 logical pixels, the rectangle the glyph is
            // drawn into.
            pixmap.setDevicePixelRatio(2);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setFont(TallowickTheme::iconFont(22));
            painter.setPen(entry.enabled ? TallowickTheme::current().text
                                         : TallowickTheme::current().mutedText);
            painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString(QChar(entry.glyph)));
            painter.end();
            item->setIcon(QIcon(pixmap));
        }
        // NoItemFlags makes a disabled row neither selectable nor enabled.
        item->setFlags(entry.enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
        item->setEditable(false);
        model->appendRow(item);
    }
    auto *list = new QListView(dialog);
    list->setObjectName(QStringLiteral("dialogChoices"));
    list->setModel(model);
    list->setUniformItemSizes(false);
    list->setSpacing(2);
    dialog->layout()->addWidget(list);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    dialog->layout()->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto chosen = std::make_shared<int>(-1);
    auto pick = [dialog, chosen](const QModelIndex &index) {
        // Invalid and disabled rows are ignored, so a click on them leaves the dialog open.
        if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
            return;
        *chosen = index.row();
        dialog->accept();
    };
    // Both activation, as by Enter, and a plain click pick a row.
    QObject::connect(list, &QListView::activated, dialog, pick);
    QObject::connect(list, &QListView::clicked, dialog, pick);
    auto callback = once(std::move(done));
    // -1 when the dialog ends through Cancel, Escape or closing.
    QObject::connect(dialog, &QDialog::finished, dialog, [callback, chosen](int) { (*callback)(*chosen); });
    dialog->open();
    list->setFocus();
}

} // namespace tallowick
