#pragma once

#include "models/note.h"

#include <QAbstractListModel>
#include <QList>

namespace tallowick {

// The rows of the notes feed: the shown notes, in order. A reload that keeps
// the same notes in the same order only refreshes the rows, so the view keeps
// its scroll position and selection; any other change resets the model.
class NotesFeedModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        UuidRole = Qt::UserRole + 1,
        TitleRole, // the title as the row shows it ("Untitled" for an empty one)
        BodyRole,  // the trimmed body
        PinnedRole,
        ColorRole,   // the note's colour text
        ModifiedRole // modifiedAt as a QDateTime in UTC
    };

    explicit NotesFeedModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setNotes(const QList<NotePtr> &notes);
    NotePtr noteAt(int row) const;
    // The row of the note with `uuid`, or -1.
    int rowOf(const QString &uuid) const;

    static QString rowTitle(const Note &note);

private:
    QList<NotePtr> m_notes;
};

} // namespace tallowick
