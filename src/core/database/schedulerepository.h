#pragma once

#include "models/schedule.h"

#include <QList>

namespace tallowick {

class TallowickDatabase;

// Routine (schedule) rules over the vault. Never pushed to peers.
class ScheduleRepository
{
public:
    explicit ScheduleRepository(TallowickDatabase &database);

    // Every schedule, newest modifiedAt first.
    QList<SchedulePtr> getAll() const;
    // Enabled schedules in vault order.
    QList<SchedulePtr> getEnabled() const;
    // Stamps modifiedAt and stores.
    void upsert(const SchedulePtr &schedule);
    void remove(const QString &uuid);

private:
    TallowickDatabase &m_database;
};

} // namespace tallowick
