/*
 * Builds the notes screen: an app bar with refresh, a search field, a row of folder chips, and a
 * stacked body that switches between a loading label, the feed list, a no-match label and an empty
 * state. load and onDbChanged read all notes and folders into m_loaded. applyFilter narrows them
 * by folder and search text into m_shown and hands them to the model, keeping the selection and
 * scroll position when the rows reset. Row actions come from delegate signals, the context menu,
 * key presses and a long-press timer driven by the viewport event filter. Each action ends in
 * openNote, togglePin, openAsSticky or askDelete, and the writing actions call load afterwards.
 */
#include "notes/noteslistscreen.h"

#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "notes/noteeditorscreen.h"
#include "notes/notefeeddelegate.h"
#include "notes/notesfeedmodel.h"
#include "notes/timelabel.h"
#include "registry/serviceregistry.h"
#include "registry/stickyproviders.h"
#include "registry/storeproviders.h"
#include "shared/dialogrunner.h"
#include "shared/flowemptystate.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "stickies/stickycontroller.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// The glyph is set as button text and drawn in the icon font.
QToolButton *iconButton(char16_t glyph, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyphs::text(glyph));
    button->setFont(TallowickTheme::iconFont(22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

NotesListScreen::NotesListScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_notes(registry.read(noteRepositoryProvider))
    , m_folders(registry.read(folderRepositoryProvider))
    , m_stickies(registry.read(stickyControllerProvider))
    , m_database(registry.database())
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("notesListScreen"));
    // Transparent: the backdrop shows through.
    setAttribute(Qt::WA_NoSystemBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *refresh =
        iconButton(glyphs::kRefresh, QStringLiteral("Refresh"), QStringLiteral("refreshButton"), this);
    connect(refresh, &QToolButton::clicked, this, &NotesListScreen::load);
    layout->addWidget(new TallowickAppBar(QStringLiteral("Tallowick"), {refresh}, true, this));

    auto *searchRow = new QWidget(this);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 8);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search notes"));
    m_search->setClearButtonEnabled(true);
    // The icon is a child of the line edit laid over its left edge. It lets mouse events through,
    // and the 26 px text margin keeps typed text from running under it.
    auto *searchIcon = new QLabel(glyphs::text(glyphs::kSearch), m_search);
    searchIcon->setObjectName(QStringLiteral("searchIcon"));
    searchIcon->setFont(TallowickTheme::iconFont(20));
    searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    searchIcon->setGeometry(12, 0, 22, 38);
    searchIcon->setAlignment(Qt::AlignCenter);
    m_search->setTextMargins(26, 0, 0, 0);
    m_search->setMinimumHeight(38);
    searchLayout->addWidget(m_search);
    layout->addWidget(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, &NotesListScreen::applyFilter);

    // The chips scroll sideways only; the height is fixed at 48 px.
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("folderChips"));
    chipScroll->setWidgetResizable(true);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(48);
    m_chips = new QWidget(chipScroll);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(16, 4, 16, 8);
    m_chipRow->setSpacing(8);
    chipScroll->setWidget(m_chips);
    layout->addWidget(chipScroll);
    layout->addWidget(divider(this));

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("notesBody"));
    m_loadingLabel = new QLabel(QStringLiteral("Loading…"), m_body);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_loadingLabel);

    m_model = new NotesFeedModel(this);
    m_delegate = new NoteFeedDelegate(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("notesFeed"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows differ in height; laying out ten thousand at once would hold up the
    // first paint after every reset, so the rows past the first screenful are
    // laid out over the following turns.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(64);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Keys reach the list itself but mouse events reach its viewport, so both are filtered.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // Single-shot: it is started by a left press on a row and stopped by a drag or a release, so
    // it fires only when the press is held for kLongPressMs.
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // The row may no longer hold a note if the model changed during the press; noteAt then
        // gives nullptr.
        const NotePtr note = m_model->noteAt(m_pressedRow);
        if (!note)
            return;
        // The release that ends this press opens nothing.
        m_swallowRelease = true;
        askDelete(note);
    });
    m_body->addWidget(m_list);
    connect(m_list, &QListView::customContextMenuRequested, this, &NotesListScreen::showRowMenu);
    connect(m_delegate, &NoteFeedDelegate::openRequested, this,
            [this](const QModelIndex &index) { openNote(m_model->noteAt(index.row())); });
    connect(m_delegate, &NoteFeedDelegate::pinRequested, this,
            [this](const QModelIndex &index) { togglePin(m_model->noteAt(index.row())); });
    connect(m_delegate, &NoteFeedDelegate::stickyRequested, this,
            [this](const QModelIndex &index) { openAsSticky(m_model->noteAt(index.row())); });

    m_noMatch = new QLabel(QStringLiteral("No notes match."), m_body);
    m_noMatch->setObjectName(QStringLiteral("noNotesMatch"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_noMatch);

    m_empty = new FlowEmptyState(
        QStringLiteral("Capture your first note"),
        QStringLiteral("Compose like a quick post — then organize, focus with Sprints, or "
                       "open as a Sticky."),
        QStringLiteral("Loop: Capture → Organize → Focus (Sprint) → Appear (Routine → "
                       "Sticky)"),
        QStringLiteral("Compose note"), [this] { createNote(); }, true, m_body);
    m_empty->setObjectName(QStringLiteral("notesEmptyState"));
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    m_compose = new QPushButton(glyphs::text(glyphs::kEdit), this);
    m_compose->setObjectName(QStringLiteral("composeButton"));
    m_compose->setToolTip(QStringLiteral("Compose note"));
    m_compose->setFont(TallowickTheme::iconFont(24));
    m_compose->setFixedSize(56, 56);
    m_compose->setCursor(Qt::PointingHandCursor);
    m_compose->setStyleSheet(QStringLiteral("padding: 0px; border-radius: 16px;"));
    connect(m_compose, &QPushButton::clicked, this, &NotesListScreen::createNote);
    m_empty->keepClearOf(m_compose);

    // Styled before the first load. After that, every database revision change re-reads the lists.
    restyle();
    connect(&m_database, &TallowickDatabase::revisionChanged, this, &NotesListScreen::onDbChanged);
    load();
}

NotesListScreen::~NotesListScreen() = default;

void NotesListScreen::setDialogRunner(DialogRunner *runner)
{
    // Passing nullptr restores the standard runner.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

void NotesListScreen::setClock(std::function<QDateTime()> now)
{
    // A copy is kept for timeLabel before the function is moved to the delegate. The viewport
    // repaints so the shown times change at once.
    m_now = now;
    m_delegate->setClock(std::move(now));
    m_list->viewport()->update();
}

QString NotesListScreen::timeLabel(const QDateTime &time) const
{
    return TimeLabel::text(time, m_now ? m_now() : QDateTime::currentDateTime());
}

void NotesListScreen::readAll()
{
    // Moving packages are left out by the repository; deleted notes too.
    QList<NotePtr> notes = m_notes.getAll();
    QList<FolderPtr> folders = m_folders.getAll();
    m_loaded = std::move(notes);
    m_folderList = std::move(folders);
    rebuildChips();
}

void NotesListScreen::load()
{
    // m_loading is cleared before applyFilter so it picks the final page; a failed read only logs
    // a warning.
    m_loading = true;
    showBody(Body::Loading);
    try {
        readAll();
    } catch (const std::exception &e) {
        qWarning("Tallowick notes _load failed: %s", e.what());
    }
    // A failed read keeps the previous lists.
    m_loading = false;
    applyFilter();
}

void NotesListScreen::onDbChanged()
{
    // Unlike load, this does not switch to the Loading page first.
    readAll();
    applyFilter();
}

void NotesListScreen::applyFilter()
{
    // Lower-cased and trimmed, so "  Foo " matches text containing "foo".
    const QString query = m_search->text().toLower().trimmed();
    QList<NotePtr> shown;
    shown.reserve(m_loaded.size());
    // The cache is rebuilt from the notes visited in this pass, so entries for notes that are gone
    // or outside the folder are dropped. It is replaced only when there is a query.
    QHash<QString, LowerText> seen;
    for (const NotePtr &note : std::as_const(m_loaded)) {
        if (m_selectedFolder && note->folderId != m_selectedFolder)
            continue;
        if (!query.isEmpty()) {
            // Lower-casing every note on every keystroke would cost more than
            // the search; a note's lower-cased text is kept while its text stays.
            LowerText lower = m_lowerText.value(note->uuid);
            // A cached entry is reused only while the stored title and body still equal the
            // note's; an entry with a null lowered title counts as missing.
            if (lower.lowerTitle.isNull() || lower.title != note->title || lower.body != note->body)
                lower = LowerText{note->title, note->body, note->title.toLower(), note->body.toLower()};
            const bool match = lower.lowerTitle.contains(query) || lower.lowerBody.contains(query);
            seen.insert(note->uuid, std::move(lower));
            if (!match)
                continue;
        }
        shown.append(note);
    }
    if (!query.isEmpty())
        m_lowerText = std::move(seen);
    m_shown = std::move(shown);

    // A quiet reload keeps the row in view and the selected note.
    const NotePtr selected = currentNote();
    const int scroll = m_list->verticalScrollBar()->value();
    // Uses the same same-rows rule as setNotes, so restoring happens only when the model really
    // resets. The count check comes first, which keeps noteAt(i) in range.
    const bool reset = m_model->rowCount() != m_shown.size() || [&] {
        for (int i = 0; i < m_shown.size(); ++i)
            if (m_model->noteAt(i)->uuid != m_shown.at(i)->uuid)
                return true;
        return false;
    }();
    m_model->setNotes(m_shown);
    if (reset) {
        if (selected) {
            const int row = m_model->rowOf(selected->uuid);
            if (row >= 0)
                m_list->setCurrentIndex(m_model->index(row));
        }
        m_list->verticalScrollBar()->setValue(scroll);
    }

    // Loading wins. NoMatch needs the raw search text to be non-empty, so a search of only spaces
    // with nothing shown gives NoMatch, while an empty folder with no search gives the empty
    // state.
    if (m_loading)
        showBody(Body::Loading);
    else if (!m_shown.isEmpty())
        showBody(Body::List);
    else if (!m_search->text().isEmpty())
        showBody(Body::NoMatch);
    else
        showBody(Body::Empty);
}

NotesListScreen::Body NotesListScreen::body() const
{
    // Any widget not matched below, including the loading label, is reported as Loading.
    QWidget *current = m_body->currentWidget();
    if (current == m_list)
        return Body::List;
    if (current == m_noMatch)
        return Body::NoMatch;
    if (current == m_empty)
        return Body::Empty;
    return Body::Loading;
}

void NotesListScreen::showBody(Body body)
{
    switch (body) {
    case Body::Loading:
        m_body->setCurrentWidget(m_loadingLabel);
        break;
    case Body::List:
        m_body->setCurrentWidget(m_list);
        break;
    case Body::NoMatch:
        m_body->setCurrentWidget(m_noMatch);
        break;
    case Body::Empty:
        m_body->setCurrentWidget(m_empty);
        break;
    }
}

void NotesListScreen::selectFolder(const std::optional<QString> &folderUuid)
{
    // std::nullopt means All. The chips are rebuilt so their checked states follow the selection.
    m_selectedFolder = folderUuid;
    rebuildChips();
    applyFilter();
}

void NotesListScreen::rebuildChips()
{
    // Deletes every chip and layout item, including the previous stretch, before the chips are
    // added again.
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto addChip = [this](const QString &label, const std::optional<QString> &uuid) {
        auto *chip = new QPushButton(label, m_chips);
        chip->setObjectName(QStringLiteral("folderChip"));
        chip->setCheckable(true);
        // A chip is checked when its uuid equals the selection; All is checked when the selection
        // is std::nullopt.
        chip->setChecked(m_selectedFolder == uuid);
        chip->setProperty("tallowickOutlined", !chip->isChecked());
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("padding: 5px 14px; border-radius: 13px; font-weight: 500;"));
        // Choosing a chip selects it even when it already is.
        connect(chip, &QPushButton::clicked, this,
                [this, uuid] { QTimer::singleShot(0, this, [this, uuid] { selectFolder(uuid); }); });
        m_chipRow->addWidget(chip);
    };
    // All comes first, then the folders in list order; the trailing stretch packs the chips to the
    // left.
    addChip(QStringLiteral("All"), std::nullopt);
    for (const FolderPtr &folder : std::as_const(m_folderList))
        addChip(folder->name, folder->uuid);
    m_chipRow->addStretch(1);
}

void NotesListScreen::createNote()
{
    try {
        NoteCreateOptions options;
        options.folderId = m_selectedFolder;
        // An empty note is created in the selected folder, or in none, and stored before the
        // editor opens. On failure a warning is logged and a snack bar is requested.
        auto note = std::make_shared<Note>(Note::create(QString(), QString(), options));
        m_notes.upsert(note);
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        // The editor goes up on the next turn, once this click has finished.
        QPointer<NotesListScreen> self(this);
        // The QPointer guard skips opening when the screen is destroyed before the next turn.
        QTimer::singleShot(0, this, [self, note] {
            if (self)
                self->openNote(note);
        });
    } catch (const std::exception &e) {
        qWarning("Tallowick _createNote failed: %s", e.what());
        Q_EMIT snackBarRequested(QStringLiteral("Could not create note: ") + QString::fromUtf8(e.what()));
    }
}

void NotesListScreen::openNote(const NotePtr &note)
{
    if (!note)
        return;
    // Needs an ancestor PageStack; without one nothing happens.
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    auto *editor = new NoteEditorScreen(m_notes, m_folders, m_database, note);
    editor->setDialogRunner(m_dialogs);
    QPointer<NotesListScreen> self(this);
    // Closing the editor reloads the list, unless the screen is already gone.
    connect(editor, &NoteEditorScreen::closed, this, [self] {
        if (self)
            self->load();
    });
    stack->push(editor);
    Q_EMIT noteOpened(editor);
}

void NotesListScreen::togglePin(const NotePtr &note)
{
    if (!note)
        return;
    // On the stored record: another process may have changed the note since.
    m_notes.setPinned(note->uuid, !note->isPinned);
    load();
}

void NotesListScreen::openAsSticky(const NotePtr &note)
{
    if (!note)
        return;
    // Opening a sticky writes nothing through the note repository, so no reload follows.
    m_stickies.open(note);
    Q_EMIT snackBarRequested(QStringLiteral("Opened \"") + NotesFeedModel::rowTitle(*note) +
                             QStringLiteral("\" as sticky"));
}

void NotesListScreen::deleteNote(const NotePtr &note)
{
    if (!note)
        return;
    // The note is soft-deleted, and the reload drops it from the feed.
    m_notes.softDelete(note->uuid);
    load();
}

void NotesListScreen::askDelete(const NotePtr &note)
{
    if (!note)
        return;
    // deleteNote runs only from the confirm callback, when the runner calls it.
    m_dialogs->confirmDelete(this, QStringLiteral("Delete note?"),
                             QStringLiteral("Delete \"") + NotesFeedModel::rowTitle(*note) +
                                 QStringLiteral("\"?"),
                             [this, note] { deleteNote(note); });
}

NotePtr NotesListScreen::currentNote() const
{
    const QModelIndex index = m_list->currentIndex();
    // nullptr when the list has no current index.
    return index.isValid() ? m_model->noteAt(index.row()) : nullptr;
}

void NotesListScreen::showRowMenu(const QPoint &pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return;
    // The clicked row becomes current before the menu opens. The captured NotePtr keeps the note
    // for the menu's lifetime, and the menu deletes itself on close.
    m_list->setCurrentIndex(index);
    const NotePtr note = m_model->noteAt(index.row());
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("noteRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), this, [this, note] { openNote(note); });
    menu->addAction(note->isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
                    [this, note] { togglePin(note); });
    menu->addAction(QStringLiteral("Open as Sticky"), this, [this, note] { openAsSticky(note); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, note] { askDelete(note); });
    // pos is in viewport coordinates, so it is mapped through the viewport.
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

bool NotesListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            // Each press clears any leftover swallow flag; only a left press on a row starts the
            // long-press timer.
            m_swallowRelease = false;
            if (mouse->button() == Qt::LeftButton && index.isValid()) {
                m_pressedRow = index.row();
                m_longPress->start();
            }
            break;
        }
        case QEvent::MouseMove:
        case QEvent::Leave:
            // Leave, and moves with no button held, leave the timer running. A move with a button
            // held is treated like a release and cancels the long press.
            if (event->type() == QEvent::Leave || !static_cast<QMouseEvent *>(event)->buttons())
                break;
            [[fallthrough]];
        case QEvent::MouseButtonRelease:
            m_longPress->stop();
            // The release that ends a long press is eaten, so the delegate never sees it and does
            // not emit openRequested.
            if (event->type() == QEvent::MouseButtonRelease && m_swallowRelease) {
                m_swallowRelease = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return and Enter are consumed even with no current note; openNote and askDelete ignore
        // nullptr.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openNote(currentNote());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            askDelete(currentNote());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotesListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Clear of the debug panel button in the window corner.
    m_compose->move(width() - m_compose->width() - 24, height() - m_compose->height() - 52);
    m_compose->raise();
}

bool NotesListScreen::event(QEvent *event)
{
    // A theme change repaints the muted labels and the feed.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return QWidget::event(event);
}

void NotesListScreen::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    // The theme's muted text colour is applied to the no-match label, the loading label and the
    // search icon. The viewport then repaints so the delegate draws with the new theme.
    QPalette pal = m_noMatch->palette();
    pal.setColor(QPalette::WindowText, theme.mutedText);
    m_noMatch->setPalette(pal);
    m_loadingLabel->setPalette(pal);
    if (auto *icon = m_search->findChild<QLabel *>(QStringLiteral("searchIcon")))
        icon->setPalette(pal);
    m_list->viewport()->update();
}

} // namespace tallowick
