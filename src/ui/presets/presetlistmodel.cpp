/*
 * Serves the stored location presets to a list view. setPresets swaps the whole list inside a
 * model reset. data() answers the name, detail and accessible-text roles for each row, and
 * detail() builds the position line that the row delegate draws.
 */
#include "presets/presetlistmodel.h"

#include <cmath>

namespace tallowick {

namespace {

// Truncates toward zero instead of rounding: 319.9 gives "319" and -0.5 gives "0".
QString cut(double v)
{
    return QString::number(qint64(std::trunc(v)));
}

} // namespace

void PresetListModel::setPresets(const QList<LocationPresetPtr> &presets)
{
    beginResetModel();
    m_presets = presets;
    endResetModel();
}

LocationPresetPtr PresetListModel::presetAt(int row) const
{
    // A row out of range, including -1 from an invalid index, gives nullptr, and data() turns that
    // into an empty QVariant.
    return row >= 0 && row < m_presets.size() ? m_presets.at(row) : nullptr;
}

int PresetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_presets.size());
}

QString PresetListModel::detail(const LocationPreset &p)
{
    return QStringLiteral("Monitor ") + QString::number(p.monitorIndex) + QStringLiteral(" · (") + cut(p.x) +
           QStringLiteral(", ") + cut(p.y) + QStringLiteral(") · ") + cut(p.width) + u'×' + cut(p.height);
}

QVariant PresetListModel::data(const QModelIndex &index, int role) const
{
    const LocationPresetPtr p = presetAt(index.row());
    if (!p)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return p->name;
    case DetailRole:
        return detail(*p);
    case Qt::AccessibleTextRole:
        return p->name + QStringLiteral(", ") + detail(*p);
    default:
        return {};
    }
}

} // namespace tallowick
