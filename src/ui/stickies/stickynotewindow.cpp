/*
 * Edits one note in a card and writes it back through the note repository. Typing marks the card
 * dirty and restarts a single-shot timer, so saveIfDirty runs once typing pauses. save is also
 * reached from Return in the title, the colour swatch and close; it writes the title, body and
 * colour onto the stored note, copies the result into the shared note object and pushes it when
 * the repository has a sync target. refreshFromNote goes the other way, pulling the note's fields
 * into a card with no unsaved edits. Three flags coordinate this: m_dirty for unsaved edits,
 * m_saving against re-entry, and m_filling so text set by code never counts as an edit.
 */
#include "stickies/stickynotewindow.h"

#include "database/noterepository.h"
#include "services/notepushtarget.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"
#include "util/isotime.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace tallowick {

namespace {

constexpr char16_t kCloseGlyph = 0xe5cd;
const QColor kInk(0x1A, 0x1A, 0x1A);
const QColor kHint(0x6B, 0x6B, 0x6B);

} // namespace

StickyNoteWindow::StickyNoteWindow(NotePtr note, NoteRepository &notes, std::function<void()> onClose,
                                   QWidget *parent)
    : QFrame(parent)
    , m_note(std::move(note))
    , m_notes(notes)
    , m_onClose(std::move(onClose))
    , m_color(m_note->color)
{
    setObjectName(QStringLiteral("stickyNoteWindow"));
    // Set so the frame paints the background colour and rounded corners from the style sheet that
    // restyle sets.
    setAttribute(Qt::WA_StyledBackground, true);

    m_swatch = new QToolButton(this);
    m_swatch->setObjectName(QStringLiteral("stickySwatch"));
    m_swatch->setFixedSize(16, 16);
    m_swatch->setCursor(Qt::PointingHandCursor);
    m_swatch->setToolTip(QStringLiteral("Change colour"));
    connect(m_swatch, &QToolButton::clicked, this, &StickyNoteWindow::cycleColor);

    m_unsaved = new QLabel(QStringLiteral("•"), this);
    m_unsaved->setObjectName(QStringLiteral("stickyUnsaved"));
    m_unsaved->setToolTip(QStringLiteral("Unsaved changes"));
    // Hidden until markDirty runs, and hidden again by a successful save.
    m_unsaved->hide();

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("stickyClose"));
    m_close->setText(QString(QChar(kCloseGlyph)));
    m_close->setFont(TallowickTheme::iconFont(18));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(QStringLiteral("Close"));
    connect(m_close, &QToolButton::clicked, this, &StickyNoteWindow::closeCard);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_swatch);
    row->addStretch(1);
    row->addWidget(m_unsaved);
    row->addWidget(m_close);

    m_title = new QLineEdit(m_note->title, this);
    m_title->setObjectName(QStringLiteral("stickyTitle"));
    m_title->setPlaceholderText(QStringLiteral("Title"));
    QFont titleFont = font();
    titleFont.setPointSizeF(15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    // Return saves even when nothing has changed, since save does not check m_dirty.
    connect(m_title, &QLineEdit::returnPressed, this, &StickyNoteWindow::save);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("stickyDivider"));
    divider->setFixedHeight(1);

    m_body = new QPlainTextEdit(m_note->body, this);
    m_body->setObjectName(QStringLiteral("stickyBody"));
    m_body->setPlaceholderText(QStringLiteral("Write something..."));
    QFont bodyFont = font();
    bodyFont.setPointSizeF(14);
    m_body->setFont(bodyFont);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 12);
    column->setSpacing(6);
    column->addLayout(row);
    column->addWidget(m_title);
    column->addWidget(divider);
    column->addWidget(m_body, 1);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);

    m_typingSave.setSingleShot(true);
    m_typingSave.setInterval(kTypingSaveMs);
    connect(&m_typingSave, &QTimer::timeout, this, &StickyNoteWindow::saveIfDirty);
    // Connected only after both fields were filled from the note, so the initial text does not
    // mark the card dirty.
    connect(m_title, &QLineEdit::textChanged, this, &StickyNoteWindow::markDirty);
    connect(m_body, &QPlainTextEdit::textChanged, this, &StickyNoteWindow::markDirty);
    restyle();
}

StickyNoteWindow::~StickyNoteWindow()
{
    // Taken down while dirty (a board tile leaving the grid): keep the edits.
    try {
        // Exceptions are swallowed because one leaving a destructor would end the program.
        saveIfDirty();
    } catch (...) {
    }
}

QString StickyNoteWindow::nextColor(const QString &color)
{
    // A colour outside the palette gives index -1, so (-1 + 1) % kPalette.size() is 0 and picks
    // the first entry; the last entry also wraps to the first.
    const qsizetype at = kPalette.indexOf(color);
    return kPalette.at((at + 1) % kPalette.size());
}

void StickyNoteWindow::markDirty()
{
    // Text put in by save or refreshFromNote must not count as an edit.
    if (m_filling)
        return;
    m_dirty = true;
    m_unsaved->show();
    // start restarts a running timer, so the save comes kTypingSaveMs after the last keystroke,
    // not after the first.
    m_typingSave.start();
}

void StickyNoteWindow::cycleColor()
{
    m_color = nextColor(m_color);
    // Marked dirty so that if the save below throws, the new colour stays pending and a later
    // saveIfDirty retries it.
    m_dirty = true;
    restyle();
    save();
}

void StickyNoteWindow::saveIfDirty()
{
    if (m_dirty)
        save();
}

void StickyNoteWindow::save()
{
    // A call that arrives while a save is running returns at once, without saving or emitting
    // saved.
    if (m_saving)
        return;
    m_saving = true;
    // Stopping the timer keeps a pending typing save from writing the same text again.
    m_typingSave.stop();
    const QString title = m_title->text().trimmed();
    const QString body = m_body->toPlainText();
    const QString color = m_color;
    try {
        // On the note as stored: a pin or a move made elsewhere since this
        // card was filled is kept. The repository stamps it once more.
        const NotePtr stored = m_notes.update(m_note->uuid, [&](Note &n) {
            n.title = title;
            n.body = body;
            n.color = color;
            n.modifiedAt = isotime::now();
            n.version = n.version + 1;
        });
        // Copying into the existing object, rather than replacing the pointer, lets every holder
        // of this NotePtr see the stored fields.
        if (stored && stored != m_note)
            *m_note = *stored;
        if (stored) {
            if (NotePushTarget *sync = m_notes.sync()) {
                try {
                    // A failed push is ignored, and the card still counts as saved.
                    sync->pushNote(*stored);
                } catch (const std::exception &) {
                }
            }
        }
        m_dirty = false;
        m_unsaved->hide();
        // Example: a title typed as "  Plan " is stored as "Plan" and written back into the field
        // under m_filling, so the correction does not mark the card dirty again.
        if (m_title->text() != title) {
            m_filling = true;
            m_title->setText(title);
            m_filling = false;
        }
    } catch (const std::exception &e) {
        // After a failure m_dirty and the unsaved mark stay set, so the next trigger retries;
        // saved is still emitted below.
        qWarning().noquote() << "Sticky: save failed:" << e.what();
    }
    m_saving = false;
    Q_EMIT saved();
}

void StickyNoteWindow::closeCard()
{
    // Saving first means the close action never meets a card with unsaved edits.
    saveIfDirty();
    if (m_onClose)
        m_onClose();
}

void StickyNoteWindow::refreshFromNote()
{
    // Unsaved or in-flight edits take priority over the stored text.
    if (m_dirty || m_saving)
        return;
    m_filling = true;
    // Each field is set only when it differs, which avoids needless textChanged signals and cursor
    // resets on unchanged text.
    if (m_title->text() != m_note->title)
        m_title->setText(m_note->title);
    if (m_body->toPlainText() != m_note->body)
        m_body->setPlainText(m_note->body);
    m_filling = false;
    // Colour is checked on its own because it changes the style sheet, not the text of a field.
    if (m_color != m_note->color) {
        m_color = m_note->color;
        restyle();
    }
}

void StickyNoteWindow::restyle()
{
    // The card background and the swatch both take the same %1 colour, so the swatch always shows
    // the current colour.
    const QColor c = TallowickColors::parseSticky(m_color);
    const QString bg = c.name(QColor::HexArgb);
    setStyleSheet(
        QStringLiteral("QFrame#stickyNoteWindow { background: %1; border-radius: 12px; }"
                       "QToolButton#stickySwatch { background: %1; border: 1px solid rgba(0,0,0,80);"
                       " border-radius: 8px; }"
                       "QToolButton#stickySwatch:focus { border: 2px solid #1A1A1A; }"
                       "QToolButton#stickyClose { color: #1A1A1A; background: transparent; border: none;"
                       " padding: 2px; }"
                       "QToolButton#stickyClose:hover, QToolButton#stickyClose:focus {"
                       " background: rgba(0,0,0,28); border-radius: 4px; }"
                       "QLabel#stickyUnsaved { color: #6B6B6B; font-size: 18px; }"
                       "QFrame#stickyDivider { background: rgba(0,0,0,40); }"
                       "QLineEdit#stickyTitle, QPlainTextEdit#stickyBody { background: #FFFFFF;"
                       " color: #1A1A1A; border: none; border-radius: 6px; padding: 4px;"
                       " selection-background-color: #BBDEFB; selection-color: #1A1A1A; }")
            .arg(bg));
    // Text, placeholder and base colours are fixed on both fields so they keep a light look
    // whatever palette the application theme sets.
    for (QWidget *field : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_body)}) {
        QPalette p = field->palette();
        p.setColor(QPalette::Text, kInk);
        p.setColor(QPalette::PlaceholderText, kHint);
        p.setColor(QPalette::Base, Qt::white);
        field->setPalette(p);
    }
}

} // namespace tallowick
