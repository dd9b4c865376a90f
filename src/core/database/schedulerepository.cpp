/*
 * Keeps the vault's routines. Reads come from the database's live list, and getAll re-sorts it by
 * modification time. Each upsert stamps modifiedAt before handing the record to the database,
 * which stores it and announces the change.
 */
#include "schedulerepository.h"

#include "database/tallowickdatabase.h"

#include <algorithm>

namespace tallowick {

ScheduleRepository::ScheduleRepository(TallowickDatabase &database)
    : m_database(database)
{}

QList<SchedulePtr> ScheduleRepository::getAll() const
{
    QList<SchedulePtr> out = m_database.allSchedules();
    // stable_sort keeps vault order among schedules whose modifiedAt is equal.
    std::stable_sort(out.begin(), out.end(), [](const SchedulePtr &a, const SchedulePtr &b) {
        return a->modifiedAt > b->modifiedAt;
    });
    return out;
}

QList<SchedulePtr> ScheduleRepository::getEnabled() const
{
    QList<SchedulePtr> out = m_database.allSchedules();
    out.removeIf([](const SchedulePtr &s) { return !s->isEnabled; });
    return out;
}

void ScheduleRepository::upsert(const SchedulePtr &schedule)
{
    schedule->modifiedAt = isotime::now();
    m_database.putSchedule(schedule);
}

void ScheduleRepository::remove(const QString &uuid)
{
    m_database.deleteSchedule(uuid);
}

} // namespace tallowick
