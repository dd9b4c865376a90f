#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tallowick {

// What the command line asks of this process.
struct LaunchOptions
{
    enum class Mode { MainWindow, StickyWindow, Headless, Help, Version, Error };

    Mode mode = Mode::MainWindow;
    // Sticky window instance: the JSON arguments text ("{}" when not given).
    QString stickyArguments;
    // Explicit --data-dir, if any.
    std::optional<QString> dataDir;
    QString error;

    // `arguments` excludes the program name. A first argument of
    // "multi_window" makes a sticky window instance and nothing else is read
    // but a "--data-dir DIR" after the third argument;
    // any other first argument starts the main window.
    static LaunchOptions parse(const QStringList &arguments);

    // --data-dir, else TALLOWICK_DATA_DIR, else the given platform location.
    QString resolveDataDir(const QString &platformLocation) const;

    static QString usage();
};

} // namespace tallowick
