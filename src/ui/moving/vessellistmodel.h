#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace tallowick {

// The rows of the moving lists (roots, search hits, the wizard's tree,
// nests and items): section headers, vessel cards, item rows and the
// no-packages card. The screens build the rows from the repository; a
// reload with the same rows in the same order only refreshes them, so the
// view keeps its scroll position and current row.
class VesselListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { Header, Vessel, Item, Empty };

    struct Row
    {
        Kind kind = Kind::Vessel;
        // The vessel's uuid; for an item row the vessel holding it.
        QString uuid;
        QString title;
        QString subtitle;
        // Right-hand text: a header's count, a tree tile's item count.
        QString trailing;
        // Left-hand badge text (an item's number); empty for none.
        QString badge;
        char16_t glyph = 0;
        int depth = 0;
        bool highlighted = false;
        bool hasMenu = false;
        // The title may take two lines (tree tiles).
        bool twoLines = false;
        // What the owning screen uses to tell its sections apart.
        int tag = 0;
        // An item row's index in its vessel's item list.
        int index = -1;

        bool operator==(const Row &other) const = default;
    };

    enum Role {
        KindRole = Qt::UserRole + 1,
        UuidRole,
        SubtitleRole,
        TrailingRole,
        BadgeRole,
        GlyphRole,
        DepthRole,
        HighlightRole,
        MenuRole,
        TagRole,
        IndexRole,
        TwoLinesRole,
    };

    explicit VesselListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    const Row *rowAt(int row) const;

private:
    QList<Row> m_rows;
};

} // namespace tallowick
