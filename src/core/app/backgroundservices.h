#pragma once

#include <QObject>
#include <QString>

namespace tallowick {

class ServiceRegistry;

// The machinery behind the windows: the sync bootstrap, the command bus, the
// programmer API and the catch-up reports. The main window starts it after
// its first frame, the headless node at once; both stop it in the fixed
// order (catch-up subscription, programmer API, sync). Owned by whoever
// started it; the registry it reads must outlive it.
class BackgroundServices : public QObject
{
    Q_OBJECT

public:
    enum class Phase { Idle, Wiring, Running, Stopped };

    explicit BackgroundServices(ServiceRegistry &registry, QObject *parent = nullptr);
    ~BackgroundServices() override;

    // Runs the start sequence; each step waits for the previous one. A
    // failing step ends the sequence there (later steps do not run) and is
    // reported through startFailed.
    void start();
    void stop();

    Phase phase() const { return m_phase; }

Q_SIGNALS:
    void started();
    void startFailed(const QString &error);
    // One sync catch-up, with the text to show.
    void catchUpReported(const QString &message);

private:
    void startCommandBusAndApi();

    ServiceRegistry &m_registry;
    Phase m_phase = Phase::Idle;
    QMetaObject::Connection m_catchUp;
};

} // namespace tallowick
