#pragma once

#include "models/sprint.h"

#include <QAbstractListModel>
#include <QHash>

#include <functional>

namespace tallowick {

// The rows of a sprint's sequence: one per item, in order. It reads the
// sprint it is given and the titles function; refresh() resets it only when
// something a row shows has changed, so a running clock costs no relayout.
// Dragging a row asks for the move (moveRequested) instead of moving it: the
// owner stores the new order and refreshes.
class SprintSequenceModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::DisplayRole,
        NumberRole = Qt::UserRole + 1,
        MinutesRole,
        CurrentRole,
        RunningRole,
        PausedRole,
        NoteUuidRole,
    };

    using TitleFor = std::function<QString(const QString &noteUuid)>;

    explicit SprintSequenceModel(TitleFor titleFor, QObject *parent = nullptr);

    void setSprint(SprintPtr sprint);
    // Re-reads the sprint; true when the rows changed.
    bool refresh(bool titlesChanged = false);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                  const QModelIndex &destinationParent, int destinationChild) override;

    // Minutes shown for a duration: seconds / 60, rounded half away from zero.
    static qint64 minutesFor(qint64 seconds);

Q_SIGNALS:
    // to is the slot in the list before the move.
    void moveRequested(int from, int to);

private:
    struct Row
    {
        QString noteUuid;
        QString title;
        qint64 minutes = 0;
        bool operator==(const Row &) const = default;
    };
    QList<Row> snapshot() const;

    TitleFor m_titleFor;
    SprintPtr m_sprint;
    QList<Row> m_rows;
    qsizetype m_current = -1;
    bool m_running = false;
    bool m_paused = false;
};

} // namespace tallowick
