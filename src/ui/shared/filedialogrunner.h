#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tallowick {

// Asks for a file to save to or to open and answers later through a
// callback with the chosen path, or the empty text when the user cancels.
// The window keeps running meanwhile. Screens hold a runner they can be
// given, so a test answers with a path without showing anything.
class FileDialogRunner
{
public:
    virtual ~FileDialogRunner() = default;

    // The runner that shows the platform's file dialogs.
    static FileDialogRunner &standard();

    virtual void saveFile(QWidget *parent, const QString &title, const QString &suggestedName,
                          const QString &filter, std::function<void(QString)> done);
    virtual void openFile(QWidget *parent, const QString &title, const QString &filter,
                          std::function<void(QString)> done);
};

} // namespace tallowick
