/*
 * Mirrors a shared sprint record as cached rows of note uuid, title and rounded minutes, together
 * with the current index and the run flags, and resets only when refresh finds a difference that a
 * row shows. Titles come from the function given at construction, which is called once per item on
 * every snapshot. Drag moves are not applied here; they are forwarded through moveRequested, so
 * the rows change only on a later refresh.
 */
#include "sprints/sprintsequencemodel.h"

#include <algorithm>
#include <cmath>

namespace tallowick {

SprintSequenceModel::SprintSequenceModel(TitleFor titleFor, QObject *parent)
    : QAbstractListModel(parent)
    , m_titleFor(std::move(titleFor))
{}

qint64 SprintSequenceModel::minutesFor(qint64 seconds)
{
    // llround rounds halves away from zero: 90 seconds gives 1.5 and so 2 minutes, while 89
    // seconds gives 1.
    return qint64(std::llround(double(seconds) / 60.0));
}

void SprintSequenceModel::setSprint(SprintPtr sprint)
{
    m_sprint = std::move(sprint);
    // Passing true skips the cheap comparison, so titles are looked up for the new sprint.
    refresh(true);
}

QList<SprintSequenceModel::Row> SprintSequenceModel::snapshot() const
{
    QList<Row> rows;
    if (!m_sprint)
        return rows;
    rows.reserve(m_sprint->items.size());
    for (const SprintItem &item : m_sprint->items)
        rows.append(Row{item.noteUuid, m_titleFor(item.noteUuid), minutesFor(item.durationSeconds)});
    return rows;
}

bool SprintSequenceModel::refresh(bool titlesChanged)
{
    if (!m_sprint)
        return false;
    const qsizetype count = m_sprint->items.size();
    // The stored index is clamped into the item range, so an index of 5 with three items becomes
    // 2; an empty sprint has no current row, shown as -1.
    const qsizetype current =
        count == 0 ? -1 : qsizetype(std::clamp<qint64>(m_sprint->currentIndex, 0, count - 1));
    const bool sameState =
        current == m_current && m_sprint->isRunning == m_running && m_sprint->isPaused == m_paused;
    if (!titlesChanged && sameState && count == m_rows.size()) {
        // Items are replaced, never changed in place, so a cheap check of the
        // notes and durations tells whether any row differs.
        bool same = true;
        for (qsizetype i = 0; i < count && same; ++i)
            same = m_rows[i].noteUuid == m_sprint->items[i].noteUuid &&
                   m_rows[i].minutes == minutesFor(m_sprint->items[i].durationSeconds);
        if (same)
            return false;
    }
    // A full snapshot calls the title function for every item; if the rows and the state are still
    // equal, the reset is skipped.
    QList<Row> rows = snapshot();
    if (rows == m_rows && sameState)
        return false;
    // A reset rather than per-row signals, so attached views rebuild every row and drop their
    // selection.
    beginResetModel();
    m_rows = std::move(rows);
    m_current = current;
    m_running = m_sprint->isRunning;
    m_paused = m_sprint->isPaused;
    endResetModel();
    return true;
}

int SprintSequenceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SprintSequenceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case NumberRole:
        return index.row() + 1;
    case MinutesRole:
        return row.minutes;
    case CurrentRole:
        // Only a running sprint marks a current row, so a stopped sprint highlights none.
        return m_running && index.row() == m_current;
    case RunningRole:
        return m_running;
    case PausedRole:
        return m_paused;
    case NoteUuidRole:
        return row.noteUuid;
    case Qt::ToolTipRole:
        return m_running ? QVariant()
                         : QVariant(QStringLiteral("Click the minutes to change them; drag to reorder"));
    default:
        return {};
    }
}

Qt::ItemFlags SprintSequenceModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractListModel::flags(index);
    // Rows can be dragged, and the root accepts drops, only while the sprint is not running; items
    // carry no drop flag, so a drop lands between rows, not on one.
    if (index.isValid() && !m_running)
        f |= Qt::ItemIsDragEnabled;
    else if (!index.isValid() && !m_running)
        f |= Qt::ItemIsDropEnabled;
    return f;
}

Qt::DropActions SprintSequenceModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool SprintSequenceModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                                   const QModelIndex &destinationParent, int destinationChild)
{
    // Moves of several rows, nested moves and any move during a run are refused; otherwise the
    // rows are left as they are and true is returned.
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1 || m_running)
        return false;
    // The owner stores the order; the vault's change then refreshes the rows.
    Q_EMIT moveRequested(sourceRow, destinationChild);
    return true;
}

} // namespace tallowick
