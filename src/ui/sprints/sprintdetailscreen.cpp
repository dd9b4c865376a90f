/*
 * Shows one sprint's detail page and drives it through a SprintRunner. The page builds a status
 * card, a focus card, a reorderable sequence list and a bottom bar, and forwards user actions from
 * buttons, shortcuts, the context menu, delegate signals and drag moves to the runner. The
 * runner's changed signal triggers redraw, which rebuilds all visible state from the sprint, so
 * handlers only change runner state. Note titles load from the note repository into m_noteTitles,
 * which the sequence model reads through titleFor. Page, window and application visibility are
 * combined and pushed to the runner through setShown.
 */
#include "sprints/sprintdetailscreen.h"

#include "database/noterepository.h"
#include "database/sprintrepository.h"
#include "registry/audioproviders.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "registry/syncproviders.h"
#include "services/audioservice.h"
#include "shared/dialogrunner.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "sprints/sprintglyphs.h"
#include "sprints/sprintitemdelegate.h"
#include "sprints/sprintpanel.h"
#include "sprints/sprintrunner.h"
#include "sprints/sprintsequencemodel.h"
#include "sync/syncservice.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tallowick {

namespace {

// Labels are plain text, so note or sprint names containing markup appear literally. The object
// name lets style sheets and findChild target each label.
QLabel *label(const QString &name, QWidget *parent, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Sets only the WindowText role, which QLabel uses for its text; every other palette colour stays
// inherited.
void setColour(QWidget *w, const QColor &colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
}

// Copies the current theme's font for a style, optionally in bold. It is called again on each
// redraw, so a theme change takes effect.
QFont styled(TallowickTheme::TextStyle style, bool bold = false)
{
    QFont f = TallowickTheme::current().font(style);
    if (bold)
        f.setBold(true);
    return f;
}

} // namespace

SprintDetailScreen::SprintDetailScreen(ServiceRegistry &registry, SprintPtr sprint, QWidget *parent)
    : StackPage(parent)
    , m_registry(registry)
    , m_notes(registry.read(noteRepositoryProvider))
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("sprintDetailScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    // The runner receives the sprint along with the database, sprint repository, audio and sync
    // services; the page reads sprint state only through it.
    m_runner = new SprintRunner(registry.database(), registry.read(sprintRepositoryProvider),
                                registry.read(audioServiceProvider), registry.read(syncServiceProvider),
                                std::move(sprint), this);
    // The model asks titleFor for each row's title, so rows reflect whatever m_noteTitles holds at
    // that moment.
    m_model = new SprintSequenceModel([this](const QString &uuid) { return titleFor(uuid); }, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // App bar: back, the name, Rename.
    m_rename = new QToolButton(this);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    m_rename->setFont(TallowickTheme::iconFont(22));
    m_rename->setText(glyphs::text(sprintglyphs::kEdit));
    m_rename->setToolTip(QStringLiteral("Rename"));
    m_rename->setCursor(Qt::PointingHandCursor);
    connect(m_rename, &QToolButton::clicked, this, &SprintDetailScreen::renameSprint);
    // The title label belongs to the app bar and is found by object name so that redraw can update
    // it after a rename. It may be null, which redraw checks.
    m_bar = new TallowickAppBar(m_runner->sprint()->name, {m_rename}, false, this);
    m_barTitle = m_bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
    auto *back = new QToolButton(m_bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFont(TallowickTheme::iconFont(22));
    back->setText(glyphs::text(glyphs::kArrowBack));
    back->setToolTip(QStringLiteral("Back (Esc)"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &SprintDetailScreen::goBack);
    // The back button goes first in the bar's row. If the bar's layout is not a QHBoxLayout, the
    // button stays parented to the bar but outside any layout.
    if (auto *row = qobject_cast<QHBoxLayout *>(m_bar->layout()))
        row->insertWidget(0, back, 0, Qt::AlignVCenter);
    layout->addWidget(m_bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sprintScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("sprintContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);

    // Status card.
    m_statusCard = new SprintPanel(content);
    m_statusCard->setObjectName(QStringLiteral("statusCard"));
    auto *status = new QVBoxLayout(m_statusCard);
    status->setContentsMargins(20, 16, 20, 18);
    status->setSpacing(8);
    auto *statusRow = new QHBoxLayout;
    m_statusDot = label(QStringLiteral("statusDot"), m_statusCard, QStringLiteral("●"));
    m_statusLabel = label(QStringLiteral("statusLabel"), m_statusCard);
    m_totals = label(QStringLiteral("totalsLabel"), m_statusCard);
    statusRow->addWidget(m_statusDot);
    statusRow->addWidget(m_statusLabel);
    statusRow->addStretch(1);
    statusRow->addWidget(m_totals);
    status->addLayout(statusRow);
    m_time = label(QStringLiteral("timeLabel"), m_statusCard);
    m_currentTitle = label(QStringLiteral("currentTitle"), m_statusCard);
    m_progress = new QProgressBar(m_statusCard);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // The 0–1000 range gives per-mille resolution; redraw scales the runner's 0–1 progress into
    // it.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_position = label(QStringLiteral("positionLabel"), m_statusCard);
    m_hint = label(QStringLiteral("hintLabel"), m_statusCard);
    m_hint->setWordWrap(true);
    for (QWidget *w : {static_cast<QWidget *>(m_time), static_cast<QWidget *>(m_currentTitle),
                       static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_position),
                       static_cast<QWidget *>(m_hint)})
        status->addWidget(w);
    column->addWidget(m_statusCard);

    // Now focusing card.
    m_focusCard = new SprintPanel(content);
    m_focusCard->setObjectName(QStringLiteral("focusCard"));
    auto *focus = new QHBoxLayout(m_focusCard);
    focus->setContentsMargins(18, 14, 18, 14);
    focus->setSpacing(14);
    m_focusGlyph = label(QStringLiteral("focusGlyph"), m_focusCard);
    m_focusGlyph->setFont(TallowickTheme::iconFont(28));
    auto *focusText = new QVBoxLayout;
    focusText->setSpacing(2);
    m_focusHeading = label(QStringLiteral("focusHeading"), m_focusCard);
    m_focusTitle = label(QStringLiteral("focusTitle"), m_focusCard);
    m_focusTitle->setWordWrap(true);
    focusText->addWidget(m_focusHeading);
    focusText->addWidget(m_focusTitle);
    m_focusTime = label(QStringLiteral("focusTime"), m_focusCard);
    focus->addWidget(m_focusGlyph, 0, Qt::AlignTop);
    focus->addLayout(focusText, 1);
    focus->addWidget(m_focusTime, 0, Qt::AlignVCenter);
    column->addWidget(m_focusCard);

    // Sequence heading.
    auto *heading = new QHBoxLayout;
    auto *sequenceLabel = label(QStringLiteral("sequenceHeading"), content, QStringLiteral("Sequence"));
    sequenceLabel->setFont(styled(TallowickTheme::TextStyle::TitleMedium, true));
    m_add = new QPushButton(glyphs::text(sprintglyphs::kAdd) + QStringLiteral(" Add"), content);
    m_add->setObjectName(QStringLiteral("addNoteButton"));
    m_add->setText(QStringLiteral("Add"));
    m_add->setToolTip(QStringLiteral("Add a note to the sequence (Ctrl+Shift+A)"));
    m_add->setProperty("tallowickOutlined", true);
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, &SprintDetailScreen::addNote);
    heading->addWidget(sequenceLabel);
    heading->addStretch(1);
    heading->addWidget(m_add);
    column->addLayout(heading);

    // The sequence, or its empty view.
    m_sequence = new QStackedWidget(content);
    m_list = new QListView(m_sequence);
    m_list->setObjectName(QStringLiteral("sequenceList"));
    m_list->setModel(m_model);
    m_delegate = new SprintItemDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setDragEnabled(true);
    m_list->setDropIndicatorShown(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_list, &QListView::customContextMenuRequested, this, &SprintDetailScreen::showSequenceMenu);
    // Delegate and model requests run on the next event-loop turn. That way the view and delegate
    // finish handling the click or drop that emitted them before the sequence changes or a dialog
    // opens.
    connect(m_delegate, &SprintItemDelegate::durationRequested, this,
            [this](int row) { QTimer::singleShot(0, this, [this, row] { editDuration(row); }); });
    connect(m_delegate, &SprintItemDelegate::removeRequested, this,
            [this](int row) { QTimer::singleShot(0, this, [this, row] { removeItem(row); }); });
    // Activating a row (click, double-click or Enter, depending on the platform) opens the
    // duration dialog directly.
    connect(m_list, &QListView::activated, this,
            [this](const QModelIndex &index) { editDuration(index.row()); });
    connect(m_model, &SprintSequenceModel::moveRequested, this, [this](int from, int to) {
        QTimer::singleShot(0, this, [this, from, to] { moveItem(from, to); });
    });
    // The list is the stack's first page and the empty view its second; redraw chooses between
    // them by item count.
    m_sequence->addWidget(m_list);

    m_emptySequence = new QWidget(m_sequence);
    m_emptySequence->setObjectName(QStringLiteral("emptySequence"));
    auto *empty = new QVBoxLayout(m_emptySequence);
    empty->setContentsMargins(0, 24, 0, 24);
    auto *emptyGlyph =
        label(QStringLiteral("emptyGlyph"), m_emptySequence, glyphs::text(sprintglyphs::kTimer));
    emptyGlyph->setFont(TallowickTheme::iconFont(40));
    emptyGlyph->setAlignment(Qt::AlignCenter);
    setColour(emptyGlyph, TallowickColors::violet());
    auto *emptyTitle =
        label(QStringLiteral("emptyTitle"), m_emptySequence, QStringLiteral("Build your focus sequence"));
    emptyTitle->setFont(styled(TallowickTheme::TextStyle::TitleMedium, true));
    emptyTitle->setAlignment(Qt::AlignCenter);
    auto *emptyText = label(QStringLiteral("emptyText"), m_emptySequence,
                            QStringLiteral("Add notes in order and give each one a duration."));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    empty->addWidget(emptyGlyph);
    empty->addWidget(emptyTitle);
    empty->addWidget(emptyText);
    m_sequence->addWidget(m_emptySequence);
    column->addWidget(m_sequence);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Bottom bar.
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("sprintBottomBar"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(20, 10, 20, 16);
    buttons->setSpacing(10);
    m_start = new QPushButton(QStringLiteral("Start Sprint"), bottom);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_start->setToolTip(QStringLiteral("Start Sprint (Space)"));
    m_pauseResume = new QPushButton(bottom);
    m_pauseResume->setObjectName(QStringLiteral("pauseResumeButton"));
    m_next = new QPushButton(QStringLiteral("Next"), bottom);
    m_next->setObjectName(QStringLiteral("nextButton"));
    m_next->setToolTip(QStringLiteral("Go on to the next note now (Ctrl+Right)"));
    m_next->setProperty("tallowickOutlined", true);
    m_stop = new QPushButton(QStringLiteral("Stop"), bottom);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_stop->setToolTip(QStringLiteral("Stop the sprint"));
    for (QPushButton *b : {m_start, m_pauseResume, m_next, m_stop}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(42);
        buttons->addWidget(b, 1);
    }
    connect(m_start, &QPushButton::clicked, this, &SprintDetailScreen::startSprint);
    connect(m_pauseResume, &QPushButton::clicked, this, [this] {
        if (m_runner->sprint()->isPaused)
            resumeSprint();
        else
            pauseSprint();
    });
    connect(m_next, &QPushButton::clicked, this, &SprintDetailScreen::advanceToNext);
    connect(m_stop, &QPushButton::clicked, this, &SprintDetailScreen::stopSprint);
    layout->addWidget(bottom);

    // Each shortcut fires only while focus is inside this page, so other pages in the same window
    // don't receive it.
    auto shortcut = [this](const QKeySequence &keys, auto slot) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Escape), [this] { goBack(); });
    // Space toggles the sprint: it starts a stopped sprint, and otherwise resumes or pauses. It is
    // ignored while the runner is busy.
    shortcut(QKeySequence(Qt::Key_Space), [this] {
        const Sprint &s = *m_runner->sprint();
        if (m_runner->busy())
            return;
        if (!s.isRunning)
            startSprint();
        else if (s.isPaused)
            resumeSprint();
        else
            pauseSprint();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), [this] {
        if (m_runner->sprint()->isRunning)
            advanceToNext();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] { addNote(); });
    shortcut(QKeySequence(Qt::Key_F2), [this] { renameSprint(); });
    // Delete removes the current row only when the list itself has focus.
    shortcut(QKeySequence(Qt::Key_Delete), [this] {
        if (m_list->hasFocus() && m_list->currentIndex().isValid())
            removeItem(m_list->currentIndex().row());
    });
    // Moving up passes row − 1, which is already the final row.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] {
        const int row = m_list->currentIndex().row();
        if (row > 0)
            moveItem(row, row - 1);
    });
    // Moving down uses the insert-before numbering that moveItem expects: row 1 passes 3, and the
    // item lands at row 2.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] {
        const int row = m_list->currentIndex().row();
        if (row >= 0 && row + 1 < m_model->rowCount())
            moveItem(row, row + 2);
    });

    connect(m_runner, &SprintRunner::changed, this, &SprintDetailScreen::redraw);
    // Runs at most once and never after the page has closed. It shows a snack bar, then leaves on
    // the next event-loop turn so the runner finishes emitting before the page is popped.
    connect(m_runner, &SprintRunner::sprintRemoved, this, [this] {
        if (m_closed || m_removed)
            return;
        m_removed = true;
        Q_EMIT snackBarRequested(QStringLiteral("This sprint was deleted"));
        QTimer::singleShot(0, this, &SprintDetailScreen::goBack);
    });
    // Application state changes (hidden, suspended) feed into whether the runner is told it is
    // shown.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SprintDetailScreen::updateShown);

    // The model needs the sprint before redraw, which refreshes the model and sizes the list from
    // its rows.
    m_model->setSprint(m_runner->sprint());
    setFocusPolicy(Qt::StrongFocus);
    redraw();
    // The titles come after the first frame; the rows show "Unknown note" until then.
    QTimer::singleShot(0, this, &SprintDetailScreen::loadNoteTitles);
}

SprintDetailScreen::~SprintDetailScreen() = default;

void SprintDetailScreen::setDialogRunner(DialogRunner *runner)
{
    // Passing null restores the standard runner, so m_dialogs is never null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

SprintPtr SprintDetailScreen::sprint() const
{
    return m_runner->sprint();
}

// Rebuilds the uuid-to-note map from every note. If loading throws, the map keeps whatever was
// inserted before the failure and the error is logged. Titles are still marked loaded and the
// model refreshed, so unresolved rows show "Unknown note".
void SprintDetailScreen::loadNoteTitles()
{
    m_noteTitles.clear();
    try {
        for (const NotePtr &note : m_notes.getAll())
            m_noteTitles.insert(note->uuid, note);
    } catch (const std::exception &e) {
        qWarning("Tallowick sprint titles load failed: %s", e.what());
    }
    m_titlesLoaded = true;
    m_model->refresh(true);
    redraw();
}

// An unknown uuid gives "Unknown note"; a note with an empty title gives "(Untitled)".
QString SprintDetailScreen::titleFor(const QString &noteUuid) const
{
    const NotePtr note = m_noteTitles.value(noteUuid);
    if (!note)
        return QStringLiteral("Unknown note");
    return note->title.isEmpty() ? QStringLiteral("(Untitled)") : note->title;
}

// Refuses to act while the runner is busy, and shows kEmptyStart instead of starting a sprint that
// has no items.
void SprintDetailScreen::startSprint()
{
    if (m_runner->busy())
        return;
    if (m_runner->sprint()->items.isEmpty()) {
        Q_EMIT snackBarRequested(kEmptyStart);
        return;
    }
    m_runner->startSprint();
}

// Pause, resume and stop are ignored while the runner is busy; redraw also disables their buttons
// at that time.
void SprintDetailScreen::pauseSprint()
{
    if (!m_runner->busy())
        m_runner->pauseSprint();
}

void SprintDetailScreen::resumeSprint()
{
    if (!m_runner->busy())
        m_runner->resumeSprint();
}

void SprintDetailScreen::stopSprint()
{
    if (!m_runner->busy())
        m_runner->stopSprint();
}

void SprintDetailScreen::advanceToNext()
{
    m_runner->advanceToNext();
}

// Adding is refused while the sprint runs. Every note is offered, and notes already in the sprint
// are marked and disabled, so this dialog cannot add the same note twice.
void SprintDetailScreen::addNote()
{
    if (m_runner->sprint()->isRunning)
        return;
    QList<NotePtr> notes;
    try {
        notes = m_notes.getAll();
    } catch (const std::exception &e) {
        Q_EMIT snackBarRequested(QStringLiteral("Could not load notes: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (notes.isEmpty()) {
        Q_EMIT snackBarRequested(kNoNotes);
        return;
    }
    // Holds the uuids already in the sequence, used to mark and disable those choices.
    QSet<QString> inSprint;
    for (const SprintItem &item : m_runner->sprint()->items)
        inSprint.insert(item.noteUuid);
    QList<DialogChoice> entries;
    entries.reserve(notes.size());
    // entries is built in the same order as notes, so the chosen index addresses both lists.
    for (const NotePtr &note : std::as_const(notes)) {
        const bool already = inSprint.contains(note->uuid);
        entries.append(DialogChoice{already ? sprintglyphs::kCheckCircle : sprintglyphs::kNote,
                                    note->title.isEmpty() ? QStringLiteral("(Untitled)") : note->title,
                                    already ? QStringLiteral("Already in sprint") : QString(), !already});
    }
    // The dialog may finish after this page is destroyed; the QPointer lets the callback notice
    // this and do nothing.
    QPointer<SprintDetailScreen> self(this);
    m_dialogs->chooseEntry(this, QStringLiteral("Add note to Sprint"), entries,
                           [self, notes, entries](int chosen) {
                               // Rejects a negative result, an out-of-range index and a disabled
                               // entry.
                               if (!self || chosen < 0 || chosen >= notes.size() || !entries[chosen].enabled)
                                   return;
                               const NotePtr note = notes[chosen];
                               if (self->m_runner->addNote(note->uuid)) {
                                   // Caching the note gives the new row its title at once, without
                                   // reloading every note.
                                   self->m_noteTitles.insert(note->uuid, note);
                                   self->m_model->refresh(true);
                                   self->redraw();
                               }
                           });
}

void SprintDetailScreen::removeItem(int index)
{
    m_runner->removeItem(index);
}

// to is an insert-before position in the old order, so a downward move lands one row earlier: from
// 1 to 3 selects row 2, while from 2 to 1 selects row 1. The selection follows only if the runner
// accepted the move.
void SprintDetailScreen::moveItem(int from, int to)
{
    if (m_runner->moveItem(from, to)) {
        const int target = to > from ? to - 1 : to;
        m_list->setCurrentIndex(m_model->index(target));
    }
}

void SprintDetailScreen::editDuration(int index)
{
    // Durations can be edited only while the sprint is stopped and only for an existing row; the
    // dialog starts from the row's current minutes.
    const Sprint &s = *m_runner->sprint();
    if (s.isRunning || index < 0 || index >= s.items.size())
        return;
    const QString minutes = QString::number(SprintSequenceModel::minutesFor(s.items[index].durationSeconds));
    // The uuid is remembered so the callback can confirm that the row still holds the same note.
    const QString noteUuid = s.items[index].noteUuid;
    QPointer<SprintDetailScreen> self(this);
    m_dialogs->askNumber(this, QStringLiteral("Duration"), QStringLiteral("Minutes"), QStringLiteral("min"),
                         minutes, QStringLiteral("Save"),
                         [self, index, noteUuid](std::optional<QString> answer) {
                             if (!self || !answer)
                                 return;
                             // The row may have moved while the dialog was open.
                             const Sprint &now = *self->m_runner->sprint();
                             if (index >= now.items.size() || now.items[index].noteUuid != noteUuid)
                                 return;
                             self->m_runner->setItemMinutes(index, SprintRunner::parseMinutes(*answer));
                         });
}

// Renaming is refused while the sprint runs; the dialog starts from the current name.
void SprintDetailScreen::renameSprint()
{
    if (m_runner->sprint()->isRunning)
        return;
    QPointer<SprintDetailScreen> self(this);
    m_dialogs->askText(this, QStringLiteral("Rename Sprint"), QStringLiteral("Sprint name"),
                       m_runner->sprint()->name, QStringLiteral("Save"),
                       [self](std::optional<QString> answer) {
                           if (self && answer)
                               self->m_runner->rename(*answer);
                       });
}

// Inside a PageStack, the stack pops this page; otherwise the page closes itself.
void SprintDetailScreen::goBack()
{
    if (PageStack *stack = PageStack::of(this))
        stack->popPage(this);
    else
        closePage();
}

// Only the first call acts: it tells the runner the page is no longer shown and emits closed.
// Later calls do nothing.
void SprintDetailScreen::closePage()
{
    if (m_closed)
        return;
    m_closed = true;
    m_runner->setShown(false);
    Q_EMIT closed();
}

// No menu opens for clicks between rows or while the sprint runs. The menu deletes itself on
// close. pos is in viewport coordinates, so it is mapped from the viewport to place the popup.
void SprintDetailScreen::showSequenceMenu(const QPoint &pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid() || m_runner->sprint()->isRunning)
        return;
    const int row = index.row();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Set duration…"), this, [this, row] { editDuration(row); });
    QAction *up = menu->addAction(QStringLiteral("Move up"), this, [this, row] { moveItem(row, row - 1); });
    up->setEnabled(row > 0);
    // Move down uses the insert-before target row + 2 and is enabled only when a row exists below.
    QAction *down =
        menu->addAction(QStringLiteral("Move down"), this, [this, row] { moveItem(row, row + 2); });
    down->setEnabled(row + 1 < m_model->rowCount());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove"), this, [this, row] { removeItem(row); });
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

// Rebuilds every widget's text, colour, visibility and enabled state from the sprint and the
// runner, so it can be called any number of times. It runs on each runner change, theme change,
// title load and added note.
void SprintDetailScreen::redraw()
{
    const TallowickTheme &theme = TallowickTheme::current();
    const Sprint &s = *m_runner->sprint();
    const bool running = s.isRunning;
    // Paused counts only while the sprint runs, so a paused flag on a stopped sprint still shows
    // "Ready".
    const bool paused = running && s.isPaused;
    const bool busy = m_runner->busy();
    const qsizetype count = s.items.size();

    if (m_barTitle && m_barTitle->text() != s.name)
        m_barTitle->setText(s.name);
    m_rename->setEnabled(!running);

    const QColor green = TallowickColors::done();
    const QColor stateColour = paused ? TallowickColors::gold() : running ? green : theme.mutedText;
    setColour(m_statusDot, stateColour);
    setColour(m_statusLabel, stateColour);
    m_statusLabel->setFont(styled(TallowickTheme::TextStyle::LabelLarge, true));
    m_statusLabel->setText(paused    ? QStringLiteral("Paused")
                           : running ? QStringLiteral("Running")
                                     : QStringLiteral("Ready"));
    // Total minutes round down: 150 seconds across 2 notes reads "2 min total · 2 notes".
    m_totals->setText(count == 0
                          ? QStringLiteral("No notes yet")
                          : QString::number(m_runner->totalSeconds() / 60) + QStringLiteral(" min total · ") +
                                QString::number(count) + QStringLiteral(" notes"));
    setColour(m_totals, theme.mutedText);
    m_statusCard->setAccent(running ? (paused ? TallowickColors::gold() : TallowickColors::violet())
                                    : QColor());

    const QString time = SprintRunner::formatTime(m_runner->remaining());
    // A current title exists only when the sequence has items; currentPosition indexes into them.
    const QString current = count > 0 ? titleFor(s.items[m_runner->currentPosition()].noteUuid) : QString();
    m_time->setVisible(running);
    m_currentTitle->setVisible(running);
    m_progress->setVisible(running);
    m_position->setVisible(running);
    m_hint->setVisible(!running);
    if (running) {
        QFont big = tallowickFont(QStringLiteral("Inter"), 56, QFont::Light);
        big.setStyleHint(QFont::SansSerif);
        m_time->setFont(big);
        m_time->setText(time);
        setColour(m_time, paused ? TallowickColors::gold() : theme.text);
        m_currentTitle->setText(current);
        m_currentTitle->setFont(styled(TallowickTheme::TextStyle::TitleMedium, true));
        // Progress is scaled to the 0–1000 range: 0.25 sets 250.
        m_progress->setValue(int(m_runner->progress() * 1000));
        const QColor bar = paused ? TallowickColors::gold() : TallowickColors::violet();
        m_progress->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                           " QProgressBar::chunk { border-radius: 3px; background: %2; }")
                .arg(TallowickColors::withOpacity(theme.text, 0.12).name(QColor::HexArgb), bar.name()));
        // Positions are shown 1-based: currentPosition 0 of 3 items reads "Note 1 of 3".
        m_position->setText((paused ? QStringLiteral("Paused · Note ") : QStringLiteral("Note ")) +
                            QString::number(m_runner->currentPosition() + 1) + QStringLiteral(" of ") +
                            QString::number(count));
        setColour(m_position, theme.mutedText);
    } else {
        m_hint->setText(count > 0 ? QStringLiteral("Press Start to begin timed focus through your notes.")
                                  : QStringLiteral("Add notes, set durations, then start."));
        setColour(m_hint, theme.mutedText);
    }

    m_focusCard->setVisible(running);
    if (running) {
        m_focusCard->setAccent(paused ? TallowickColors::gold() : TallowickColors::violet());
        m_focusGlyph->setText(glyphs::text(paused ? sprintglyphs::kPause : sprintglyphs::kSparkle));
        setColour(m_focusGlyph, paused ? TallowickColors::gold() : TallowickColors::violet());
        m_focusHeading->setText(paused ? QStringLiteral("Paused on") : QStringLiteral("Now focusing"));
        m_focusHeading->setFont(styled(TallowickTheme::TextStyle::BodySmall, true));
        setColour(m_focusHeading, theme.mutedText);
        // Up to two lines.
        const QFontMetrics fm(styled(TallowickTheme::TextStyle::BodyLarge));
        m_focusTitle->setFont(styled(TallowickTheme::TextStyle::BodyLarge));
        // Caps the title at two lines of the body font plus 2 px.
        m_focusTitle->setMaximumHeight(fm.lineSpacing() * 2 + 2);
        m_focusTitle->setText(current);
        m_focusTime->setText(time);
        m_focusTime->setFont(styled(TallowickTheme::TextStyle::TitleLarge, true));
        setColour(m_focusTime, paused ? TallowickColors::gold() : theme.text);
    }

    m_add->setEnabled(!running);
    m_model->refresh();
    m_sequence->setCurrentWidget(count > 0 ? static_cast<QWidget *>(m_list) : m_emptySequence);
    const int rows = int(count);
    // The list is sized to show every row without scrolling, since its own scroll bar is off and
    // the outer scroll area scrolls instead. At least one row's height is kept; for example, 3
    // rows give 3 × kRowHeight + 4.
    m_list->setFixedHeight(std::max(1, rows) * SprintItemDelegate::kRowHeight + 4);
    // Reordering is turned off while the sprint runs and returns to internal moves once it stops.
    m_list->setDragEnabled(!running);
    m_list->setDragDropMode(running ? QAbstractItemView::NoDragDrop : QAbstractItemView::InternalMove);

    // Start shows only when the sprint is stopped; pause/resume, next and stop show only while it
    // runs. All of these except next are disabled while the runner is busy.
    m_start->setVisible(!running);
    m_start->setEnabled(!busy);
    m_pauseResume->setVisible(running);
    m_next->setVisible(running);
    m_stop->setVisible(running);
    m_pauseResume->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_pauseResume->setToolTip(m_pauseResume->text() + QStringLiteral(" (Space)"));
    m_pauseResume->setEnabled(!busy);
    m_stop->setEnabled(!busy);
    m_stop->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; }"
                       " QPushButton:disabled { background: %2; }")
            .arg(theme.error.name(), TallowickColors::withOpacity(theme.error, 0.4).name(QColor::HexArgb)));
}

// The runner counts as shown only if the page is open and visible, its window is not minimized,
// and the application is neither hidden nor suspended.
void SprintDetailScreen::updateShown()
{
    const QWidget *top = window();
    const auto state = QGuiApplication::applicationState();
    const bool shown = !m_closed && isVisible() && !(top && top->isMinimized()) &&
                       state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
    m_runner->setShown(shown);
}

bool SprintDetailScreen::event(QEvent *event)
{
    // A theme change rebuilds colours and fonts through redraw before normal event handling.
    if (event->type() == TallowickTheme::changedEventType())
        redraw();
    return StackPage::event(event);
}

bool SprintDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Minimizing or restoring the watched top-level window re-evaluates whether the runner is
    // shown.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        updateShown();
    return StackPage::eventFilter(watched, event);
}

void SprintDetailScreen::showEvent(QShowEvent *event)
{
    StackPage::showEvent(event);
    // Watches the current top-level window for state changes, moving the filter when the page ends
    // up in a different window. No filter is installed when the page is its own window.
    if (QWidget *top = window(); top && top != m_watchedWindow && top != this) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    updateShown();
}

void SprintDetailScreen::hideEvent(QHideEvent *event)
{
    StackPage::hideEvent(event);
    // Hiding the page always tells the runner it is not shown.
    m_runner->setShown(false);
}

} // namespace tallowick
