/*
 * Brings the background services up in two asynchronous steps and takes them down in reverse.
 * start moves from Idle to Wiring and runs the sync bootstrap. Its continuation starts the command
 * bus and programmer API, subscribes to catch-up reports and moves to Running. stop moves to
 * Stopped and undoes those steps.
 */
#include "backgroundservices.h"

#include "debug/debughttpserver.h"
#include "registry/debugproviders.h"
#include "registry/serviceregistry.h"
#include "registry/syncproviders.h"
#include "sync/syncservice.h"

#include <QPointer>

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
    // A second call to start does nothing, even after stop: only an Idle object starts.
    if (m_phase != Phase::Idle)
        return;
    m_phase = Phase::Wiring;
    SyncService *sync = nullptr;
    try {
        sync = &m_registry.read(syncServiceProvider);
    } catch (const std::exception &e) {
        Q_EMIT startFailed(QString::fromUtf8(e.what()));
        return;
    }
    QPointer<BackgroundServices> self(this);
    sync->bootstrap()
        .then([self] {
            // The continuation may run after the object is destroyed or after stop has set
            // Stopped; in either case the later steps are skipped.
            if (self && self->m_phase == Phase::Wiring)
                self->startCommandBusAndApi();
        })
        .onFailed([self](const std::exception &e) {
            if (self)
                Q_EMIT self->startFailed(QString::fromUtf8(e.what()));
        });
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
    SyncService &sync = m_registry.read(syncServiceProvider);
    m_catchUp = connect(&sync, &SyncService::catchUpStream, this,
                        [this](const CatchUpReport &report) { Q_EMIT catchUpReported(report.message); });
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
    // Only a sync service the registry has already made is disposed, so stop never creates one
    // just to dispose it.
    if (m_registry.isCreated(&syncServiceProvider))
        m_registry.read(syncServiceProvider).dispose();
}

} // namespace tallowick
