#pragma once

#include "shared/filedialogrunner.h"

#include <QStringList>

// Answers the screens' file questions with prepared paths instead of showing
// file dialogs, and keeps the titles asked. An empty answer is a cancel.
struct ScriptedFiles : tallowick::FileDialogRunner
{
    QStringList answers;
    QStringList titles;

    QString next() { return answers.isEmpty() ? QString() : answers.takeFirst(); }

    void saveFile(QWidget *, const QString &title, const QString &, const QString &,
                  std::function<void(QString)> done) override
    {
        titles.append(title);
        done(next());
    }
    void openFile(QWidget *, const QString &title, const QString &, std::function<void(QString)> done) override
    {
        titles.append(title);
        done(next());
    }
};
