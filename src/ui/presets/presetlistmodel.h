#pragma once

#include "models/locationpreset.h"

#include <QAbstractListModel>

namespace tallowick {

// The vault's location presets, in the order they were first stored.
class PresetListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, DetailRole };

    using QAbstractListModel::QAbstractListModel;

    void setPresets(const QList<LocationPresetPtr> &presets);
    LocationPresetPtr presetAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // "Monitor 0 · (100, 200) · 320×380", each real cut toward zero.
    static QString detail(const LocationPreset &preset);

private:
    QList<LocationPresetPtr> m_presets;
};

} // namespace tallowick
