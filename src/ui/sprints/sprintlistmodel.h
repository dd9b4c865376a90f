#pragma once

#include "models/sprint.h"

#include <QAbstractListModel>

namespace tallowick {

// The sprints of the vault as the list shows them, in the order given
// (newest change first). Rows keep the vault's live records.
class SprintListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::DisplayRole,
        SubtitleRole = Qt::UserRole + 1,
        RunningRole,
        PausedRole,
        UuidRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setSprints(QList<SprintPtr> sprints);
    const QList<SprintPtr> &sprints() const { return m_sprints; }
    SprintPtr sprintAt(int row) const;
    int rowOf(const QString &uuid) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "Paused · 3 notes", "Running · 3 notes" or "3 notes · 30 min".
    static QString subtitleFor(const Sprint &sprint);

private:
    QList<SprintPtr> m_sprints;
};

} // namespace tallowick
