/*
 * Builds the note editor page: an app bar with back, status, pin and save, a folder row, tag
 * chips, and the title and body fields. Each edit marks the draft dirty and restarts a single-shot
 * autosave timer. save copies every draft field onto the stored note in one repository update,
 * then pushes it to sync when there is one. The flags m_saving, m_dirty, m_editedDuringSave,
 * m_closed and m_closeSavePending keep saves that overlap with edits or with closing in order. The
 * body's textChanged also feeds ListContinuation, which rewrites the body after Enter on a list
 * line.
 */
#include "notes/noteeditorscreen.h"

#include "database/folderrepository.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "services/notepushtarget.h"
#include "shared/dialogrunner.h"
#include "shared/flowlayout.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"
#include "util/isotime.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "notes/listcontinuation.h"

namespace tallowick {

namespace {

QFrame *divider(QWidget *parent)
{
    // A 1-px horizontal rule parented to the page; the caller adds it to a layout.
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

NoteEditorScreen::NoteEditorScreen(NoteRepository &notes, FolderRepository &folders,
                                   TallowickDatabase &database, NotePtr note, QWidget *parent)
    : StackPage(parent)
    , m_notes(notes)
    , m_folders(folders)
    , m_database(database)
    , m_dialogs(&DialogRunner::standard())
    , m_note(std::move(note))
    , m_pinned(m_note->isPinned)
    , m_folder(m_note->folderId)
    , m_tagIds(m_note->tagIds)
    , m_previousBody(m_note->body)
{
    setObjectName(QStringLiteral("noteEditorScreen"));
    setAttribute(Qt::WA_NoSystemBackground);

    // Single-shot and restarted by every change, so it fires kAutosaveMs after the last one; it
    // saves silently and only while still dirty.
    m_autosave = new QTimer(this);
    m_autosave->setSingleShot(true);
    m_autosave->setInterval(kAutosaveMs);
    connect(m_autosave, &QTimer::timeout, this, [this] {
        if (m_dirty)
            save(true);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("editorStatus"));
    m_statusLabel->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::BodySmall));
    m_statusLabel->setVisible(false);
    m_pin = new QToolButton(this);
    m_pin->setObjectName(QStringLiteral("pinToggle"));
    m_pin->setFont(TallowickTheme::iconFont(22));
    m_pin->setText(glyphs::text(glyphs::kPushPin));
    m_pin->setCursor(Qt::PointingHandCursor);
    connect(m_pin, &QToolButton::clicked, this, &NoteEditorScreen::togglePin);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setProperty("tallowickOutlined", true);
    m_save->setToolTip(QStringLiteral("Save (Ctrl+S)"));
    m_save->setStyleSheet(QStringLiteral("padding: 5px 16px;"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    auto *bar = new TallowickAppBar(QStringLiteral("Edit Note"), {m_statusLabel, m_pin, m_save}, false, this);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFont(TallowickTheme::iconFont(22));
    back->setText(glyphs::text(glyphs::kArrowBack));
    back->setToolTip(QStringLiteral("Back (Esc)"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &NoteEditorScreen::goBack);
    // The back button goes first in the bar's row only when the bar's layout is a QHBoxLayout;
    // otherwise it sits in no layout.
    if (auto *row = qobject_cast<QHBoxLayout *>(bar->layout()))
        row->insertWidget(0, back, 0, Qt::AlignVCenter);
    layout->addWidget(bar);

    m_folderRow = new QPushButton(this);
    m_folderRow->setObjectName(QStringLiteral("folderRow"));
    m_folderRow->setFlat(true);
    m_folderRow->setCursor(Qt::PointingHandCursor);
    m_folderRow->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border-radius: 0px;"
                                              " padding: 0px; text-align: left; }"));
    m_folderRow->setMinimumHeight(44);
    auto *folderLayout = new QHBoxLayout(m_folderRow);
    folderLayout->setContentsMargins(16, 0, 16, 0);
    auto *folderIcon = new QLabel(glyphs::text(glyphs::kFolder), m_folderRow);
    folderIcon->setFont(TallowickTheme::iconFont(20));
    m_folderLabel = new QLabel(m_folderRow);
    m_folderLabel->setObjectName(QStringLiteral("folderLabel"));
    auto *chevron = new QLabel(glyphs::text(glyphs::kChevronRight), m_folderRow);
    chevron->setFont(TallowickTheme::iconFont(20));
    folderLayout->addWidget(folderIcon);
    folderLayout->addWidget(m_folderLabel, 1);
    folderLayout->addWidget(chevron);
    // The labels let clicks through, so the whole row acts as one button.
    for (QLabel *label : {folderIcon, m_folderLabel, chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_folderRow, &QPushButton::clicked, this, &NoteEditorScreen::pickFolder);
    layout->addWidget(m_folderRow);

    m_tagDivider = divider(this);
    layout->addWidget(m_tagDivider);
    m_tagBox = new QWidget(this);
    m_tagBox->setObjectName(QStringLiteral("tagChips"));
    m_tagFlow = new FlowLayout(m_tagBox, 8, 8);
    m_tagFlow->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(m_tagBox);

    layout->addWidget(divider(this));
    // The fields are filled here, before the change signals below are connected, so loading the
    // note does not mark it dirty or start the autosave.
    m_title = new QLineEdit(m_note->title, this);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; border-radius: 0px;"
                       " padding: 10px 16px; }"));
    layout->addWidget(m_title);
    layout->addWidget(divider(this));
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(QStringLiteral("bodyField"));
    m_body->setPlainText(m_note->body);
    m_body->setPlaceholderText(QStringLiteral("Start writing..."));
    m_body->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none;"
                                         " border-radius: 0px; padding: 8px 12px; }"));
    layout->addWidget(m_body, 1);
    // Enter in the title moves on to the body.
    connect(m_title, &QLineEdit::returnPressed, m_body, [this] { m_body->setFocus(); });

    // Every change of either field counts, the caret and the selection too.
    connect(m_title, &QLineEdit::textChanged, this, &NoteEditorScreen::onChanged);
    connect(m_title, &QLineEdit::cursorPositionChanged, this, &NoteEditorScreen::onChanged);
    connect(m_title, &QLineEdit::selectionChanged, this, &NoteEditorScreen::onChanged);
    connect(m_body, &QPlainTextEdit::textChanged, this, &NoteEditorScreen::onChanged);
    connect(m_body, &QPlainTextEdit::cursorPositionChanged, this, &NoteEditorScreen::onChanged);
    connect(m_body, &QPlainTextEdit::selectionChanged, this, &NoteEditorScreen::onChanged);
    // Connected after onChanged, so it runs once onChanged has handled the same textChanged. The
    // continuation's own edit fires textChanged again and reaches onChanged as well.
    connect(m_body, &QPlainTextEdit::textChanged, this, &NoteEditorScreen::maybeContinueList);

    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    // With this context the keys work while focus is anywhere inside this page.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] { save(false); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &NoteEditorScreen::goBack);

    // A new note starts with its title; an existing one opens on its text.
    setFocusProxy(m_note->title.isEmpty() && m_note->body.isEmpty() ? static_cast<QWidget *>(m_title)
                                                                    : m_body);
    // Styles the page first; loadMeta then fills the folder label and the tag chips.
    refreshPin();
    refreshSaveButton();
    restyle();
    loadMeta();
}

NoteEditorScreen::~NoteEditorScreen() = default;

void NoteEditorScreen::setDialogRunner(DialogRunner *runner)
{
    // Null restores the standard runner, so m_dialogs is never null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

void NoteEditorScreen::loadMeta()
{
    // If a read throws, each list keeps what it held before (empty on first load). A set folder
    // then shows as "Unknown", and no chips appear.
    try {
        m_folderList = m_folders.getAll();
        m_tags = m_database.allTags();
    } catch (const std::exception &e) {
        qWarning("Tallowick note editor could not read folders and tags: %s", e.what());
    }
    m_folderLabel->setText(folderLabel());
    rebuildTags();
}

QString NoteEditorScreen::folderLabel() const
{
    if (!m_folder)
        return QStringLiteral("No Folder");
    // Linear search by uuid; a folder id that matches no loaded folder shows "Unknown".
    for (const FolderPtr &folder : m_folderList) {
        if (folder->uuid == *m_folder)
            return folder->name;
    }
    return QStringLiteral("Unknown");
}

void NoteEditorScreen::rebuildTags()
{
    // takeAt(0) until null empties the layout, and each chip widget is deleted with its item.
    while (QLayoutItem *item = m_tagFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tagBox->setVisible(!m_tags.isEmpty());
    m_tagDivider->setVisible(!m_tags.isEmpty());
    for (const TagPtr &tag : std::as_const(m_tags)) {
        auto *chip = new QPushButton(tag->name, m_tagBox);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setCheckable(true);
        chip->setChecked(m_tagIds.contains(tag->uuid));
        // Checked chips are drawn filled and unchecked ones outlined. The property is set only at
        // creation, because toggleTag rebuilds all chips.
        chip->setProperty("tallowickOutlined", !chip->isChecked());
        chip->setStyleSheet(QStringLiteral("padding: 5px 14px; border-radius: 13px; font-weight: 500;"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, tag] {
            // The chips are rebuilt by the toggle; not while this one is clicked.
            QTimer::singleShot(0, this, [this, tag] { toggleTag(tag); });
        });
        m_tagFlow->addWidget(chip);
    }
}

void NoteEditorScreen::setStatus(const QString &status)
{
    m_status = status;
    m_statusLabel->setText(status);
    m_statusLabel->setVisible(!status.isEmpty());
    QPalette pal = m_statusLabel->palette();
    // The colour follows m_dirty at the time of the call. "Saving..." and "Save failed" set while
    // dirty show as pending, and "Saved" set after m_dirty is cleared shows as done.
    pal.setColor(QPalette::WindowText, m_dirty ? TallowickColors::pending() : TallowickColors::done());
    m_statusLabel->setPalette(pal);
    Q_EMIT statusChanged(status);
}

void NoteEditorScreen::markDirty(bool startTimer)
{
    if (m_saving)
        m_editedDuringSave = true;
    // Unlike onChanged, this repaints whenever the status is not kUnsaved, for example over a
    // "Save failed" text. It starts the timer only on request.
    if (!m_dirty || m_status != kUnsaved) {
        m_dirty = true;
        setStatus(kUnsaved);
    }
    if (startTimer)
        m_autosave->start();
}

void NoteEditorScreen::onChanged()
{
    // Once closed, widget changes no longer touch the draft flags or restart the timer.
    if (m_closed)
        return;
    // Only the first change after a save repaints the status; the timer restarts on every one.
    if (m_saving)
        m_editedDuringSave = true;
    if (!m_dirty) {
        m_dirty = true;
        setStatus(kUnsaved);
    }
    m_autosave->start();
}

bool NoteEditorScreen::isAutosavePending() const
{
    // True while the single-shot timer counts down, that is while a change waits for its autosave.
    return m_autosave->isActive();
}

void NoteEditorScreen::toggleTag(const TagPtr &tag)
{
    // removeAll drops any duplicate copies of the id as well.
    if (m_tagIds.contains(tag->uuid))
        m_tagIds.removeAll(tag->uuid);
    else
        m_tagIds.append(tag->uuid);
    rebuildTags();
    // Written by the next save of any kind; no autosave for it.
    markDirty(false);
}

void NoteEditorScreen::togglePin()
{
    m_pinned = !m_pinned;
    refreshPin();
    markDirty(false);
}

void NoteEditorScreen::pickFolder()
{
    // Index 0 is the root entry, so folder i of the list is option i + 1.
    QStringList options{QStringLiteral("No Folder (Root)")};
    // A copy, so the callback maps the answer onto the list as it was shown, even if loadMeta
    // replaces m_folderList meanwhile.
    const QList<FolderPtr> folders = m_folderList;
    for (const FolderPtr &folder : folders)
        options.append(folder->name);
    // The dialog may answer after the page is gone; the QPointer check then makes the callback do
    // nothing.
    QPointer<NoteEditorScreen> self(this);
    m_dialogs->choose(this, QStringLiteral("Move to Folder"), options, [self, folders](int chosen) {
        if (!self || self->m_closed)
            return;
        // Dismissing the dialog also leaves the note without a folder.
        self->m_folder = chosen >= 1 && chosen <= folders.size()
                             ? std::optional<QString>(folders.at(chosen - 1)->uuid)
                             : std::nullopt;
        self->m_folderLabel->setText(self->folderLabel());
        self->markDirty(false);
    });
}

bool NoteEditorScreen::save(bool silent)
{
    // A save that starts while one is running is dropped. Edits made meanwhile have set
    // m_editedDuringSave, so the running save leaves the draft dirty.
    if (m_saving)
        return false;
    m_saving = true;
    // Reset so that only edits arriving while this save runs keep the draft dirty afterwards.
    m_editedDuringSave = false;
    if (!silent && !m_closed)
        setStatus(kSaving);
    refreshSaveButton();

    // The draft is read once into locals before the write: the title trimmed, the body as typed.
    const QString title = m_title->text().trimmed();
    const QString body = m_body->toPlainText();
    const bool pinned = m_pinned;
    const std::optional<QString> folder = m_folder;
    const QStringList tags = m_tagIds;
    QString failure;
    try {
        // The editor's own step raises the version once and the repository's
        // stamp once more.
        NotePtr stored = m_notes.update(m_note->uuid, [&](Note &n) {
            n.title = title;
            n.body = body;
            n.isPinned = pinned;
            n.folderId = folder;
            n.tagIds = tags;
            n.modifiedAt = isotime::now();
            n.version = n.version + 1;
        });
        // A null result becomes a failure and is handled like any other exception below.
        if (!stored)
            throw std::runtime_error("the note is no longer in the vault");
        if (stored != m_note) {
            // The vault may hand back a fresh object; the caller's copy follows.
            *m_note = *stored;
        }
        if (NotePushTarget *sync = m_notes.sync()) {
            try {
                sync->pushNote(*stored);
            } catch (const std::exception &) {
                // Sync retries on its own; the local write stands.
            }
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }

    // m_saving is cleared before the closing re-save, so the guard at the top does not drop that
    // call.
    m_saving = false;
    refreshSaveButton();
    // A close that came in during the write: the page is now closed and saves once more silently.
    // That call's result is returned, and this pass's failure text is not shown.
    if (m_closeSavePending) {
        m_closeSavePending = false;
        m_closed = true;
        return save(true);
    }
    if (!failure.isEmpty()) {
        // Still dirty: the next save of any kind writes the draft.
        m_dirty = true;
        if (!m_closed)
            setStatus(QStringLiteral("Save failed: ") + failure);
        // Returns true even on failure; the value only tells whether the save ran.
        return true;
    }
    // After edits during the write, m_dirty stays true and the status shows Unsaved. Typed edits
    // have restarted the timer, while tag, pin and folder changes wait for the next save.
    if (!m_editedDuringSave) {
        m_dirty = false;
        if (!m_closed)
            setStatus(kSaved);
    } else if (!m_closed) {
        setStatus(kUnsaved);
    }
    return true;
}

void NoteEditorScreen::goBack()
{
    // Without a PageStack around the page, it calls closePage directly.
    if (PageStack *stack = PageStack::of(this))
        stack->popPage(this);
    else
        closePage();
}

void NoteEditorScreen::closePage()
{
    // Closing twice does nothing; stopping the timer keeps any autosave from running after close.
    if (m_closed)
        return;
    m_autosave->stop();
    // No confirmation: unsaved edits are always written.
    if (m_dirty) {
        if (m_saving) {
            // Called from inside a save: that save writes again once it has ended.
            m_closeSavePending = true;
        } else {
            // m_closed is set before the save, so that save skips its status updates.
            m_closed = true;
            save(true);
        }
    }
    // closed is emitted whether or not a save ran, and before a pending closing save has run.
    m_closed = true;
    Q_EMIT closed();
}

void NoteEditorScreen::refreshPin()
{
    m_pin->setToolTip(m_pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
    QPalette pal = m_pin->palette();
    const TallowickTheme &theme = TallowickTheme::current();
    pal.setColor(QPalette::ButtonText, m_pinned ? theme.pinnedAccent : theme.mutedText);
    m_pin->setPalette(pal);
    // The same colour goes to the palette and to the style sheet, written as HexArgb so its alpha
    // is kept.
    m_pin->setStyleSheet(QStringLiteral("QToolButton { color: %1; }")
                             .arg((m_pinned ? theme.pinnedAccent : theme.mutedText).name(QColor::HexArgb)));
}

void NoteEditorScreen::refreshSaveButton()
{
    m_save->setEnabled(!m_saving);
    // While a save runs, the button is disabled and shows an ellipsis.
    m_save->setText(m_saving ? QStringLiteral("…") : QStringLiteral("Save"));
}

void NoteEditorScreen::maybeContinueList()
{
    // The continuation's own edit re-enters here through textChanged; it only records the new
    // body, so the next comparison starts from it.
    if (m_applyingContinuation) {
        m_previousBody = m_body->toPlainText();
        return;
    }
    const QString prev = m_previousBody;
    const QString text = m_body->toPlainText();
    const QTextCursor cursor = m_body->textCursor();
    // Moved on before the check, so every body change, list or not, becomes the base of the next
    // comparison.
    m_previousBody = text;
    const auto result =
        ListContinuation::afterEnter(prev, text, cursor.selectionStart(), cursor.selectionEnd());
    if (!result)
        return;
    m_applyingContinuation = true;
    // One edit block: a single undo takes the continuation back.
    QTextCursor edit(m_body->document());
    edit.beginEditBlock();
    // Removal first, then insertion; afterEnter fills only one of the two in any result.
    edit.setPosition(result->position);
    if (result->removed > 0) {
        edit.setPosition(result->position + result->removed, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    if (!result->inserted.isEmpty())
        edit.insertText(result->inserted);
    edit.endEditBlock();
    // The caret goes where afterEnter computed, after the edit block has closed.
    QTextCursor caret = m_body->textCursor();
    caret.setPosition(result->caret);
    m_body->setTextCursor(caret);
    // Read again after the whole edit, so the next keystroke is compared with the rewritten body.
    m_previousBody = m_body->toPlainText();
    m_applyingContinuation = false;
}

bool NoteEditorScreen::event(QEvent *event)
{
    // A theme change restyles the page; the event then goes on to StackPage as usual.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return StackPage::event(event);
}

void NoteEditorScreen::restyle()
{
    QFont f = TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge);
    f.setBold(true);
    m_title->setFont(f);
    refreshPin();
    // The status is set again so its colour is picked anew from the current theme.
    setStatus(m_status);
}

} // namespace tallowick
