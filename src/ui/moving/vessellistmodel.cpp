/*
 * Backs the moving list views with a flat list of Row values and answers each role from the
 * matching Row field. setRows checks the new list against the current one by kind, uuid and index.
 * A different shape resets the model. The same shape with changed fields emits one dataChanged
 * over every row. An equal list emits nothing.
 */
#include "moving/vessellistmodel.h"

namespace tallowick {

VesselListModel::VesselListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int VesselListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has rows, so any valid parent has zero children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VesselListModel::data(const QModelIndex &index, int role) const
{
    const Row *row = rowAt(index.row());
    // An out-of-range row or an index with a parent gets an invalid QVariant, which views treat as
    // no data.
    if (!row || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row->title;
    case Qt::ToolTipRole:
        // With a subtitle, title "Box" and subtitle "3 items" give "Box\n3 items" here and "Box, 3
        // items" for accessible text. Without one, both are just the title.
        return row->subtitle.isEmpty() ? row->title : row->title + QLatin1Char('\n') + row->subtitle;
    case Qt::AccessibleTextRole:
        return row->subtitle.isEmpty() ? row->title : row->title + QStringLiteral(", ") + row->subtitle;
    case KindRole:
        // The enum and char16_t values go out as int. Readers cast them back, as the delegate's
        // kindOf does.
        return int(row->kind);
    case UuidRole:
        return row->uuid;
    case SubtitleRole:
        return row->subtitle;
    case TrailingRole:
        return row->trailing;
    case BadgeRole:
        return row->badge;
    case GlyphRole:
        return int(row->glyph);
    case DepthRole:
        return row->depth;
    case HighlightRole:
        return row->highlighted;
    case MenuRole:
        return row->hasMenu;
    case TagRole:
        return row->tag;
    case IndexRole:
        return row->index;
    case TwoLinesRole:
        return row->twoLines;
    default:
        return {};
    }
}

Qt::ItemFlags VesselListModel::flags(const QModelIndex &index) const
{
    const Row *row = rowAt(index.row());
    if (!row)
        return Qt::NoItemFlags;
    // Headers are labels; everything else can be reached by keyboard.
    if (row->kind == Kind::Header)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void VesselListModel::setRows(QList<Row> rows)
{
    // Shape means the kind, uuid and index of each row in order. Titles, counts and highlights may
    // change without a reset, so the view keeps its scroll position and current row.
    const bool sameShape = rows.size() == m_rows.size() && [&] {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).kind != m_rows.at(i).kind || rows.at(i).uuid != m_rows.at(i).uuid ||
                rows.at(i).index != m_rows.at(i).index)
                return false;
        }
        return true;
    }();
    if (!sameShape) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // An unchanged reload emits nothing, so the views don't repaint.
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    // One range with no roles given covers every role. For 5 rows it runs from index(0) to
    // index(4). An empty list has no range to report.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

const VesselListModel::Row *VesselListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

} // namespace tallowick
