/*
 * Presents a list of shared note pointers as a flat list model, and data turns each note into the
 * role values the feed delegate paints. setNotes compares uuids row by row and either emits
 * dataChanged for every row or resets the model. noteAt and rowOf map between rows and notes for
 * the screen that owns the model.
 */
#include "notes/notesfeedmodel.h"

#include <QDateTime>

#include <chrono>

namespace tallowick {

NotesFeedModel::NotesFeedModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int NotesFeedModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_notes.size());
}

QString NotesFeedModel::rowTitle(const Note &note)
{
    // Only an empty title is replaced; one of spaces shows as it is.
    return note.title.isEmpty() ? QStringLiteral("Untitled") : note.title;
}

QVariant NotesFeedModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range rows yield an empty QVariant instead of touching the list.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_notes.size())
        return {};
    const Note &note = *m_notes.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return rowTitle(note);
    case UuidRole:
        return note.uuid;
    case BodyRole:
        // Trimming keeps leading and trailing blank lines from taking up the row's limited body
        // lines.
        return note.body.trimmed();
    case PinnedRole:
        return note.isPinned;
    case ColorRole:
        return note.color;
    case ModifiedRole: {
        // The time point is cut to whole milliseconds before it becomes a UTC QDateTime, so finer
        // precision is dropped.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(note.modifiedAt.time_since_epoch());
        return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC);
    }
    default:
        return {};
    }
}

void NotesFeedModel::setNotes(const QList<NotePtr> &notes)
{
    // Same count and the same uuid at each position; for example, two notes swapping places forces
    // a reset. Two empty lists count as the same, and no signal is sent.
    bool sameRows = notes.size() == m_notes.size();
    for (qsizetype i = 0; sameRows && i < notes.size(); ++i)
        sameRows = notes.at(i)->uuid == m_notes.at(i)->uuid;
    if (sameRows) {
        m_notes = notes;
        if (!m_notes.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_notes.size()) - 1));
        return;
    }
    beginResetModel();
    m_notes = notes;
    endResetModel();
}

NotePtr NotesFeedModel::noteAt(int row) const
{
    // Gives nullptr for any row outside the list.
    return (row >= 0 && row < m_notes.size()) ? m_notes.at(row) : nullptr;
}

int NotesFeedModel::rowOf(const QString &uuid) const
{
    // A linear scan that returns the first matching row.
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes.at(i)->uuid == uuid)
            return int(i);
    }
    return -1;
}

} // namespace tallowick
