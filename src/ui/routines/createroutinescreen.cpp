/*
 * Builds the new-routine form and turns it into one stored Schedule. The constructor lays out an
 * app bar with back and Save buttons, a name field, picker rows for the note and the preset, hour
 * and minute boxes, and a duration box. Each picker row opens a choice dialog through the current
 * DialogRunner, and the dialog's callback stores the pick and redraws the rows. save() checks the
 * note and the name, converts the boxes into a minute of the day and a number of seconds, upserts
 * the schedule and leaves the page. Presets are read from the database only once, in the
 * constructor.
 */
#include "routines/createroutinescreen.h"

#include "database/noterepository.h"
#include "database/schedulerepository.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "shared/dialogrunner.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowicktheme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// Every snack bar from this screen is shown for 4000 milliseconds.
constexpr int kSnackMs = 4000;

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(TallowickTheme::sectionLabel());
    return l;
}

QPushButton *pickerRow(const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(52);
    // Left-aligned text lets the two-line label set by refreshRows read as a title above its
    // value.
    b->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 14px;"));
    return b;
}

} // namespace

CreateRoutineScreen::CreateRoutineScreen(ServiceRegistry &registry, QWidget *parent)
    : StackPage(parent)
    , m_notes(registry.read(noteRepositoryProvider))
    , m_schedules(registry.read(scheduleRepositoryProvider))
    , m_presets(registry.database().allLocationPresets())
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("createRoutineScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("routineSave"));
    m_save->setProperty("tallowickOutlined", true);
    m_save->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    m_save->setStyleSheet(QStringLiteral("padding: 5px 16px;"));
    connect(m_save, &QPushButton::clicked, this, &CreateRoutineScreen::save);
    auto *bar = new TallowickAppBar(QStringLiteral("New Routine"), {m_save}, false, this);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFont(TallowickTheme::iconFont(22));
    back->setText(glyphs::text(glyphs::kArrowBack));
    back->setToolTip(QStringLiteral("Back (Esc)"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &CreateRoutineScreen::goBack);
    // The back button is inserted at index 0 so it comes before the title; the cast checks that
    // the bar's layout is a QHBoxLayout.
    if (auto *row = qobject_cast<QHBoxLayout *>(bar->layout()))
        row->insertWidget(0, back, 0, Qt::AlignVCenter);
    layout->addWidget(bar);

    auto *form = new QWidget(this);
    form->setMaximumWidth(640);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(10);
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("routineName"));
    m_name->setPlaceholderText(QStringLiteral("Routine Name"));
    column->addWidget(heading(QStringLiteral("Routine Name"), form));
    column->addWidget(m_name);
    m_noteRow = pickerRow(QStringLiteral("routineNoteRow"), form);
    connect(m_noteRow, &QPushButton::clicked, this, &CreateRoutineScreen::pickNote);
    column->addWidget(m_noteRow);
    m_presetRow = pickerRow(QStringLiteral("routinePresetRow"), form);
    connect(m_presetRow, &QPushButton::clicked, this, &CreateRoutineScreen::pickPreset);
    column->addWidget(m_presetRow);

    column->addWidget(heading(QStringLiteral("Trigger Time"), form));
    auto *time = new QHBoxLayout;
    m_hour = new QComboBox(form);
    m_hour->setObjectName(QStringLiteral("routineHour"));
    m_hour->setAccessibleName(QStringLiteral("Hour"));
    // Each hour item shows a two-digit label and carries the plain integer as its data, which
    // save() reads: item 9 shows "09", has data 9 and is the default.
    for (int h = 0; h < 24; ++h)
        m_hour->addItem(QStringLiteral("%1").arg(h, 2, 10, QChar(u'0')), h);
    m_hour->setCurrentIndex(9);
    m_minute = new QComboBox(form);
    m_minute->setObjectName(QStringLiteral("routineMinute"));
    m_minute->setAccessibleName(QStringLiteral("Minute"));
    // Minutes come only in quarter hours. Index 0, minute 0, is the default.
    for (int m : {0, 15, 30, 45})
        m_minute->addItem(QStringLiteral("%1").arg(m, 2, 10, QChar(u'0')), m);
    time->addWidget(new QLabel(QStringLiteral("Hour"), form));
    time->addWidget(m_hour);
    time->addSpacing(16);
    time->addWidget(new QLabel(QStringLiteral("Minute"), form));
    time->addWidget(m_minute);
    time->addStretch(1);
    column->addLayout(time);

    column->addWidget(heading(QStringLiteral("Duration"), form));
    m_duration = new QComboBox(form);
    m_duration->setObjectName(QStringLiteral("routineDuration"));
    m_duration->addItem(QStringLiteral("15 minutes"), 15);
    m_duration->addItem(QStringLiteral("30 minutes"), 30);
    m_duration->addItem(QStringLiteral("1 hour"), 60);
    m_duration->addItem(QStringLiteral("2 hours"), 120);
    // An invalid QVariant marks "Until dismissed", and save() turns it into an empty duration.
    m_duration->addItem(QStringLiteral("Until dismissed"), QVariant());
    m_duration->setCurrentIndex(1);
    column->addWidget(m_duration, 0, Qt::AlignLeft);
    column->addStretch(1);
    layout->addWidget(form, 1, Qt::AlignHCenter);

    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    // WidgetWithChildrenShortcut keeps Ctrl+S and Esc active only while focus is on this page or
    // one of its children.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &CreateRoutineScreen::save);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &CreateRoutineScreen::goBack);
    setFocusProxy(m_name);
    refreshRows();
}

CreateRoutineScreen::~CreateRoutineScreen() = default;

void CreateRoutineScreen::setDialogRunner(DialogRunner *runner)
{
    // Passing nullptr restores the standard runner, so m_dialogs never becomes null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

void CreateRoutineScreen::refreshRows()
{
    QString note = QStringLiteral("Tap to choose");
    // A chosen note with an empty title shows "(Untitled)", the same label pickNote's list uses.
    if (m_note)
        note = m_note->title.isEmpty() ? QStringLiteral("(Untitled)") : m_note->title;
    m_noteRow->setText(QStringLiteral("Note\n") + note);
    m_presetRow->setText(QStringLiteral("Location Preset (Desktop)\n") +
                         (m_preset ? m_preset->name : QStringLiteral("None (default position)")));
}

void CreateRoutineScreen::pickNote()
{
    // Notes are fetched again on each pick, so a note created after the page opened is offered.
    const QList<NotePtr> notes = m_notes.getAll();
    if (notes.isEmpty()) {
        Q_EMIT snackBarRequested(QStringLiteral("Create some notes first"), kSnackMs);
        return;
    }
    QStringList labels;
    for (const NotePtr &n : notes)
        labels.append(n->title.isEmpty() ? QStringLiteral("(Untitled)") : n->title);
    // The dialog may answer after this page is gone; the QPointer is null then and the callback
    // does nothing. The notes list is captured by value, so the chosen index still matches the
    // labels that were shown.
    QPointer<CreateRoutineScreen> self(this);
    m_dialogs->choose(this, QStringLiteral("Choose Note"), labels, [self, notes](int chosen) {
        // A negative or out-of-range index leaves the current pick unchanged.
        if (!self || chosen < 0 || chosen >= notes.size())
            return;
        self->m_note = notes.at(chosen);
        // A name is suggested only while the field is empty, so a typed name is never overwritten.
        // A note titled "Stretch" gives "Routine: Stretch".
        if (self->m_name->text().isEmpty())
            self->m_name->setText(QStringLiteral("Routine: ") + (self->m_note->title.isEmpty()
                                                                     ? QStringLiteral("Note")
                                                                     : self->m_note->title));
        self->refreshRows();
    });
}

void CreateRoutineScreen::pickPreset()
{
    if (m_presets.isEmpty()) {
        Q_EMIT snackBarRequested(QStringLiteral("Create location presets first (from Settings or Presets)"),
                                 kSnackMs);
        return;
    }
    // Label 0 is "None", so a chosen index i maps to preset i-1. With two presets, choice 2 picks
    // the second preset and choice 0 clears the pick.
    QStringList labels{QStringLiteral("None")};
    for (const LocationPresetPtr &p : m_presets)
        labels.append(p->name);
    QPointer<CreateRoutineScreen> self(this);
    const QList<LocationPresetPtr> presets = m_presets;
    m_dialogs->choose(this, QStringLiteral("Location Preset"), labels, [self, presets](int chosen) {
        if (!self)
            return;
        // Any index outside 1..size, 0 included, clears the preset back to the default position.
        self->m_preset = chosen >= 1 && chosen <= presets.size() ? presets.at(chosen - 1) : nullptr;
        self->refreshRows();
    });
}

void CreateRoutineScreen::save()
{
    // A save that arrives while another is running is ignored.
    if (m_saving)
        return;
    if (!m_note) {
        Q_EMIT snackBarRequested(QStringLiteral("Please select a note"), kSnackMs);
        return;
    }
    // A name made only of spaces counts as empty; the trimmed text is what gets stored.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Q_EMIT snackBarRequested(QStringLiteral("Please enter a name"), kSnackMs);
        return;
    }
    m_saving = true;
    m_save->setEnabled(false);
    // An empty box (index -1) falls back to the form's defaults, 9:00.
    const int hour = m_hour->currentIndex() < 0 ? 9 : m_hour->currentData().toInt();
    const int minute = m_minute->currentIndex() < 0 ? 0 : m_minute->currentData().toInt();
    const QVariant minutes = m_duration->currentData();
    std::optional<qint64> duration;
    // Minutes become seconds: "1 hour" has data 60 and gives 3600, and "Until dismissed" leaves
    // the duration empty.
    if (minutes.isValid())
        duration = qint64(minutes.toInt()) * 60;
    auto schedule = std::make_shared<Schedule>(
        Schedule::create(name, m_note->uuid, qint64(hour * 60 + minute), duration,
                         m_preset ? std::optional<QString>(m_preset->uuid) : std::nullopt));
    try {
        m_schedules.upsert(schedule);
    } catch (const std::exception &e) {
        m_saving = false;
        m_save->setEnabled(true);
        Q_EMIT snackBarRequested(QStringLiteral("Could not save the routine: ") + QString::fromUtf8(e.what()),
                                 kSnackMs);
        return;
    }
    m_saving = false;
    // saved is emitted before the page is popped, so its listeners run while the screen still
    // exists.
    Q_EMIT saved();
    close(true);
}

void CreateRoutineScreen::goBack()
{
    close(false);
}

void CreateRoutineScreen::close(bool)
{
    // Inside a PageStack the page is popped; a page shown on its own is just closed.
    if (PageStack *stack = PageStack::of(this))
        stack->popPage(this);
    else
        QWidget::close();
}

} // namespace tallowick
