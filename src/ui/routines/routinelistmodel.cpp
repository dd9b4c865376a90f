/*
 * Supplies routines to the routine list. setRoutines replaces the schedules and the map from note
 * uuid to title together, inside a model reset. data() builds each row's subtitle from both when
 * it is asked for.
 */
#include "routines/routinelistmodel.h"

#include <cmath>

namespace tallowick {

void RoutineListModel::setRoutines(const QList<SchedulePtr> &schedules,
                                   const QHash<QString, QString> &noteTitles)
{
    beginResetModel();
    m_routines = schedules;
    m_titles = noteTitles;
    endResetModel();
}

SchedulePtr RoutineListModel::routineAt(int row) const
{
    return row >= 0 && row < m_routines.size() ? m_routines.at(row) : nullptr;
}

int RoutineListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_routines.size());
}

QString RoutineListModel::formatTime(std::optional<qint64> minuteOfDay)
{
    if (!minuteOfDay)
        return QStringLiteral("Manual");
    // Uses a 12-hour clock: minute 0 gives "12:00 AM", 545 gives "9:05 AM" and 780 gives "1:00
    // PM".
    const qint64 hours = *minuteOfDay / 60;
    const qint64 shown = hours % 12 == 0 ? 12 : hours % 12;
    return QString::number(shown) + u':' + QStringLiteral("%1").arg(*minuteOfDay % 60, 2, 10, QChar(u'0')) +
           u' ' + (hours < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// Joins time, note and duration with " · ". A note missing from the title map appears as "Note "
// followed by the first six characters of its uuid and an ellipsis.
QString RoutineListModel::subtitle(const Schedule &s, const QHash<QString, QString> &noteTitles)
{
    // An id shorter than six characters (outside data only) is shown whole.
    const QString note = noteTitles.contains(s.noteUuid)
                             ? noteTitles.value(s.noteUuid)
                             : QStringLiteral("Note ") + s.noteUuid.left(6) + QStringLiteral("…");
    // Seconds are rounded to the nearest minute: 90 gives "2 min" and 1800 gives "30 min". An
    // empty duration reads "until dismissed".
    const QString duration =
        s.durationSeconds
            ? QString::number(std::llround(double(*s.durationSeconds) / 60.0)) + QStringLiteral(" min")
            : QStringLiteral("until dismissed");
    return formatTime(s.triggerMinuteOfDay) + QStringLiteral(" · ") + note + QStringLiteral(" · ") + duration;
}

QVariant RoutineListModel::data(const QModelIndex &index, int role) const
{
    const SchedulePtr s = routineAt(index.row());
    if (!s)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return s->name;
    case SubtitleRole:
        return subtitle(*s, m_titles);
    case EnabledRole:
        return s->isEnabled;
    case Qt::AccessibleTextRole:
        // Screen readers get the name, the subtitle and on or off in one string.
        return s->name + QStringLiteral(", ") + subtitle(*s, m_titles) +
               (s->isEnabled ? QStringLiteral(", on") : QStringLiteral(", off"));
    default:
        return {};
    }
}

} // namespace tallowick
