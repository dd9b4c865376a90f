/*
 * Runs the Presets tab. A stacked body switches between loading, list and empty pages. Every write
 * goes to the database and then calls load(), and the database's revisionChanged signal also calls
 * load(), so the list follows changes made elsewhere. New presets come from a typed dialog or from
 * a MeasureOverlay placed over the whole top-level window, and re-measuring reuses that overlay.
 * Mouse events from the body and its children are filtered here into onPointer, which keeps the
 * pointer and Shift+click anchor that the LiveMeterBar shows.
 */
#include "presets/locationpresetsscreen.h"

#include "database/tallowickdatabase.h"
#include "presets/livemeterbar.h"
#include "presets/presetlistmodel.h"
#include "presets/presetrowdelegate.h"
#include "registry/serviceregistry.h"
#include "shared/destructiveaction.h"
#include "shared/dialogrunner.h"
#include "shared/flowemptystate.h"
#include "shared/listrowchrome.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowicktheme.h"

#include <QDialog>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tallowick {

namespace {

constexpr char16_t kRulerGlyph = 0xe41c;
constexpr char16_t kNoteGlyph = 0xe06f;

// An auto-raised tool button for the app bar, showing one glyph in the 22‑point icon font with a
// tooltip.
QToolButton *barButton(char16_t glyph, const QString &tip, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QString(QChar(glyph)));
    b->setFont(TallowickTheme::iconFont(22));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The numeric input hint only guides on-screen keyboards and does not stop other text, which is
// why readNumber has fallbacks.
QLineEdit *numberField(const QString &value, const QString &name, QWidget *parent)
{
    auto *f = new QLineEdit(value, parent);
    f->setObjectName(name);
    f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return f;
}

} // namespace

LocationPresetsScreen::LocationPresetsScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_database(registry.database())
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("locationPresetsScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *measure = barButton(kRulerGlyph, QStringLiteral("Measure & place (fullscreen)"),
                              QStringLiteral("presetsMeasure"), this);
    connect(measure, &QToolButton::clicked, this, [this] { enterMeasureMode(); });
    auto *typed =
        barButton(kNoteGlyph, QStringLiteral("Type coordinates"), QStringLiteral("presetsTyped"), this);
    connect(typed, &QToolButton::clicked, this, &LocationPresetsScreen::createManual);
    layout->addWidget(new TallowickAppBar(QStringLiteral("Presets"), {measure, typed}, true, this));

    // The body area holds the meter and the stacked pages, and is the coordinate space used for
    // pointer readings.
    m_bodyArea = new QWidget(this);
    m_bodyArea->setObjectName(QStringLiteral("presetsBody"));
    auto *bodyLayout = new QVBoxLayout(m_bodyArea);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_meter = new LiveMeterBar(m_bodyArea);
    connect(m_meter, &LiveMeterBar::measureRequested, this, [this] { enterMeasureMode(); });
    connect(m_meter, &LiveMeterBar::clearAnchorRequested, this, &LocationPresetsScreen::clearAnchor);
    bodyLayout->addWidget(m_meter);

    // Page order matters: load() selects 0 for loading, 1 for the list and 2 for the empty state
    // by index.
    m_body = new QStackedWidget(m_bodyArea);
    auto *loading = new QLabel(QStringLiteral("Loading…"), m_body);
    loading->setAlignment(Qt::AlignCenter);
    m_body->addWidget(loading);
    m_model = new PresetListModel(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("presetList"));
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // A right-click on a row builds its menu through makeRowMenu.
    ListRowChrome::offerRowMenu(m_list, [this](int row) { return makeRowMenu(row, m_list); });
    auto *delegate = new PresetRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    // The delegate's row actions map the index row back to the preset through the model.
    connect(delegate, &PresetRowDelegate::remeasureRequested, this,
            [this](const QModelIndex &i) { enterMeasureMode(m_model->presetAt(i.row())); });
    connect(delegate, &PresetRowDelegate::deleteRequested, this,
            [this](const QModelIndex &i) { deletePreset(m_model->presetAt(i.row())); });
    // Lets the Delete key on the list be handled in eventFilter.
    m_list->installEventFilter(this);
    m_body->addWidget(m_list);
    auto *empty = new FlowEmptyState(
        QStringLiteral("No location presets yet"),
        QStringLiteral("Move the mouse for live X/Y. Measure opens a full-window placer."), QString(),
        QStringLiteral("Measure & place"), [this] { enterMeasureMode(); }, false, m_body);
    empty->setObjectName(QStringLiteral("presetsEmpty"));
    m_body->addWidget(empty);
    bodyLayout->addWidget(m_body, 1);
    layout->addWidget(m_bodyArea, 1);

    m_fab = new QPushButton(QString(QChar(kRulerGlyph)) + QStringLiteral("  Measure"), this);
    m_fab->setObjectName(QStringLiteral("presetsMeasureFab"));
    m_fab->setFixedHeight(56);
    m_fab->setStyleSheet(QStringLiteral("padding: 0px 20px; border-radius: 16px; font-weight: 600;"));
    m_fab->setCursor(Qt::PointingHandCursor);
    connect(m_fab, &QPushButton::clicked, this, [this] { enterMeasureMode(); });
    // Keeps the empty state's content clear of the floating button, which resizeEvent places over
    // the body.
    empty->keepClearOf(m_fab);

    // Called after every child exists, because watchPointer only reaches widgets already under the
    // body area when it runs.
    watchPointer(m_bodyArea);
    // Any database revision reloads the list, on top of the explicit reloads after local writes.
    connect(&m_database, &TallowickDatabase::revisionChanged, this, &LocationPresetsScreen::load);
    load();
}

LocationPresetsScreen::~LocationPresetsScreen() = default;

void LocationPresetsScreen::setDialogRunner(DialogRunner *runner)
{
    // Passing null restores the standard runner, so m_dialogs is never null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

void LocationPresetsScreen::watchPointer(QWidget *widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    // Each child gets tracking and the filter too, so hovering over the list or meter still
    // updates the reading.
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
}

// Reads every preset synchronously and hands the same list to the model, so presets() and the rows
// agree.
void LocationPresetsScreen::load()
{
    m_loading = true;
    m_body->setCurrentIndex(0);
    m_presets = m_database.allLocationPresets();
    m_model->setPresets(m_presets);
    m_loading = false;
    // An empty result shows the empty-state page, otherwise the list.
    m_body->setCurrentIndex(m_presets.isEmpty() ? 2 : 1);
}

// Example: " 12.5 " gives 12.5 and "abc" gives the fallback; text that parses to infinity or NaN
// also gives the fallback because of the finiteness check.
double LocationPresetsScreen::readNumber(const QString &text, double fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

void LocationPresetsScreen::createManual()
{
    // Only one manual dialog exists at a time; the QPointer becomes null when the delete-on-close
    // dialog is destroyed, which lets a new one open.
    if (m_manual) {
        m_manual->raise();
        return;
    }
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("newPresetDialog"));
    dialog->setWindowTitle(QStringLiteral("New Location Preset"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *form = new QFormLayout;
    auto *name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("presetName"));
    // Position fields start from the live pointer, rounded, when one was seen, else from "100".
    const QString x = m_pointer ? QString::number(std::llround(m_pointer->x())) : QStringLiteral("100");
    const QString y = m_pointer ? QString::number(std::llround(m_pointer->y())) : QStringLiteral("100");
    auto *xField = numberField(x, QStringLiteral("presetX"), dialog);
    auto *yField = numberField(y, QStringLiteral("presetY"), dialog);
    auto *wField = numberField(QStringLiteral("320"), QStringLiteral("presetWidth"), dialog);
    auto *hField = numberField(QStringLiteral("380"), QStringLiteral("presetHeight"), dialog);
    form->addRow(QStringLiteral("Name"), name);
    auto *xColumn = new QVBoxLayout;
    xColumn->addWidget(xField);
    auto *xHelp = new QLabel(QStringLiteral("From live pointer if you hovered first"), dialog);
    xHelp->setStyleSheet(QStringLiteral("font-size: 11px; color: palette(placeholder-text);"));
    xColumn->addWidget(xHelp);
    form->addRow(QStringLiteral("X"), xColumn);
    form->addRow(QStringLiteral("Y"), yField);
    form->addRow(QStringLiteral("Width"), wField);
    form->addRow(QStringLiteral("Height"), hField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("presetCancel"));
    auto *create = new QPushButton(QStringLiteral("Create"), dialog);
    create->setObjectName(QStringLiteral("presetCreate"));
    create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    auto *column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The lambda captures the field pointers, which stay valid because they are children of the
    // dialog it works on.
    connect(create, &QPushButton::clicked, this, [this, dialog, name, xField, yField, wField, hField] {
        const QString trimmed = name->text().trimmed();
        // A blank name does nothing and leaves the dialog open for correction.
        if (trimmed.isEmpty())
            return;
        // Unreadable numbers fall back to the class defaults, which match the prefilled values.
        auto preset = std::make_shared<LocationPreset>(LocationPreset::create(
            trimmed, readNumber(xField->text(), kDefaultX), readNumber(yField->text(), kDefaultY),
            readNumber(wField->text(), kDefaultWidth), readNumber(hField->text(), kDefaultHeight)));
        m_database.putLocationPreset(preset);
        dialog->accept();
        // Reloads at once so the list updates without waiting for the revision signal.
        load();
    });
    m_manual = dialog;
    // open() shows the dialog window-modally and returns at once, so this method does not block.
    dialog->open();
    name->setFocus();
}

void LocationPresetsScreen::enterMeasureMode(const LocationPresetPtr &edit)
{
    // Only one overlay at a time; a second request while one is open is ignored.
    if (m_overlay)
        return;
    QWidget *host = window();
    // Re-measuring seeds the overlay with the preset's name, size and position; a new measurement
    // starts at the default size with no position.
    auto *overlay =
        new MeasureOverlay(edit ? edit->name : QString(), edit ? edit->width : kDefaultWidth,
                           edit ? edit->height : kDefaultHeight, edit ? std::optional(edit->x) : std::nullopt,
                           edit ? std::optional(edit->y) : std::nullopt, host);
    // The overlay is a child of the top-level window and covers all of it, not just this screen.
    overlay->setGeometry(host->rect());
    // Follows the window (it goes full-screen after the overlay's first frame).
    host->installEventFilter(this);
    // The overlay belongs to the window and can outlive this screen, so the guard skips measured()
    // once the screen is gone while still hiding and deleting the overlay.
    QPointer<LocationPresetsScreen> self(this);
    connect(overlay, &MeasureOverlay::finished, this,
            [self, overlay, edit](const std::optional<MeasureResult> &result) {
                overlay->hide();
                overlay->deleteLater();
                if (self)
                    self->measured(edit, result);
            });
    // Fades the overlay in over 180 ms.
    auto *fade = new QGraphicsOpacityEffect(overlay);
    overlay->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", overlay);
    animation->setDuration(180);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Removing the effect once the fade ends leaves normal painting from then on.
    connect(animation, &QPropertyAnimation::finished, overlay,
            [overlay] { overlay->setGraphicsEffect(nullptr); });
    m_overlay = overlay;
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    // The animation deletes itself when it stops and is also parented to the overlay, so it goes
    // away with it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LocationPresetsScreen::measured(const LocationPresetPtr &edit,
                                     const std::optional<MeasureResult> &result)
{
    // The window filter is removed on both save and cancel, before the early return.
    window()->removeEventFilter(this);
    // A null result is a cancel: nothing is written.
    if (!result)
        return;
    if (edit) {
        // Re-measuring keeps the uuid, so routines that name it follow.
        auto updated = std::make_shared<LocationPreset>(*edit);
        updated->name = result->name;
        updated->x = result->x;
        updated->y = result->y;
        updated->width = result->width;
        updated->height = result->height;
        m_database.putLocationPreset(updated);
    } else {
        m_database.putLocationPreset(std::make_shared<LocationPreset>(
            LocationPreset::create(result->name, result->x, result->y, result->width, result->height)));
    }
    load();
}

// Does nothing for a null preset, which presetAt can return for a bad row.
void LocationPresetsScreen::deletePreset(const LocationPresetPtr &preset)
{
    if (!preset)
        return;
    // The uuid is captured by value, so the confirm callback deletes by key and does not depend on
    // the preset object.
    const QString uuid = preset->uuid;
    m_dialogs->confirmDelete(this, QStringLiteral("Delete preset?"),
                             QStringLiteral("Delete \"") + preset->name + QStringLiteral("\"?"),
                             [this, uuid] {
                                 m_database.deleteLocationPreset(uuid);
                                 load();
                             });
}

QMenu *LocationPresetsScreen::makeRowMenu(int row, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("presetMenu"));
    // The menu deletes itself when closed, so callers do not free it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const LocationPresetPtr preset = m_model->presetAt(row);
    // A row with no preset gets an empty menu instead of null.
    if (!preset)
        return menu;
    menu->addAction(QStringLiteral("Re-measure"), this, [this, preset] { enterMeasureMode(preset); });
    menu->addSeparator();
    markDestructive(
        menu, menu->addAction(QStringLiteral("Delete"), this, [this, preset] { deletePreset(preset); }));
    return menu;
}

// Example: with a 400×300 body, pos (−5, 320) is stored as pointer (0, 300).
void LocationPresetsScreen::onPointer(const QPointF &pos, bool press, bool shift)
{
    const QSizeF size = m_bodyArea->size();
    m_pointer = QPointF(std::clamp(pos.x(), 0.0, size.width()), std::clamp(pos.y(), 0.0, size.height()));
    // Only a press with Shift held sets the anchor, and it takes the position as given.
    if (press && shift)
        m_anchor = pos;
    refreshMeter();
}

void LocationPresetsScreen::clearAnchor()
{
    m_anchor.reset();
    refreshMeter();
}

void LocationPresetsScreen::refreshMeter()
{
    // Pushes pointer, body size and anchor to the meter in one call so all three readings stay in
    // step.
    m_meter->setState(m_pointer, m_bodyArea->size(), m_anchor);
}

bool LocationPresetsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Window events only keep the overlay sized to the window, then pass on unchanged.
    if (watched == window()) {
        if (m_overlay && event->type() == QEvent::Resize)
            m_overlay->setGeometry(window()->rect());
        return QWidget::eventFilter(watched, event);
    }
    // Delete on the list with a current row asks to delete that preset and consumes the key.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && m_list->currentIndex().isValid()) {
        deletePreset(m_model->presetAt(m_list->currentIndex().row()));
        return true;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Mapping through global coordinates puts events from any watched child into body
        // coordinates.
        const QPointF pos = m_bodyArea->mapFromGlobal(mouse->globalPosition());
        onPointer(pos, event->type() == QEvent::MouseButtonPress, mouse->modifiers() & Qt::ShiftModifier);
        break;
    }
    case QEvent::HoverMove: {
        auto *hover = static_cast<QHoverEvent *>(event);
        if (auto *w = qobject_cast<QWidget *>(watched))
            onPointer(m_bodyArea->mapFromGlobal(w->mapToGlobal(hover->position())), false, false);
        break;
    }
    default:
        break;
    }
    // Pointer events are observed, not consumed, so the widgets still receive them.
    return QWidget::eventFilter(watched, event);
}

void LocationPresetsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_fab->adjustSize();
    // Pins the button 24 px from the right edge and 52 px from the bottom, then raises it above
    // the body.
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 52);
    m_fab->raise();
    // The body size shown in the meter changes with the screen.
    refreshMeter();
}

} // namespace tallowick
