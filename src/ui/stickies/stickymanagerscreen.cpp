/*
 * Builds the board of sticky tiles and keeps it in step with the sticky controller. The
 * controller's changed signal drives rebuild. rebuild compares the controller's open notes with
 * m_tiles, which is keyed by note uuid. It saves and retires tiles whose notes closed, creates
 * tiles for newly opened notes, and re-adds every live tile to the flow layout in the controller's
 * order. The database's revision signal only refreshes the text in existing tiles. The floating
 * Open Sticky button leads to pickAndOpen, which asks the dialog runner for a note and hands it to
 * the controller.
 */
#include "stickies/stickymanagerscreen.h"

#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/stickyproviders.h"
#include "registry/storeproviders.h"
#include "shared/dialogrunner.h"
#include "shared/flowemptystate.h"
#include "shared/flowlayout.h"
#include "shared/glyphs.h"
#include "shared/tallowickappbar.h"
#include "stickies/stickycontroller.h"
#include "stickies/stickynotewindow.h"
#include "theme/tallowicktheme.h"

#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tallowick {

StickyManagerScreen::StickyManagerScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_stickies(registry.read(stickyControllerProvider))
    , m_notes(registry.read(noteRepositoryProvider))
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("stickyManagerScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_closeAll = new QPushButton(QStringLiteral("Close All"), this);
    m_closeAll->setObjectName(QStringLiteral("closeAllStickies"));
    m_closeAll->setFlat(true);
    m_closeAll->setCursor(Qt::PointingHandCursor);
    // Close All only asks the controller; the tiles leave when its changed signal reaches rebuild.
    connect(m_closeAll, &QPushButton::clicked, this, [this] { m_stickies.closeAll(); });
    layout->addWidget(new TallowickAppBar(QStringLiteral("Sticky Board"), {m_closeAll}, true, this));

    m_body = new QStackedWidget(this);
    auto *empty = new FlowEmptyState(
        QStringLiteral("Live with your notes"),
        QStringLiteral(
            "This is presence, not a feed. Open notes as stickies or pin them — on Windows desktop they "
            "float outside the app."),
        QStringLiteral("Loop: Capture → Pin or Open as Sticky → Board · Routines place them by Preset"),
        QStringLiteral("Open Sticky"), [this] { pickAndOpen(); }, false, m_body);
    empty->setObjectName(QStringLiteral("stickyBoardEmpty"));
    // The empty state is page 0 and the scrolling grid is page 1; rebuild and isEmptyShown both
    // depend on that order.
    m_body->addWidget(empty);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("stickyBoardGrid"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_grid = new QWidget(scroll);
    m_grid->setAttribute(Qt::WA_NoSystemBackground);
    m_flow = new FlowLayout(m_grid, kTileSpacing, kTileSpacing);
    m_flow->setContentsMargins(16, 16, 16, 96);
    scroll->setWidget(m_grid);
    scroll->viewport()->setAutoFillBackground(false);
    m_body->addWidget(scroll);
    layout->addWidget(m_body, 1);

    // m_open is never put in a layout; resizeEvent places it over the body's bottom-right corner.
    m_open = new QPushButton(glyphs::text(glyphs::kStickyNote) + QStringLiteral("  Open Sticky"), this);
    m_open->setObjectName(QStringLiteral("openStickyButton"));
    m_open->setToolTip(QStringLiteral("Open a note as a sticky"));
    m_open->setFixedHeight(56);
    m_open->setStyleSheet(QStringLiteral("padding: 0px 20px; border-radius: 16px; font-weight: 600;"));
    m_open->setCursor(Qt::PointingHandCursor);
    connect(m_open, &QPushButton::clicked, this, &StickyManagerScreen::pickAndOpen);

    connect(&m_stickies, &StickyController::changed, this, &StickyManagerScreen::rebuild);
    // Text saved elsewhere (a sticky window, another device) shows in tiles
    // that hold nothing unsaved.
    connect(&registry.database(), &TallowickDatabase::revisionChanged, this, [this] {
        // refreshFromNote skips tiles that are dirty or mid-save, so this loop can run on every
        // revision.
        for (StickyNoteWindow *tile : tiles())
            tile->refreshFromNote();
    });
    // Runs once now so the page, the tiles and Close All match the controller before any change
    // signal arrives.
    rebuild();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { m_stickies.openPinned(); });
}

StickyManagerScreen::~StickyManagerScreen() = default;

void StickyManagerScreen::setDialogRunner(DialogRunner *runner)
{
    // A null runner restores the standard one, so m_dialogs is never null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

QList<StickyNoteWindow *> StickyManagerScreen::tiles() const
{
    QList<StickyNoteWindow *> out;
    for (int i = 0; i < m_flow->count(); ++i) {
        // Walking the layout rather than m_tiles gives the tiles in the order rebuild added them;
        // items holding no StickyNoteWindow are skipped.
        if (auto *tile = qobject_cast<StickyNoteWindow *>(m_flow->itemAt(i)->widget()))
            out.append(tile);
    }
    return out;
}

bool StickyManagerScreen::isEmptyShown() const
{
    return m_body->currentIndex() == 0;
}

void StickyManagerScreen::rebuild()
{
    // Example: with A and B open and tiles held for A, B and C, C is saved, removed and queued for
    // deletion; A and B are then re-added in that order, and no tile is created.
    const QList<NotePtr> open = m_stickies.openStickies();
    QSet<QString> openUuids;
    for (const NotePtr &n : open)
        openUuids.insert(n->uuid);
    // Tiles of closed stickies leave first, keeping what was typed in them.
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (!openUuids.contains(it.key())) {
            // A null QPointer means the tile was already destroyed, so its entry is only erased.
            if (StickyNoteWindow *tile = it.value()) {
                // Saved now; deleted later, as this may run inside the
                // tile's own close button.
                tile->saveIfDirty();
                m_flow->removeWidget(tile);
                tile->hide();
                tile->deleteLater();
            }
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
    // Re-laid in opening order; the layout items go, the tiles stay.
    while (m_flow->count() > 0)
        delete m_flow->takeAt(0);
    for (const NotePtr &note : open) {
        // operator[] inserts a null QPointer for a new uuid, and a tile destroyed elsewhere also
        // reads null, so both cases build a fresh tile here.
        QPointer<StickyNoteWindow> &tile = m_tiles[note->uuid];
        if (!tile) {
            const QString uuid = note->uuid;
            tile = new StickyNoteWindow(
                note, m_notes, [this, uuid] { m_stickies.close(uuid); }, m_grid);
            tile->setFixedSize(kTileWidth, kTileHeight);
        }
        m_flow->addWidget(tile);
        tile->show();
    }
    m_closeAll->setVisible(!open.isEmpty());
    m_body->setCurrentIndex(open.isEmpty() ? 0 : 1);
}

void StickyManagerScreen::pickAndOpen()
{
    const QList<NotePtr> notes = m_notes.getAll();
    if (notes.isEmpty()) {
        Q_EMIT snackBarRequested(QStringLiteral("No notes available — capture one first"));
        return;
    }
    QStringList labels;
    for (const NotePtr &n : notes)
        labels.append(n->title.isEmpty() ? QStringLiteral("Untitled") : n->title);
    // The dialog answers later through a callback. The QPointer makes the answer a no-op if this
    // screen is gone by then, and notes is captured by value so the index still maps to the same
    // list.
    QPointer<StickyManagerScreen> self(this);
    m_dialogs->choose(this, QStringLiteral("Open as Sticky"), labels, [self, notes](int chosen) {
        // Any index outside the list, such as a negative one, opens nothing.
        if (self && chosen >= 0 && chosen < notes.size())
            self->m_stickies.open(notes.at(chosen));
    });
}

void StickyManagerScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Clear of the debug panel button in the window corner.
    m_open->adjustSize();
    // Example: on a 900 by 600 screen, a 180 by 56 button gets its top-left corner at (696, 492).
    m_open->move(width() - m_open->width() - 24, height() - m_open->height() - 52);
    // Raised because it sits outside any layout, over the body, and must stay drawn on top.
    m_open->raise();
}

} // namespace tallowick
