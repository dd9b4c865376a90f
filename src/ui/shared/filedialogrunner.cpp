/*
 * Opens the platform's file dialogs without blocking and hands one chosen path to the caller's
 * callback. A shared helper builds a modal dialog over the parent's top-level window, starting in
 * the home folder and deleted on close. saveFile and openFile set the dialog's mode, attach the
 * answer and call open(), so control returns at once and the callback runs later, when the dialog
 * finishes.
 */
#include "shared/filedialogrunner.h"

#include <QDir>
#include <QFileDialog>

#include <memory>

namespace tallowick {

namespace {

QFileDialog *makeDialog(QWidget *parent, const QString &title, const QString &filter)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr, title, QDir::homePath(), filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    return dialog;
}

// Answers on `finished`: an accepted dialog with a selection gives its first path; a cancel, a
// dismissal or an empty selection gives an empty string. The dialog is the connection's context,
// so the connection ends when the dialog is deleted.
void answerOnce(QFileDialog *dialog, std::function<void(QString)> done)
{
    auto callback = std::make_shared<std::function<void(QString)>>(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, callback](int result) {
        const QStringList chosen = dialog->selectedFiles();
        (*callback)(result == QDialog::Accepted && !chosen.isEmpty() ? chosen.first() : QString());
    });
}

} // namespace

FileDialogRunner &FileDialogRunner::standard()
{
    static FileDialogRunner runner;
    return runner;
}

void FileDialogRunner::saveFile(QWidget *parent, const QString &title, const QString &suggestedName,
                                const QString &filter, std::function<void(QString)> done)
{
    QFileDialog *dialog = makeDialog(parent, title, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Added when the typed name has no suffix of its own.
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(suggestedName);
    answerOnce(dialog, std::move(done));
    dialog->open();
}

void FileDialogRunner::openFile(QWidget *parent, const QString &title, const QString &filter,
                                std::function<void(QString)> done)
{
    QFileDialog *dialog = makeDialog(parent, title, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Only one file that already exists can be chosen.
    dialog->setFileMode(QFileDialog::ExistingFile);
    answerOnce(dialog, std::move(done));
    dialog->open();
}

} // namespace tallowick
