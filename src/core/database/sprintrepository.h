#pragma once

#include "models/sprint.h"

#include <boost/json.hpp>

#include <QList>

#include <optional>

namespace tallowick {

class TallowickDatabase;

// Duration of a new item: seconds win over minutes; neither means 600 s.
struct SprintItemDurationInput
{
    std::optional<qint64> durationSeconds;
    std::optional<qint64> durationMinutes;
};

// Which item gets a new duration: index wins; else the first item of the
// note. Seconds win over minutes; neither leaves the sprint as it is.
struct SprintItemDurationChange
{
    std::optional<qint64> index;
    std::optional<QString> noteUuid;
    std::optional<qint64> durationSeconds;
    std::optional<qint64> durationMinutes;
};

// Either pairs (indices[i] gets seconds[i]) or, when one list is missing, a
// default duration for every item.
struct SprintDurationsChange
{
    std::optional<QList<qint64>> indices;
    std::optional<QList<qint64>> seconds;
    std::optional<qint64> defaultMinutes;
    std::optional<qint64> defaultSeconds;
};

// Sprint rules over the vault. Item durations set here always lie within
// 1 s ... 3 h. Items are replaced, never changed in place. Sprint writes are
// not pushed here; the sprint runner announces them itself.
class SprintRepository
{
public:
    static constexpr qint64 kMinItemSeconds = 1;
    static constexpr qint64 kMaxItemSeconds = 10800;
    static constexpr qint64 kDefaultItemSeconds = 600;

    explicit SprintRepository(TallowickDatabase &database);

    // Every sprint, newest modifiedAt first.
    QList<SprintPtr> getAll() const;
    SprintPtr getByUuid(const QString &uuid) const;
    // Name trimmed, "Sprint" when blank; stored.
    SprintPtr create(const QString &name);

    // Each returns the stored sprint, or null when the sprint (or the item)
    // does not exist; null means nothing was written.
    SprintPtr addItem(const QString &sprintUuid, const QString &noteUuid,
                      SprintItemDurationInput duration = {});
    SprintPtr removeItem(const QString &sprintUuid, qint64 index);
    SprintPtr setItemDuration(const QString &sprintUuid, const SprintItemDurationChange &change);
    SprintPtr setDurations(const QString &sprintUuid, const SprintDurationsChange &change);

    // Stamps modifiedAt and stores.
    void upsert(const SprintPtr &sprint);
    void remove(const QString &uuid);

    // The programmer API's view of a sprint: keys in a fixed order, minutes
    // rounded half away from zero.
    static boost::json::object toSummary(const Sprint &sprint);

    static qint64 clampSeconds(qint64 seconds);

private:
    TallowickDatabase &m_database;
};

} // namespace tallowick
