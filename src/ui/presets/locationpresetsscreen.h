#pragma once

#include "models/locationpreset.h"
#include "presets/measureoverlay.h"

#include <QDialog>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

class QMenu;

namespace tallowick {

class DialogRunner;
class LiveMeterBar;
class PresetListModel;
class ServiceRegistry;
class TallowickDatabase;

// The Presets tab: named screen rectangles where routines place their
// stickies. Presets are typed in, or measured with the full-window placer,
// re-measured (keeping their uuid, so routines follow) and deleted. A meter
// over the list shows the live pointer position inside the body.
class LocationPresetsScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kDefaultX = 100;
    static constexpr double kDefaultY = 100;
    static constexpr double kDefaultWidth = 320;
    static constexpr double kDefaultHeight = 380;

    explicit LocationPresetsScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~LocationPresetsScreen() override;

    void setDialogRunner(DialogRunner *runner);

    void load();
    void createManual();
    void enterMeasureMode(const LocationPresetPtr &edit = nullptr);
    void deletePreset(const LocationPresetPtr &preset);
    // The right-click menu of the preset in `row`: re-measure and delete.
    QMenu *makeRowMenu(int row, QWidget *parent);
    // A pointer hover, move or press at `pos` in body coordinates.
    void onPointer(const QPointF &pos, bool press, bool shift);
    void clearAnchor();

    // The "New Location Preset" dialog while it is open.
    QDialog *manualDialog() const { return m_manual; }
    MeasureOverlay *measureOverlay() const { return m_overlay; }
    const QList<LocationPresetPtr> &presets() const { return m_presets; }
    LiveMeterBar *meter() const { return m_meter; }
    QWidget *body() const { return m_bodyArea; }
    QListView *listView() const { return m_list; }
    std::optional<QPointF> pointer() const { return m_pointer; }
    std::optional<QPointF> anchor() const { return m_anchor; }

    // Numbers typed into the manual dialog: unreadable ones take `fallback`.
    static double readNumber(const QString &text, double fallback);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void watchPointer(QWidget *widget);
    void refreshMeter();
    void measured(const LocationPresetPtr &edit, const std::optional<MeasureResult> &result);

    TallowickDatabase &m_database;
    DialogRunner *m_dialogs;
    QList<LocationPresetPtr> m_presets;
    bool m_loading = true;
    std::optional<QPointF> m_pointer;
    std::optional<QPointF> m_anchor;

    LiveMeterBar *m_meter;
    QWidget *m_bodyArea;
    QStackedWidget *m_body;
    QListView *m_list;
    PresetListModel *m_model;
    QPushButton *m_fab;
    QPointer<QDialog> m_manual;
    QPointer<MeasureOverlay> m_overlay;
};

} // namespace tallowick
