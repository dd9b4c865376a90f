/*
 * Shows the folder list on a three-page stack (loading, empty, rows) with a floating New Folder
 * button over it. load reads every folder from the repository synchronously, and rebuildRows
 * recreates all row widgets and picks the page; this runs at construction, on each database
 * revision change and after every create, rename or delete. Dialogs go through a replaceable
 * DialogRunner whose callbacks write to the repository and then reload.
 */
#include "folders/foldersscreen.h"

#include "database/folderrepository.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "shared/dialogrunner.h"
#include "shared/glyphs.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// Builds one glyph button for a folder row, in the icon font, with its tooltip, object name and
// pointing cursor.
QToolButton *rowButton(char16_t glyph, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyphs::text(glyph));
    button->setFont(TallowickTheme::iconFont(20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

FoldersScreen::FoldersScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_folders(registry.read(folderRepositoryProvider))
    , m_database(registry.database())
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("foldersScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TallowickAppBar(QStringLiteral("Folders"), {}, true, this));

    // Page order matters: rebuildRows picks the row list as index 2, after the loading and empty
    // labels.
    m_body = new QStackedWidget(this);
    m_loadingLabel = new QLabel(QStringLiteral("Loading…"), m_body);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_loadingLabel);
    m_emptyLabel = new QLabel(QStringLiteral("No folders yet"), m_body);
    m_emptyLabel->setObjectName(QStringLiteral("noFolders"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_emptyLabel);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("folderList"));
    scroll->setWidgetResizable(true);
    m_rows = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(m_rows);
    // The large bottom margin leaves room under the last row, where the floating New Folder button
    // sits over the list.
    m_rowLayout->setContentsMargins(8, 8, 8, 88);
    m_rowLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    m_body->addWidget(scroll);
    layout->addWidget(m_body, 1);

    // The add button is not in any layout; resizeEvent places it by hand.
    m_add = new QPushButton(glyphs::text(glyphs::kCreateNewFolder), this);
    m_add->setObjectName(QStringLiteral("newFolderButton"));
    m_add->setToolTip(QStringLiteral("New Folder"));
    m_add->setFont(TallowickTheme::iconFont(24));
    m_add->setFixedSize(56, 56);
    m_add->setStyleSheet(QStringLiteral("padding: 0px; border-radius: 16px;"));
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, &FoldersScreen::createFolder);

    // Each database revision change reloads the whole list.
    connect(&m_database, &TallowickDatabase::revisionChanged, this, &FoldersScreen::onDbChanged);
    load();
}

void FoldersScreen::setDialogRunner(DialogRunner *runner)
{
    // Null restores the standard runner, so m_dialogs is never null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

void FoldersScreen::load()
{
    m_loading = true;
    m_body->setCurrentWidget(m_loadingLabel);
    try {
        // When getAll throws, a warning is logged and m_folderList keeps its previous contents,
        // which are then rebuilt as before.
        m_folderList = m_folders.getAll();
    } catch (const std::exception &e) {
        qWarning("Tallowick folders load failed: %s", e.what());
    }
    m_loading = false;
    rebuildRows();
}

void FoldersScreen::onDbChanged()
{
    load();
}

bool FoldersScreen::isEmptyShown() const
{
    return m_body->currentWidget() == m_emptyLabel;
}

void FoldersScreen::rebuildRows()
{
    // Taking item 0 until none are left removes every item, including last time's stretch, whose
    // widget() is null.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor muted = TallowickTheme::current().mutedText;
    // Each lambda holds its own copy of the folder's shared pointer. Rename and delete end in
    // load, which deletes this row's buttons, so running them after the event loop turns lets
    // clicked return before its sender is destroyed.
    for (const FolderPtr &folder : std::as_const(m_folderList)) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("folderRow"));
        row->setMinimumHeight(52);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 0, 8, 0);
        auto *icon = new QLabel(glyphs::text(glyphs::kFolder), row);
        icon->setFont(TallowickTheme::iconFont(22));
        QPalette pal = icon->palette();
        pal.setColor(QPalette::WindowText, TallowickColors::violet());
        icon->setPalette(pal);
        auto *name = new QLabel(folder->name, row);
        name->setObjectName(QStringLiteral("folderName"));
        name->setTextFormat(Qt::PlainText);
        auto *edit =
            rowButton(glyphs::kEdit, QStringLiteral("Rename Folder"), QStringLiteral("renameFolder"), row);
        auto *remove =
            rowButton(glyphs::kDelete, QStringLiteral("Delete folder"), QStringLiteral("deleteFolder"), row);
        remove->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(muted.name()));
        // Deferred: the rows are rebuilt by what the buttons start.
        connect(edit, &QToolButton::clicked, this,
                [this, folder] { QTimer::singleShot(0, this, [this, folder] { renameFolder(folder); }); });
        connect(remove, &QToolButton::clicked, this,
                [this, folder] { QTimer::singleShot(0, this, [this, folder] { deleteFolder(folder); }); });
        h->addWidget(icon);
        h->addWidget(name, 1);
        h->addWidget(edit);
        h->addWidget(remove);
        m_rowLayout->addWidget(row);
    }
    // The trailing stretch keeps rows packed at the top when they don't fill the view.
    m_rowLayout->addStretch(1);
    // After load m_loading is false, so an empty list shows the empty label and any other list
    // shows the row page.
    if (m_loading)
        m_body->setCurrentWidget(m_loadingLabel);
    else if (m_folderList.isEmpty())
        m_body->setCurrentWidget(m_emptyLabel);
    else
        m_body->setCurrentWidget(m_body->widget(2));
}

void FoldersScreen::createFolder()
{
    QPointer<FoldersScreen> self(this);
    m_dialogs->askText(this, QStringLiteral("New Folder"), QStringLiteral("Folder name"), QString(),
                       QStringLiteral("Create"), [self](std::optional<QString> answer) {
                           // A null self means the screen was destroyed before the dialog
                           // answered; an empty optional carries no name.
                           if (!self || !answer)
                               return;
                           // Names are trimmed, so "  Work " is stored as "Work" and a blank or
                           // whitespace-only answer creates nothing; names matching an existing
                           // folder are not checked here.
                           const QString name = answer->trimmed();
                           if (name.isEmpty())
                               return;
                           self->m_folders.upsert(std::make_shared<Folder>(Folder::create(name)));
                           // Reloads at once so folders() already holds the new folder when the
                           // callback returns.
                           self->load();
                       });
}

void FoldersScreen::renameFolder(const FolderPtr &folder)
{
    QPointer<FoldersScreen> self(this);
    m_dialogs->askText(this, QStringLiteral("Rename Folder"), QStringLiteral("Folder name"), folder->name,
                       QStringLiteral("Save"), [self, folder](std::optional<QString> answer) {
                           if (!self || !answer)
                               return;
                           const QString name = answer->trimmed();
                           // An answer that trims to the current name, such as "Work " for "Work",
                           // writes nothing.
                           if (name.isEmpty() || name == folder->name)
                               return;
                           // The name is changed on the shared object itself, which the row
                           // lambdas also hold, before it is upserted.
                           folder->name = name;
                           self->m_folders.upsert(folder);
                           self->load();
                       });
}

void FoldersScreen::deleteFolder(const FolderPtr &folder)
{
    m_dialogs->confirmDelete(this, QStringLiteral("Delete folder?"),
                             QStringLiteral("Delete \"") + folder->name +
                                 QStringLiteral("\"? Notes inside will become unfiled."),
                             [this, folder] {
                                 // Removal is by uuid; notes that refer to the folder are not
                                 // touched here.
                                 m_folders.remove(folder->uuid);
                                 load();
                             });
}

void FoldersScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Clear of the debug panel button in the window corner.
    m_add->move(width() - m_add->width() - 24, height() - m_add->height() - 52);
    // Raising keeps the hand-placed button above the stacked body it overlaps.
    m_add->raise();
}

} // namespace tallowick
