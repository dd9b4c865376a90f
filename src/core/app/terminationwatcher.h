#pragma once

#include <QObject>

class QSocketNotifier;

namespace tallowick {

// Turns SIGINT and SIGTERM into a Qt signal on the event loop, so the process
// can stop in order (close servers, finish writes) instead of dying mid-way.
// One per process.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    static void handle(int signalNumber);
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tallowick
