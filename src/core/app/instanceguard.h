#pragma once

#include <QLockFile>
#include <QObject>

#include <memory>

class QLocalServer;

namespace tallowick {

// One main window per data directory. The first main window holds a lock
// file in the data directory and listens on a local socket named after the
// directory; a later start finds the lock taken, asks the holder to come to
// the front and ends. Two main windows on one vault would otherwise run two
// sync hosts, two programmer APIs and two routine engines. Sticky windows and
// headless nodes never take the guard.
class InstanceGuard : public QObject
{
    Q_OBJECT

public:
    explicit InstanceGuard(const QString &dataDir, QObject *parent = nullptr);
    ~InstanceGuard() override;

    enum class Outcome {
        First,       // this process holds the guard and listens for raises
        RaisedOther, // another main window holds it and was asked to raise
        OtherSilent, // another holds it but did not take the request
        Unguarded,   // no lock can be made in the directory; nobody holds it
    };
    Outcome claim(int waitMs = 3000);

    // The local socket name for a data directory: the same for every
    // spelling of the same directory, private to this user.
    static QString serverName(const QString &dataDir);

Q_SIGNALS:
    void raiseRequested();

private:
    QString m_dataDir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace tallowick
