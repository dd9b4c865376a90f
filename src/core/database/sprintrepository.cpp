/*
 * Applies sprint rules over the vault's live sprints. getAll sorts them by modifiedAt. Each item
 * edit reads the sprint inside a database write, builds a new item list and stores it through
 * upsert, which stamps modifiedAt. Durations given as seconds, as minutes or left to the default
 * all pass clampSeconds, so stored items lie between kMinItemSeconds and kMaxItemSeconds.
 * toSummary turns a sprint into the JSON object the programmer API reports.
 */
#include "sprintrepository.h"

#include "database/tallowickdatabase.h"
#include "util/json.h"

#include <algorithm>
#include <cmath>

namespace tallowick {

namespace {

// Minutes far outside the range clamp the same way either side of the
// multiplication; bounding them first keeps the product from overflowing.
std::optional<qint64> minutesAsSeconds(std::optional<qint64> minutes)
{
    if (!minutes)
        return std::nullopt;
    // kMaxItemSeconds / 60 + 1 is 181, so minutes are bounded to -1 ... 181 and become -60 ...
    // 10860 s before clampSeconds runs. Example: 10^17 minutes gives 10860 s and then 10800 s; -5
    // minutes gives -60 s and then 1 s. These are the same results an unbounded product would
    // clamp to.
    return std::clamp<qint64>(*minutes, -1, SprintRepository::kMaxItemSeconds / 60 + 1) * 60;
}

} // namespace

SprintRepository::SprintRepository(TallowickDatabase &database)
    : m_database(database)
{}

qint64 SprintRepository::clampSeconds(qint64 seconds)
{
    return std::clamp(seconds, kMinItemSeconds, kMaxItemSeconds);
}

QList<SprintPtr> SprintRepository::getAll() const
{
    QList<SprintPtr> out = m_database.allSprints();
    std::stable_sort(out.begin(), out.end(),
                     [](const SprintPtr &a, const SprintPtr &b) { return a->modifiedAt > b->modifiedAt; });
    return out;
}

SprintPtr SprintRepository::getByUuid(const QString &uuid) const
{
    return m_database.sprintByUuid(uuid);
}

SprintPtr SprintRepository::create(const QString &name)
{
    const QString trimmed = name.trimmed();
    // An empty or all-whitespace name becomes "Sprint"; other names are stored trimmed.
    auto sprint =
        std::make_shared<Sprint>(Sprint::create(trimmed.isEmpty() ? QStringLiteral("Sprint") : trimmed));
    upsert(sprint);
    return sprint;
}

SprintPtr SprintRepository::addItem(const QString &sprintUuid, const QString &noteUuid,
                                    SprintItemDurationInput duration)
{
    // Items are read and written back, so this runs on the stored sprint.
    return m_database.write([&]() -> SprintPtr {
        const SprintPtr sprint = m_database.sprintByUuid(sprintUuid);
        if (!sprint)
            return nullptr;
        // Seconds take precedence over minutes, which take precedence over the 600 s default.
        // Example: no seconds and 5 minutes gives 300 s.
        const qint64 seconds = clampSeconds(duration.durationSeconds.value_or(
            minutesAsSeconds(duration.durationMinutes).value_or(kDefaultItemSeconds)));
        QList<SprintItem> items = sprint->items;
        // The new item's order is the old item count, which matches its position while orders run
        // 0..n-1.
        items.append(SprintItem{noteUuid, seconds, qint64(sprint->items.size())});
        sprint->items = std::move(items);
        upsert(sprint);
        return sprint;
    });
}

SprintPtr SprintRepository::removeItem(const QString &sprintUuid, qint64 index)
{
    return m_database.write([&]() -> SprintPtr {
        const SprintPtr sprint = m_database.sprintByUuid(sprintUuid);
        // An out-of-range index returns null without writing anything.
        if (!sprint || index < 0 || index >= sprint->items.size())
            return nullptr;
        QList<SprintItem> items = sprint->items;
        items.removeAt(qsizetype(index));
        // Orders are renumbered 0..n-1 so they keep matching positions after the gap closes.
        for (qsizetype i = 0; i < items.size(); ++i)
            items[i].order = i;
        sprint->items = std::move(items);
        const qint64 count = sprint->items.size();
        // Example: with 3 items and currentIndex 2, removing index 2 leaves count 2 and moves
        // currentIndex to 1. Removing the last item sets it to 0.
        if (sprint->currentIndex >= count)
            sprint->currentIndex = count > 0 ? count - 1 : 0;
        upsert(sprint);
        return sprint;
    });
}

SprintPtr SprintRepository::setItemDuration(const QString &sprintUuid, const SprintItemDurationChange &change)
{
    return m_database.write([&]() -> SprintPtr {
        const SprintPtr sprint = m_database.sprintByUuid(sprintUuid);
        if (!sprint)
            return nullptr;
        const std::optional<qint64> given =
            change.durationSeconds ? change.durationSeconds : minutesAsSeconds(change.durationMinutes);
        // With neither seconds nor minutes, the stored sprint is returned unchanged and nothing is
        // written.
        if (!given)
            return sprint;
        const qint64 seconds = clampSeconds(*given);
        qint64 index = -1;
        // An explicit index is used even when it is out of range, which then yields null. Only
        // without an index is the first item with a matching noteUuid searched for.
        if (change.index) {
            index = *change.index;
        } else if (change.noteUuid && !change.noteUuid->isEmpty()) {
            for (qsizetype i = 0; i < sprint->items.size(); ++i) {
                if (sprint->items[i].noteUuid == *change.noteUuid) {
                    index = i;
                    break;
                }
            }
        }
        if (index < 0 || index >= sprint->items.size())
            return nullptr;
        QList<SprintItem> items = sprint->items;
        const SprintItem &old = items[qsizetype(index)];
        items[qsizetype(index)] = SprintItem{old.noteUuid, seconds, old.order};
        sprint->items = std::move(items);
        upsert(sprint);
        return sprint;
    });
}

SprintPtr SprintRepository::setDurations(const QString &sprintUuid, const SprintDurationsChange &change)
{
    return m_database.write([&]() -> SprintPtr {
        const SprintPtr sprint = m_database.sprintByUuid(sprintUuid);
        if (!sprint)
            return nullptr;
        QList<SprintItem> items = sprint->items;
        // The pair mode needs both lists. If either is missing, every item gets the default,
        // chosen as seconds, then minutes, then 600 s.
        if (!change.indices || !change.seconds) {
            const qint64 seconds = clampSeconds(change.defaultSeconds.value_or(
                minutesAsSeconds(change.defaultMinutes).value_or(kDefaultItemSeconds)));
            for (auto &item : items)
                item = SprintItem{item.noteUuid, seconds, item.order};
        } else {
            // Entries beyond the shorter list are ignored, and pairs whose index is out of range
            // are skipped without failing the call.
            const qsizetype pairs = std::min(change.indices->size(), change.seconds->size());
            for (qsizetype i = 0; i < pairs; ++i) {
                const qint64 index = change.indices->at(i);
                if (index < 0 || index >= items.size())
                    continue;
                SprintItem &item = items[qsizetype(index)];
                item = SprintItem{item.noteUuid, clampSeconds(change.seconds->at(i)), item.order};
            }
        }
        sprint->items = std::move(items);
        upsert(sprint);
        return sprint;
    });
}

void SprintRepository::upsert(const SprintPtr &sprint)
{
    // modifiedAt is set on the live object before it is stored, so getAll's newest-first order
    // sees it at once.
    sprint->modifiedAt = isotime::now();
    m_database.putSprint(sprint);
}

void SprintRepository::remove(const QString &uuid)
{
    m_database.deleteSprint(uuid);
}

boost::json::object SprintRepository::toSummary(const Sprint &sprint)
{
    boost::json::object o;
    o.emplace("uuid", json::fromQString(sprint.uuid));
    o.emplace("name", json::fromQString(sprint.name));
    o.emplace("running", sprint.isRunning);
    o.emplace("paused", sprint.isPaused);
    o.emplace("currentIndex", sprint.currentIndex);
    o.emplace("itemCount", sprint.items.size());
    boost::json::array items;
    items.reserve(size_t(sprint.items.size()));
    for (qsizetype i = 0; i < sprint.items.size(); ++i) {
        const SprintItem &item = sprint.items[i];
        boost::json::object entry;
        entry.emplace("index", i);
        entry.emplace("noteUuid", json::fromQString(item.noteUuid));
        entry.emplace("durationSeconds", item.durationSeconds);
        // llround rounds halves away from zero. Example: 90 s gives 1.5 and then 2 minutes; 29 s
        // gives 0.48 and then 0.
        entry.emplace("durationMinutes", std::llround(double(item.durationSeconds) / 60.0));
        entry.emplace("order", item.order);
        items.emplace_back(std::move(entry));
    }
    o.emplace("items", std::move(items));
    return o;
}

} // namespace tallowick
