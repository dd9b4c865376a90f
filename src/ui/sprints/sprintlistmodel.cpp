/*
 * Holds the shared sprint records given to setSprints and exposes each one's name, status
 * subtitle, run flags and uuid through roles; each replacement is a full model reset.
 */
#include "sprints/sprintlistmodel.h"

namespace tallowick {

void SprintListModel::setSprints(QList<SprintPtr> sprints)
{
    beginResetModel();
    m_sprints = std::move(sprints);
    endResetModel();
}

SprintPtr SprintListModel::sprintAt(int row) const
{
    // Rows out of range, including -1 from an invalid index, yield null, which callers treat as no
    // sprint.
    return row >= 0 && row < m_sprints.size() ? m_sprints.at(row) : nullptr;
}

int SprintListModel::rowOf(const QString &uuid) const
{
    // A linear search by uuid; it returns -1 when nothing matches, and the first match wins if two
    // records share a uuid.
    for (int i = 0; i < m_sprints.size(); ++i) {
        if (m_sprints.at(i)->uuid == uuid)
            return i;
    }
    return -1;
}

int SprintListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sprints.size());
}

QString SprintListModel::subtitleFor(const Sprint &sprint)
{
    const QString count = QString::number(sprint.items.size()) + QStringLiteral(" notes");
    if (sprint.isRunning && sprint.isPaused)
        return QStringLiteral("Paused · ") + count;
    if (sprint.isRunning)
        return QStringLiteral("Running · ") + count;
    // An idle sprint sums its item durations and truncates to whole minutes, so 1799 seconds shows
    // as 29 min.
    qint64 total = 0;
    for (const SprintItem &item : sprint.items)
        total += item.durationSeconds;
    return count + QStringLiteral(" · ") + QString::number(total / 60) + QStringLiteral(" min");
}

QVariant SprintListModel::data(const QModelIndex &index, int role) const
{
    const SprintPtr sprint = index.isValid() ? sprintAt(index.row()) : nullptr;
    if (!sprint)
        return {};
    switch (role) {
    case NameRole:
        return sprint->name;
    case SubtitleRole:
        return subtitleFor(*sprint);
    case RunningRole:
        return sprint->isRunning;
    case PausedRole:
        // A paused flag on a sprint that is not running is not reported as paused.
        return sprint->isRunning && sprint->isPaused;
    case UuidRole:
        return sprint->uuid;
    case Qt::ToolTipRole:
        return QStringLiteral("Open (Enter) · Delete (Del)");
    default:
        return {};
    }
}

} // namespace tallowick
