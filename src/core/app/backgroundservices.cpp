#include "backgroundservices.h"

#include "debug/debughttpserver.h"
#include "registry/debugproviders.h"
#include "registry/serviceregistry.h"

namespace tallowick {

BackgroundServices::BackgroundServices(ServiceRegistry &registry, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
{}

BackgroundServices::~BackgroundServices()
{
    stop();
}

void BackgroundServices::start()
{
    if (m_phase != Phase::Idle)
        return;
    m_phase = Phase::Wiring;
    startCommandBusAndApi();
}

void BackgroundServices::startCommandBusAndApi()
{
    try {
        m_registry.read(debugCommandBusProvider);
        startTallowickDebugHttp();
    } catch (const std::exception &e) {
        Q_EMIT startFailed(QString::fromUtf8(e.what()));
        return;
    }
    m_phase = Phase::Running;
    Q_EMIT started();
}

void BackgroundServices::stop()
{
    if (m_phase == Phase::Idle || m_phase == Phase::Stopped)
        return;
    m_phase = Phase::Stopped;
    QObject::disconnect(m_catchUp);
    stopTallowickDebugHttp();
}

} // namespace tallowick
