#pragma once

#include "models/schedule.h"

#include <QAbstractListModel>
#include <QHash>

namespace tallowick {

// Routines newest first, each with the subtitle line it shows: time, note
// title and duration.
class RoutineListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole, EnabledRole };

    using QAbstractListModel::QAbstractListModel;

    void setRoutines(const QList<SchedulePtr> &schedules, const QHash<QString, QString> &noteTitles);
    SchedulePtr routineAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "9:00 AM"; "Manual" without a minute.
    static QString formatTime(std::optional<qint64> minuteOfDay);
    static QString subtitle(const Schedule &schedule, const QHash<QString, QString> &noteTitles);

private:
    QList<SchedulePtr> m_routines;
    QHash<QString, QString> m_titles;
};

} // namespace tallowick
