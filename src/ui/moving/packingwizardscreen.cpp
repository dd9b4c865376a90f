/*
 * Lets the user open or create a root vessel, then pack it: add items, nest vessels inside it and
 * move between them through a tree. The optional m_rootUuid and m_focusUuid pick what is shown.
 * With no resolvable root the picker page shows; otherwise the pack page shows the root's tree and
 * the focus vessel's chips, stats, items and nests. rebuild() rereads everything from the
 * repository and runs on every database revisionChanged, so most actions only write to the
 * repository and let that signal refresh the view. Dialog replies arrive in callbacks guarded by
 * QPointer, and once closePage() sets m_closed, rebuild() does nothing.
 */
#include "moving/packingwizardscreen.h"

#include "database/tallowickdatabase.h"
#include "moving/movingcard.h"
#include "moving/vessellistmodel.h"
#include "moving/vesselrowdelegate.h"
#include "moving/vesselsummary.h"
#include "shared/destructiveaction.h"
#include "shared/dialogrunner.h"
#include "shared/flowlayout.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace tallowick {

namespace {

constexpr char16_t kMoreVert = 0xe5d4;
constexpr char16_t kLock = 0xe897;
constexpr char16_t kLockOpen = 0xe898;
constexpr char16_t kRootGlyph = 0xe1a1;

// The suffix carries its own leading space, so countText(1, " item", " items") gives "1 item", 3
// gives "3 items", and 0 takes the plural: "0 items".
QString countText(qsizetype n, const QString &one, const QString &many)
{
    return QString::number(n) + (n == 1 ? one : many);
}

// Plain text keeps vessel names that contain markup characters from being rendered as HTML. The
// muted flag is only a property here; restyle() reads it later to set the text colour.
QLabel *label(const QString &text, QWidget *parent, const QString &name = {}, bool muted = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (muted)
        l->setProperty("tallowickMuted", true);
    return l;
}

// The tallowickSection property is what restyle() looks for when it gives these labels the theme's
// section colour.
QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text.toUpper(), parent);
    l->setFont(TallowickTheme::sectionLabel());
    l->setProperty("tallowickSection", true);
    return l;
}

// The 24-pixel minimum keeps a one-digit count from shrinking the badge. Its colours come from the
// style sheet that restyle() sets on the two badges.
QLabel *badge(QWidget *parent, const QString &name)
{
    auto *b = new QLabel(parent);
    b->setObjectName(name);
    b->setAlignment(Qt::AlignCenter);
    b->setMinimumWidth(24);
    b->setProperty("tallowickBadge", true);
    return b;
}

// Shared setup for every list in the wizard. Rows are painted and clicked through the delegate,
// and each caller connects that delegate's activated and menuRequested signals. Horizontal
// scrolling is turned off, so a list never scrolls sideways.
QListView *cardList(QWidget *parent, const QString &name, VesselListModel *model, VesselRowDelegate *delegate)
{
    auto *view = new QListView(parent);
    view->setObjectName(name);
    view->setModel(model);
    delegate->attach(view);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

// The vessels below `uuid` depth first, each followed by its own subtree; a
// parent chain that loops back (a damaged vault) is cut where it repeats.
void flattenTree(const QHash<QString, QList<MovingPackage>> &children, const QString &uuid, int depth,
                 QSet<QString> &seen, QList<std::pair<MovingPackage, int>> &out)
{
    // children.value() yields an empty list for a uuid with no children, which is what ends the
    // recursion.
    for (const MovingPackage &child : children.value(uuid)) {
        // seen is shared by the whole walk. Example: if B sits under the root A and B's list names
        // A again, A was seeded into seen by the caller, so it is skipped and the walk stops
        // there.
        if (seen.contains(child.uuid()))
            continue;
        seen.insert(child.uuid());
        // Each vessel is appended before its own subtree, so the list reads top-down. depth is one
        // more than its parent's.
        out.append({child, depth});
        flattenTree(children, child.uuid(), depth + 1, seen, out);
    }
}

} // namespace

// m_focusUuid starts equal to the root, so a wizard opened at a root focuses that root. With
// nullopt, rebuild() shows the picker.
PackingWizardScreen::PackingWizardScreen(TallowickDatabase &database, NotePushTarget *sync,
                                         const std::optional<QString> &rootUuid, QWidget *parent)
    : StackPage(parent)
    , m_repository(database, sync)
    , m_database(database)
    , m_dialogs(&DialogRunner::standard())
    , m_rootUuid(rootUuid)
    , m_focusUuid(rootUuid)
{
    setObjectName(QStringLiteral("packingWizard"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_packageMenuButton = new QToolButton;
    m_packageMenuButton->setObjectName(QStringLiteral("packageMenuButton"));
    m_packageMenuButton->setFont(TallowickTheme::iconFont(22));
    m_packageMenuButton->setText(glyphs::text(kMoreVert));
    m_packageMenuButton->setToolTip(QStringLiteral("Package menu"));
    m_packageMenuButton->setCursor(Qt::PointingHandCursor);
    // The menu is built fresh on every click, so its seal or reopen entry matches the root's
    // current state. showMenu() deletes the menu once it closes.
    connect(m_packageMenuButton, &QToolButton::clicked, this, [this] {
        showMenu(packageMenu(this),
                 m_packageMenuButton->mapToGlobal(m_packageMenuButton->rect().bottomLeft()));
    });
    m_sealButton = new QToolButton;
    m_sealButton->setObjectName(QStringLiteral("sealButton"));
    m_sealButton->setText(QStringLiteral("✓ Seal"));
    m_sealButton->setToolTip(QStringLiteral("Seal this package and close"));
    m_sealButton->setCursor(Qt::PointingHandCursor);
    connect(m_sealButton, &QToolButton::clicked, this, &PackingWizardScreen::seal);
    m_bar = new TallowickAppBar(QStringLiteral("Packing Wizard"), {m_sealButton, m_packageMenuButton}, false,
                                this);
    auto *back = new QToolButton(m_bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFont(TallowickTheme::iconFont(22));
    back->setText(glyphs::text(glyphs::kArrowBack));
    back->setToolTip(QStringLiteral("Back (Esc)"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &PackingWizardScreen::goBack);
    // The back button is prepended only when the bar's layout is a horizontal box. Otherwise it
    // stays a child of the bar without being placed in a layout.
    if (auto *row = qobject_cast<QHBoxLayout *>(m_bar->layout()))
        row->insertWidget(0, back, 0, Qt::AlignVCenter);
    layout->addWidget(m_bar);

    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    // The picker is added first and the pack page second, so m_pages starts on the picker.
    // rebuild() switches between the two by widget, not by index.
    buildPicker();
    buildPack();

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // WidgetWithChildrenShortcut lets Esc work while focus sits in any child, such as the item
    // field.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &PackingWizardScreen::goBack);

    // Every vault write reaches the screen through this connection. addItem, nest edits, moves and
    // removals write to the repository and rely on this rebuild rather than calling it themselves.
    connect(&m_database, &TallowickDatabase::revisionChanged, this, &PackingWizardScreen::rebuild);
    // At this point m_pages still shows the picker, so restyle() skips its own rebuild. The
    // explicit rebuild() below does the first fill.
    restyle();
    rebuild();
}

PackingWizardScreen::~PackingWizardScreen() = default;

void PackingWizardScreen::setDialogRunner(DialogRunner *runner)
{
    // Null falls back to the standard runner, so m_dialogs is never null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

// Builds the root picker page: a segmented kind selector, the "Open next" button, and the existing
// roots, or a text shown when there are none.
void PackingWizardScreen::buildPicker()
{
    m_picker = new QWidget(m_pages);
    m_picker->setObjectName(QStringLiteral("rootPicker"));
    auto *v = new QVBoxLayout(m_picker);
    v->setContentsMargins(20, 16, 20, 8);
    v->setSpacing(10);
    auto *heading = label(QStringLiteral("Open a Bin or Tote"), m_picker, QStringLiteral("pickerTitle"));
    heading->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge));
    v->addWidget(heading);
    v->addWidget(
        label(QStringLiteral("Nested bags, items & room tags stay on this vessel. Works offline · LAN "
                             "live-push when linked."),
              m_picker, QStringLiteral("pickerLine"), true));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_kindGroup = new QButtonGroup(this);
    m_kindGroup->setExclusive(true);
    const QStringList labels = {QStringLiteral("Bin"), QStringLiteral("Tote"), QStringLiteral("Misc")};
    // The shown labels are paired with kRootKinds by position. The kind string names the object,
    // and the label is the text the user sees.
    for (int i = 0; i < kRootKinds.size(); ++i) {
        auto *segment = new QPushButton(labels.at(i), m_picker);
        segment->setObjectName(QStringLiteral("kindSegment_") + kRootKinds.at(i));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        // The first segment squares its right corners, the last its left, and the middle ones all
        // four, so the buttons read as one joined control.
        const QString radius =
            i == 0 ? QStringLiteral("border-top-right-radius: 0px; border-bottom-right-radius: 0px;")
            : i == kRootKinds.size() - 1
                ? QStringLiteral("border-top-left-radius: 0px; border-bottom-left-radius: 0px;")
                : QStringLiteral("border-radius: 0px;");
        segment->setStyleSheet(QStringLiteral("QPushButton { padding: 7px 22px; ") + radius +
                               QStringLiteral(" }"));
        // The button id is the index into kRootKinds, which idClicked hands back below.
        m_kindGroup->addButton(segment, i);
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    connect(m_kindGroup, &QButtonGroup::idClicked, this,
            [this](int id) { setNewRootKind(kRootKinds.value(id, QStringLiteral("bin"))); });
    v->addLayout(segments);
    // The button's text is set by setNewRootKind() at the end of this method, after the group and
    // this button both exist.
    m_openNext = new QPushButton(m_picker);
    m_openNext->setObjectName(QStringLiteral("openNextButton"));
    m_openNext->setCursor(Qt::PointingHandCursor);
    connect(m_openNext, &QPushButton::clicked, this, &PackingWizardScreen::openOrCreateRoot);
    v->addWidget(m_openNext, 0, Qt::AlignLeft);

    auto *head = new QHBoxLayout;
    head->addWidget(sectionLabel(QStringLiteral("Existing roots"), m_picker));
    head->addStretch(1);
    m_rootsCount = label(QString(), m_picker, QStringLiteral("existingRootsCount"), true);
    m_rootsCount->setWordWrap(false);
    head->addWidget(m_rootsCount);
    v->addLayout(head);
    // The list and the "no packages" label share this stack, and rebuildPicker() picks which one
    // shows.
    m_rootsBody = new QStackedWidget(m_picker);
    m_rootsModel = new VesselListModel(this);
    m_rootsDelegate = new VesselRowDelegate(this);
    m_rootsView = cardList(m_rootsBody, QStringLiteral("pickerRoots"), m_rootsModel, m_rootsDelegate);
    m_rootsBody->addWidget(m_rootsView);
    m_noRoots = label(QStringLiteral("No packages yet — open a new bin above."), m_rootsBody,
                      QStringLiteral("noRootsText"), true);
    m_noRoots->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_rootsBody->addWidget(m_noRoots);
    v->addWidget(m_rootsBody, 1);
    connect(m_rootsDelegate, &VesselRowDelegate::activated, this, [this](const QModelIndex &index) {
        // The rowAt() check keeps an activation on a row index the model cannot resolve from
        // opening anything.
        if (const auto *row = m_rootsModel->rowAt(index.row()))
            openRoot(row->uuid);
    });
    connect(m_rootsDelegate, &VesselRowDelegate::menuRequested, this,
            [this](const QModelIndex &index, const QPoint &pos) {
                const auto *row = m_rootsModel->rowAt(index.row());
                if (!row)
                    return;
                // The vessel is looked up again by uuid, so the menu acts on the vault's current
                // copy. A vessel gone since the last rebuild gets no menu.
                if (auto vessel = m_repository.byUuid(row->uuid))
                    showMenu(pickerMenu(*vessel, this), pos);
            });
    m_pages->addWidget(m_picker);
    // This checks the segment for the starting kind and fills in the "Open next" text. It must run
    // last because it touches both m_kindGroup and m_openNext.
    setNewRootKind(m_newRootKind);
}

// Builds the pack page: a tree pane and a scrolling main column inside m_split, whose direction
// applySplit() sets from the page width.
void PackingWizardScreen::buildPack()
{
    m_pack = new QWidget(m_pages);
    m_pack->setObjectName(QStringLiteral("packBody"));
    m_split = new QBoxLayout(QBoxLayout::LeftToRight, m_pack);
    m_split->setContentsMargins(12, 10, 12, 0);
    m_split->setSpacing(12);

    m_treePane = new MovingCard(m_pack);
    m_treePane->setObjectName(QStringLiteral("treePane"));
    auto *tv = new QVBoxLayout(m_treePane);
    tv->setContentsMargins(8, 8, 8, 8);
    tv->setSpacing(4);
    auto *treeHead = new QHBoxLayout;
    treeHead->addWidget(sectionLabel(QStringLiteral("Inside tree"), m_treePane));
    treeHead->addStretch(1);
    m_treeCount = label(QString(), m_treePane, QStringLiteral("treeCount"), true);
    m_treeCount->setWordWrap(false);
    treeHead->addWidget(m_treeCount);
    tv->addLayout(treeHead);
    m_treeModel = new VesselListModel(this);
    m_treeDelegate = new VesselRowDelegate(this);
    m_treeView = cardList(m_treePane, QStringLiteral("treeView"), m_treeModel, m_treeDelegate);
    tv->addWidget(m_treeView, 1);
    // Activating a tree row moves only the focus; the root and the open package stay the same.
    connect(m_treeDelegate, &VesselRowDelegate::activated, this, [this](const QModelIndex &index) {
        if (const auto *row = m_treeModel->rowAt(index.row()))
            focusOn(row->uuid);
    });
    // Shared by long press and right-click. Each path resolves the row's vessel anew and opens its
    // details form, and does nothing if the vessel is gone.
    auto editTile = [this](const QModelIndex &index) {
        if (const auto *row = m_treeModel->rowAt(index.row()))
            if (auto vessel = m_repository.byUuid(row->uuid))
                editMeta(*vessel);
    };
    connect(m_treeDelegate, &VesselRowDelegate::longPressed, this, editTile);
    // An empty spot under the rows gives an invalid index from indexAt(), which is passed through
    // the same rowAt() check.
    connect(m_treeView, &QListView::customContextMenuRequested, this,
            [this, editTile](const QPoint &pos) { editTile(m_treeView->indexAt(pos)); });
    m_split->addWidget(m_treePane);

    m_mainScroll = new QScrollArea(m_pack);
    m_mainScroll->setObjectName(QStringLiteral("mainPane"));
    // With a resizable inner widget, the column follows the pane's width and scrolls only
    // vertically.
    m_mainScroll->setWidgetResizable(true);
    m_mainScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *main = new QWidget(m_mainScroll);
    auto *mv = new QVBoxLayout(main);
    mv->setContentsMargins(4, 0, 8, 16);
    mv->setSpacing(10);

    // 1–2. Header with chips and the focus menu.
    auto *head = new QHBoxLayout;
    auto *headText = new QVBoxLayout;
    m_focusTitle = label(QString(), main, QStringLiteral("focusTitle"));
    // Starts from the theme's large title style, then pins the size at 26 px and the weight at
    // demi-bold.
    QFont titleFont = TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge);
    titleFont.setPixelSize(26);
    titleFont.setWeight(QFont::DemiBold);
    m_focusTitle->setFont(titleFont);
    headText->addWidget(m_focusTitle);
    m_chipBox = new QWidget(main);
    m_chipBox->setObjectName(QStringLiteral("focusChips"));
    // The chips in this flow are deleted and recreated by every rebuildPack().
    m_chipFlow = new FlowLayout(m_chipBox, 6, 6);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    headText->addWidget(m_chipBox);
    head->addLayout(headText, 1);
    m_focusMenuButton = new QToolButton(main);
    m_focusMenuButton->setObjectName(QStringLiteral("focusMenuButton"));
    m_focusMenuButton->setFont(TallowickTheme::iconFont(22));
    m_focusMenuButton->setText(glyphs::text(kMoreVert));
    m_focusMenuButton->setToolTip(QStringLiteral("Focus menu"));
    m_focusMenuButton->setCursor(Qt::PointingHandCursor);
    // Built on each click for the same reason as the package menu: its seal entry and its remove
    // entry depend on the current focus.
    connect(m_focusMenuButton, &QToolButton::clicked, this, [this] {
        showMenu(focusMenu(this), m_focusMenuButton->mapToGlobal(m_focusMenuButton->rect().bottomLeft()));
    });
    head->addWidget(m_focusMenuButton, 0, Qt::AlignTop);
    mv->addLayout(head);

    // 3. Stats strip.
    auto *strip = new QHBoxLayout;
    strip->setSpacing(8);
    const QStringList captions = {QStringLiteral("Items"), QStringLiteral("Nests here"),
                                  QStringLiteral("In package"), QStringLiteral("Room")};
    // m_stats is filled in caption order, and rebuildPack() writes to it by index 0 to 3.
    // Reordering these captions means reordering those writes too.
    for (const QString &caption : captions) {
        auto *cell = new MovingCard(main);
        cell->setObjectName(QStringLiteral("statCell"));
        auto *cv = new QVBoxLayout(cell);
        cv->setContentsMargins(10, 6, 10, 8);
        cv->setSpacing(0);
        auto *value = label(QString(), cell, QStringLiteral("statValue"));
        value->setWordWrap(false);
        value->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge));
        cv->addWidget(value);
        cv->addWidget(label(caption, cell, QStringLiteral("statCaption"), true));
        m_stats.append(value);
        strip->addWidget(cell, 1);
    }
    mv->addLayout(strip);

    // 4. Items header.
    auto *itemsHead = new QHBoxLayout;
    itemsHead->addWidget(sectionLabel(QStringLiteral("Items"), main));
    m_itemsBadge = badge(main, QStringLiteral("itemsBadge"));
    itemsHead->addWidget(m_itemsBadge);
    itemsHead->addStretch(1);
    // rebuildPack() shows this button only while the focus has items.
    m_clearButton = new QPushButton(QStringLiteral("Clear"), main);
    m_clearButton->setObjectName(QStringLiteral("clearItemsButton"));
    m_clearButton->setProperty("tallowickOutlined", true);
    m_clearButton->setStyleSheet(QStringLiteral("QPushButton { padding: 4px 14px; }"));
    connect(m_clearButton, &QPushButton::clicked, this, &PackingWizardScreen::clearItems);
    itemsHead->addWidget(m_clearButton);
    mv->addLayout(itemsHead);

    // 5. Add row.
    auto *addRow = new QHBoxLayout;
    m_itemField = new QLineEdit(main);
    m_itemField->setObjectName(QStringLiteral("itemField"));
    m_itemField->setPlaceholderText(QStringLiteral("What just went in?"));
    m_itemField->setMinimumHeight(38);
    // Enter in the field and the Add button both go through addItem(), which ignores blank text.
    connect(m_itemField, &QLineEdit::returnPressed, this, &PackingWizardScreen::addItem);
    m_addButton = new QPushButton(QStringLiteral("Add"), main);
    m_addButton->setObjectName(QStringLiteral("addItemButton"));
    m_addButton->setToolTip(QStringLiteral("Add the item (Enter)"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    connect(m_addButton, &QPushButton::clicked, this, &PackingWizardScreen::addItem);
    addRow->addWidget(m_itemField, 1);
    addRow->addWidget(m_addButton);
    mv->addLayout(addRow);

    // 6. Items.
    m_itemsModel = new VesselListModel(this);
    m_itemsDelegate = new VesselRowDelegate(this);
    m_itemsView = cardList(main, QStringLiteral("itemsView"), m_itemsModel, m_itemsDelegate);
    // fitListHeight() makes this list exactly as tall as its rows, so the outer scroll area does
    // all the scrolling.
    m_itemsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mv->addWidget(m_itemsView);
    connect(m_itemsDelegate, &VesselRowDelegate::activated, this, [this](const QModelIndex &index) {
        // Item rows carry the focus vessel's uuid and the item's position. Activating one opens
        // the edit dialog for that position.
        if (const auto *row = m_itemsModel->rowAt(index.row()))
            editItem(row->uuid, row->index, row->title);
    });
    connect(m_itemsDelegate, &VesselRowDelegate::menuRequested, this,
            [this](const QModelIndex &index, const QPoint &pos) {
                if (const auto *row = m_itemsModel->rowAt(index.row()))
                    showMenu(itemMenu(row->index, this), pos);
            });
    // Shown in place of the items list whenever the focus has no items.
    auto *noItems = new MovingCard(main);
    noItems->setObjectName(QStringLiteral("noItemsPanel"));
    auto *ni = new QVBoxLayout(noItems);
    ni->setContentsMargins(14, 12, 14, 12);
    ni->addWidget(label(QStringLiteral("No items yet — type above and hit Add"), noItems,
                        QStringLiteral("noItemsText")));
    auto *small = label(QStringLiteral("Tap ⋮ on a row later to edit or remove"), noItems, QString(), true);
    small->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::BodySmall));
    ni->addWidget(small);
    m_noItems = noItems;
    mv->addWidget(m_noItems);

    // 7. Nest chips.
    auto *nestHead = new QHBoxLayout;
    nestHead->addWidget(sectionLabel(QStringLiteral("Nested inside"), main));
    m_nestsBadge = badge(main, QStringLiteral("nestsBadge"));
    nestHead->addWidget(m_nestsBadge);
    nestHead->addStretch(1);
    mv->addLayout(nestHead);
    auto *chips = new QWidget(main);
    chips->setObjectName(QStringLiteral("nestKindChips"));
    auto *chipFlow = new FlowLayout(chips, 6, 6);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    // This single-shot timer detects a long press. The event filter starts it on a left press and
    // stops it on release or when the pointer leaves. If it fires, the chip asks for a name before
    // nesting.
    m_chipPress = new QTimer(this);
    m_chipPress->setSingleShot(true);
    m_chipPress->setInterval(kLongPressMs);
    connect(m_chipPress, &QTimer::timeout, this, [this] {
        m_chipLongPressed = true;
        nestWithName(m_pressedKind);
    });
    for (const QString &kind : kNestKinds) {
        auto *chip = new QPushButton(QStringLiteral("+ ") + kind, chips);
        chip->setObjectName(QStringLiteral("nestChip_") + kind);
        chip->setProperty("nestKind", kind);
        chip->setProperty("tallowickOutlined", true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setToolTip(QStringLiteral("Nest a ") + kind +
                         QStringLiteral(" here (right-click or hold to name it)"));
        chip->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 12px; border-radius: 14px; }"));
        // A custom context menu policy makes a right-click emit customContextMenuRequested, which
        // is wired to nestWithName() below instead of a menu.
        chip->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter only watches presses, releases and leaves to drive m_chipPress. It never
        // swallows the events, so clicked still fires.
        chip->installEventFilter(this);
        connect(chip, &QPushButton::clicked, this, [this, kind] {
            // After a long press, the release still delivers clicked. The flag absorbs that one
            // click so the chip does not also quick-nest. If the release lands off the chip, no
            // click comes, and the next press clears the flag in eventFilter().
            if (m_chipLongPressed) {
                m_chipLongPressed = false;
                return;
            }
            nest(kind);
        });
        connect(chip, &QPushButton::customContextMenuRequested, this, [this, kind] { nestWithName(kind); });
        chipFlow->addWidget(chip);
        m_kindChips.append(chip);
    }
    mv->addWidget(chips);
    auto *hint =
        label(QStringLiteral("Tap chip = quick nest · long-press = name it first"), main, QString(), true);
    hint->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::BodySmall));
    mv->addWidget(hint);

    // 8. Children.
    m_childrenModel = new VesselListModel(this);
    m_childrenDelegate = new VesselRowDelegate(this);
    m_childrenView = cardList(main, QStringLiteral("childrenView"), m_childrenModel, m_childrenDelegate);
    m_childrenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mv->addWidget(m_childrenView);
    connect(m_childrenDelegate, &VesselRowDelegate::activated, this, [this](const QModelIndex &index) {
        if (const auto *row = m_childrenModel->rowAt(index.row()))
            focusOn(row->uuid);
    });
    connect(m_childrenDelegate, &VesselRowDelegate::menuRequested, this,
            [this](const QModelIndex &index, const QPoint &pos) {
                const auto *row = m_childrenModel->rowAt(index.row());
                if (!row)
                    return;
                if (auto vessel = m_repository.byUuid(row->uuid))
                    showMenu(childMenu(*vessel, this), pos);
            });
    // Shown in place of the children list when the focus has no nests.
    m_noChildren =
        label(QStringLiteral("No nests under this focus yet. Add a ziplock or bag when something goes "
                             "inside something else."),
              main, QStringLiteral("noChildrenText"), true);
    mv->addWidget(m_noChildren);

    // 9. Photos.
    m_photos = label(QString(), main, QStringLiteral("photoLine"), true);
    m_photos->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::BodySmall));
    mv->addWidget(m_photos);
    mv->addStretch(1);

    m_mainScroll->setWidget(main);
    m_split->addWidget(m_mainScroll, 1);
    m_pages->addWidget(m_pack);
    // The page may not have its final width yet, so resizeEvent() runs applySplit() again on every
    // resize.
    applySplit();
}

// For a kind missing from kRootKinds, indexOf() gives -1 and button(-1) returns null. No segment
// gets checked, but the text and m_newRootKind still take the kind.
void PackingWizardScreen::setNewRootKind(const QString &kind)
{
    m_newRootKind = kind;
    if (QAbstractButton *b = m_kindGroup->button(int(kRootKinds.indexOf(kind))))
        b->setChecked(true);
    m_openNext->setText(QStringLiteral("Open next ") + kind + QStringLiteral(" →"));
}

void PackingWizardScreen::openOrCreateRoot()
{
    // Each click creates a new root in the vault. Nothing reuses an empty one.
    const MovingPackage root = m_repository.createRoot(m_newRootKind);
    m_rootUuid = root.uuid();
    m_focusUuid = root.uuid();
    // Once m_rootUuid resolves, rebuild() switches to the pack page, and the item field then takes
    // focus so typing can begin at once.
    rebuild();
    m_itemField->setFocus();
}

void PackingWizardScreen::openRoot(const QString &uuid)
{
    m_rootUuid = uuid;
    m_focusUuid = uuid;
    rebuild();
    // If the uuid no longer resolves, rebuild() stays on the picker and the item field does not
    // take focus.
    if (!isPickerShown())
        m_itemField->setFocus();
}

void PackingWizardScreen::focusOn(const QString &uuid)
{
    m_focusUuid = uuid;
    rebuild();
}

std::optional<MovingPackage> PackingWizardScreen::root() const
{
    // Empty when no root is chosen or when byUuid() finds no vessel for the stored uuid.
    return m_rootUuid ? m_repository.byUuid(*m_rootUuid) : std::nullopt;
}

// Never yields a focus without a root. When the focus uuid is unset or unresolvable, it falls back
// to the root itself.
std::optional<MovingPackage> PackingWizardScreen::focus() const
{
    const auto r = root();
    if (!r)
        return std::nullopt;
    if (m_focusUuid)
        if (auto f = m_repository.byUuid(*m_focusUuid))
            return f;
    return r;
}

bool PackingWizardScreen::isPickerShown() const
{
    return m_pages->currentWidget() == m_picker;
}

bool PackingWizardScreen::isTreeBeside() const
{
    // Reflects whichever direction applySplit() last set.
    return m_split->direction() == QBoxLayout::LeftToRight;
}

QString PackingWizardScreen::title() const
{
    return m_bar->title();
}

QStringList PackingWizardScreen::chipTexts() const
{
    // The plain texts, before HTML escaping, of the chips made by the last rebuildPack(), in
    // display order.
    return m_chipTexts;
}

QStringList PackingWizardScreen::statTexts() const
{
    QStringList out;
    for (QLabel *l : m_stats)
        out.append(l->text());
    return out;
}

QString PackingWizardScreen::photoLine() const
{
    return m_photos->text();
}

QString PackingWizardScreen::existingRootsCount() const
{
    return m_rootsCount->text();
}

QString PackingWizardScreen::treeCount() const
{
    return m_treeCount->text();
}

void PackingWizardScreen::rebuild()
{
    // After closePage() the screen can still receive revisionChanged, and this guard keeps a
    // closed wizard from refreshing.
    if (m_closed)
        return;
    const auto r = root();
    // Covers both "no root chosen yet" and "the root was deleted elsewhere": either way the picker
    // shows and the bar's buttons hide.
    if (!r) {
        m_bar->setTitle(QStringLiteral("Packing Wizard"));
        m_packageMenuButton->setVisible(false);
        m_sealButton->setVisible(false);
        m_pages->setCurrentWidget(m_picker);
        rebuildPicker();
        return;
    }
    m_bar->setTitle(r->pathIndex());
    m_packageMenuButton->setVisible(true);
    // Once the root is sealed, the Seal button hides. Reopening is offered only from the package
    // menu.
    m_sealButton->setVisible(!VesselSummary::isSealed(*r));
    m_pages->setCurrentWidget(m_pack);
    // focus() cannot be empty here, because it falls back to the root, which just resolved.
    rebuildPack(*r, *focus());
}

void PackingWizardScreen::rebuildPicker()
{
    const QList<MovingPackage> roots = m_repository.allRoots();
    // One query gives the child counts for every root. counts.value() yields 0 for a root that has
    // no children.
    const QHash<QString, int> counts = m_repository.childCounts();
    m_rootsCount->setText(QString::number(roots.size()));
    QList<VesselListModel::Row> rows;
    rows.reserve(roots.size());
    for (const MovingPackage &root : roots) {
        VesselListModel::Row row;
        row.uuid = root.uuid();
        row.title = root.pathIndex();
        row.subtitle = VesselSummary::line(root, counts.value(root.uuid()), true);
        row.glyph = kRootGlyph;
        row.hasMenu = true;
        rows.append(std::move(row));
    }
    m_rootsModel->setRows(std::move(rows));
    // The cast gives both branches of the conditional the same pointer type, since QLabel and
    // QListView differ.
    m_rootsBody->setCurrentWidget(roots.isEmpty() ? static_cast<QWidget *>(m_noRoots) : m_rootsView);
}

// Makes one rounded chip for the header. The text is coloured with the given colour, the border
// uses it at 60% opacity and the background at 12%.
QWidget *PackingWizardScreen::makeChip(const QString &text, const QColor &color, char16_t glyph)
{
    // Writes the colour with its alpha channel as a style sheet rgba() value.
    auto rgba = [](const QColor &c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
    };
    auto *chip = new QLabel(m_chipBox);
    chip->setObjectName(QStringLiteral("focusChip"));
    chip->setTextFormat(Qt::RichText);
    // The lock glyph and the text in one label: one style sheet per chip.
    QString html = text.toHtmlEscaped();
    // A glyph of 0 means no icon, so only the text is shown.
    if (glyph)
        html = QStringLiteral("<span style=\"font-family:'Material Icons'; font-size:13px;\">") +
               QString(QChar(glyph)) + QStringLiteral("</span>&nbsp;") + html;
    chip->setText(html);
    chip->setStyleSheet(
        QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: 11px; background: %3;"
                       " padding: 2px 9px; }")
            .arg(rgba(color), rgba(TallowickColors::withOpacity(color, 0.6)),
                 rgba(TallowickColors::withOpacity(color, 0.12))));
    // The plain text is recorded rather than the HTML, so chipTexts() stays readable.
    m_chipTexts.append(text);
    return chip;
}

// Refills the pack page for one root and one focus. The tree, the header chips, the stats, the
// items, the nests and the photo line are each rebuilt from scratch.
void PackingWizardScreen::rebuildPack(const MovingPackage &root, const MovingPackage &focus)
{
    const TallowickTheme &theme = TallowickTheme::current();
    // Tree.
    // One pass over the vault serves the tree, the focus's nests and their counts.
    const QHash<QString, QList<MovingPackage>> byParent = m_repository.childrenByParent();
    QList<std::pair<MovingPackage, int>> tree;
    // Seeding seen with the root cuts any chain that loops back to it.
    QSet<QString> seen{root.uuid()};
    flattenTree(byParent, root.uuid(), 1, seen, tree);
    // Counts the root plus every vessel below it. Example: a root holding two nests, one of which
    // holds another, gives a tree of 3 and shows "4".
    const QString inPackage = QString::number(tree.size() + 1);
    m_treeCount->setText(inPackage);
    QList<VesselListModel::Row> treeRows;
    treeRows.reserve(tree.size() + 1);
    auto tile = [&](const MovingPackage &v, int depth) {
        VesselListModel::Row row;
        row.uuid = v.uuid();
        row.title = v.pathIndex();
        row.depth = depth;
        // Marks the row of the current focus, wherever in the tree it sits.
        row.highlighted = v.uuid() == focus.uuid();
        row.twoLines = true;
        const qsizetype items = v.items().size();
        // A vessel with no items shows no trailing count rather than "0".
        row.trailing = items ? QString::number(items) : QString();
        treeRows.append(std::move(row));
    };
    tile(root, 0);
    for (const auto &[v, depth] : std::as_const(tree))
        tile(v, depth);
    m_treeModel->setRows(std::move(treeRows));

    // Header and chips.
    const QList<MovingPackage> children = byParent.value(focus.uuid());
    const QStringList items = focus.items();
    m_focusTitle->setText(focus.pathIndex());
    m_chipTexts.clear();
    // Takes out every layout item, deleting both its chip widget and the item itself, so the chips
    // never pile up across rebuilds.
    while (QLayoutItem *item = m_chipFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Chip order: kind, then room, tag and batch when set, then sealed or open, then the item
    // count, then the nest count when there are nests.
    m_chipFlow->addWidget(makeChip(focus.packageKind(), theme.primary));
    if (!focus.room().isEmpty())
        m_chipFlow->addWidget(makeChip(focus.room(), theme.mutedText));
    if (!focus.tag().isEmpty())
        m_chipFlow->addWidget(makeChip(focus.tag(), theme.mutedText));
    if (!focus.batch().isEmpty())
        m_chipFlow->addWidget(makeChip(QStringLiteral("batch ") + focus.batch(), theme.mutedText));
    if (VesselSummary::isSealed(focus))
        m_chipFlow->addWidget(makeChip(QStringLiteral("sealed"), TallowickColors::done(), kLock));
    else
        m_chipFlow->addWidget(makeChip(QStringLiteral("open"), TallowickColors::link(), kLockOpen));
    m_chipFlow->addWidget(makeChip(countText(items.size(), QStringLiteral(" item"), QStringLiteral(" items")),
                                   theme.mutedText));
    if (!children.isEmpty())
        m_chipFlow->addWidget(makeChip(
            countText(children.size(), QStringLiteral(" nest"), QStringLiteral(" nests")), theme.mutedText));

    // Stats.
    m_stats.at(0)->setText(QString::number(items.size()));
    m_stats.at(1)->setText(QString::number(children.size()));
    m_stats.at(2)->setText(inPackage);
    // An empty room shows a dash, not a blank cell.
    m_stats.at(3)->setText(focus.room().isEmpty() ? QStringLiteral("—") : focus.room());

    // Items.
    m_itemsBadge->setText(QString::number(items.size()));
    m_clearButton->setVisible(!items.isEmpty());
    QList<VesselListModel::Row> itemRows;
    itemRows.reserve(items.size());
    for (int i = 0; i < items.size(); ++i) {
        VesselListModel::Row row;
        row.kind = VesselListModel::Kind::Item;
        // Every item row carries the focus's uuid plus the item's 0-based position, and edits and
        // moves address the item by that position. The badge shows it 1-based, so index 2 reads
        // "3".
        row.uuid = focus.uuid();
        row.title = items.at(i);
        row.badge = QString::number(i + 1);
        row.hasMenu = true;
        row.index = i;
        itemRows.append(std::move(row));
    }
    m_itemsModel->setRows(std::move(itemRows));
    m_itemsView->setVisible(!items.isEmpty());
    m_noItems->setVisible(items.isEmpty());
    // This runs after setRows(), so the height sums the new rows.
    fitListHeight(m_itemsView);

    // Children.
    m_nestsBadge->setText(QString::number(children.size()));
    QList<VesselListModel::Row> childRows;
    childRows.reserve(children.size());
    for (const MovingPackage &child : children) {
        VesselListModel::Row row;
        row.uuid = child.uuid();
        row.title = child.pathIndex();
        // The nest count in each child's subtitle comes from the same byParent map, so it costs no
        // further query.
        row.subtitle = VesselSummary::line(child, int(byParent.value(child.uuid()).size()), false);
        row.glyph = VesselSummary::nestGlyph(child.packageKind());
        row.hasMenu = true;
        childRows.append(std::move(row));
    }
    m_childrenModel->setRows(std::move(childRows));
    m_childrenView->setVisible(!children.isEmpty());
    m_noChildren->setVisible(children.isEmpty());
    fitListHeight(m_childrenView);

    const QStringList photos = focus.photos();
    m_photos->setText(
        photos.isEmpty()
            ? QStringLiteral("Photos: gallery attach lands next — paths already store on Note fields.")
            : QString::number(photos.size()) + QStringLiteral(" photo path(s) on this vessel."));
}

// Sizes a list to its rows. It starts from 4 px and adds each row's height; if each row were 48
// px, three rows would give 148.
void PackingWizardScreen::fitListHeight(QListView *view)
{
    // These lists sit inside the main pane's scrolling column, so they are
    // as tall as their rows; a vessel holds tens of items, not thousands.
    int height = 4;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        height += VesselRowDelegate::rowHeight(view->model()->index(r, 0));
    view->setFixedHeight(height);
}

void PackingWizardScreen::applySplit()
{
    // At least kSideBySideWidth wide, the tree stands beside the main pane at the fixed width
    // kTreeWidth. Narrower, it sits on top at the fixed height kTreeHeight.
    const bool beside = width() >= kSideBySideWidth;
    m_split->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (beside) {
        m_treePane->setMinimumSize(kTreeWidth, 0);
        m_treePane->setMaximumSize(kTreeWidth, QWIDGETSIZE_MAX);
    } else {
        m_treePane->setMinimumSize(0, kTreeHeight);
        m_treePane->setMaximumSize(QWIDGETSIZE_MAX, kTreeHeight);
    }
}

void PackingWizardScreen::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, so width() already holds the new size when applySplit() reads
    // it.
    StackPage::resizeEvent(event);
    applySplit();
}

void PackingWizardScreen::addItem()
{
    const auto f = focus();
    const QString text = m_itemField->text();
    // Only the emptiness test trims; the text is stored exactly as typed.
    if (!f || text.trimmed().isEmpty())
        return;
    m_repository.addItem(f->uuid(), text);
    // The field is cleared and refocused for the next item. The list refreshes through
    // revisionChanged, not here.
    m_itemField->clear();
    m_itemField->setFocus();
}

// Quick nest: creates an unnamed nest of the kind under the focus, then moves the focus into it so
// the next items land inside.
void PackingWizardScreen::nest(const QString &kind)
{
    const auto f = focus();
    if (!f)
        return;
    try {
        const MovingPackage created = m_repository.addNest(kind, f->uuid());
        focusOn(created.uuid());
    } catch (const std::exception &) {
        // The focus went away meanwhile; the rebuild already shows that.
    }
}

void PackingWizardScreen::nestWithName(const QString &kind)
{
    const auto f = focus();
    if (!f)
        return;
    // The parent is captured now, so the nest goes under the vessel that was focused when asked,
    // even if the focus moves while the dialog is open.
    const QString parent = f->uuid();
    QPointer<PackingWizardScreen> self(this);
    m_dialogs->askText(this, QStringLiteral("New ") + kind,
                       QStringLiteral("Optional name (else auto ") + kind + QStringLiteral("N)"), QString(),
                       QStringLiteral("Create"), [self, kind, parent](std::optional<QString> name) {
                           // The callback may run after the screen is gone, which is what the
                           // QPointer check covers; a nullopt name means the dialog was cancelled.
                           if (!self || !name)
                               return;
                           try {
                               const MovingPackage created =
                                   self->m_repository.addNest(kind, parent, name->trimmed());
                               self->focusOn(created.uuid());
                           } catch (const std::exception &) {
                           }
                       });
}

// Saving blank text removes the item at that index; anything else replaces it, trimmed.
void PackingWizardScreen::editItem(const QString &vesselUuid, int index, const QString &text)
{
    QPointer<PackingWizardScreen> self(this);
    m_dialogs->askText(this, QStringLiteral("Edit item"), QStringLiteral("Item name"), text,
                       QStringLiteral("Save"), [self, vesselUuid, index](std::optional<QString> saved) {
                           if (!self || !saved)
                               return;
                           const QString t = saved->trimmed();
                           if (t.isEmpty())
                               self->m_repository.removeItem(vesselUuid, index);
                           else
                               self->m_repository.updateItem(vesselUuid, index, t);
                       });
}

void PackingWizardScreen::clearItems()
{
    const auto f = focus();
    // Does nothing, with no dialog, when the focus has no items.
    if (!f || f->items().isEmpty())
        return;
    const QString uuid = f->uuid();
    QPointer<PackingWizardScreen> self(this);
    // The count and path in the message are taken when the dialog opens.
    m_dialogs->confirm(
        this, QStringLiteral("Clear all items?"),
        QStringLiteral("Remove all ") + QString::number(f->items().size()) + QStringLiteral(" items from ") +
            f->pathIndex() + QStringLiteral("."),
        QStringLiteral("Cancel"), QStringLiteral("Remove"),
        [self, uuid](bool yes) {
            if (yes && self)
                self->m_repository.setItems(uuid, {});
        },
        DialogRunner::Tone::Destructive);
}

// Builds a confirmation whose wording depends on whether the vessel is a root. n counts direct
// children only, and the root message says so.
void PackingWizardScreen::removePackage(const MovingPackage &vessel)
{
    const QString uuid = vessel.uuid();
    const QString path = vessel.pathIndex();
    const bool isRoot = vessel.isRoot();
    const int n = int(m_repository.childrenOf(uuid).size());
    QString title;
    QString message;
    if (!isRoot) {
        title = QStringLiteral("Remove nest?");
        message = QStringLiteral("Delete ") + path +
                  (n > 0 ? QStringLiteral(" and ") + QString::number(n) + QStringLiteral(" nested under it")
                         : QString()) +
                  QStringLiteral(".");
    } else {
        title = QStringLiteral("Remove package?");
        message = QStringLiteral("Delete ") + path + QStringLiteral(" and all nested vessels (") +
                  QString::number(n) + QStringLiteral(" direct children). Sync will tombstone peers.");
    }
    QPointer<PackingWizardScreen> self(this);
    m_dialogs->confirm(
        this, title, message, QStringLiteral("Cancel"), QStringLiteral("Remove"),
        [self, uuid, path, isRoot](bool yes) {
            if (!yes || !self)
                return;
            // The parent and wasFocus are read before softDeletePackage(), so they describe the
            // vessel as it was before deletion.
            const auto current = self->m_repository.byUuid(uuid);
            const std::optional<QString> parent = current ? current->note().parentNoteId : std::nullopt;
            const auto f = self->focus();
            const bool wasFocus = f && f->uuid() == uuid;
            self->m_repository.softDeletePackage(uuid);
            // Removing the wizard's own root closes the wizard instead of rebuilding. A root
            // removed from the picker, or any other root, falls through to the rebuild.
            if (isRoot && self->m_rootUuid == uuid) {
                self->closeWizard();
                return;
            }
            // A deleted focus hands focus to its parent, or to the root if there is none. Example:
            // with the focus on nest B inside A, removing B focuses A.
            if (wasFocus)
                self->m_focusUuid = parent ? parent : self->m_rootUuid;
            self->rebuild();
            Q_EMIT self->snackBarRequested(QStringLiteral("Removed ") + path);
        },
        DialogRunner::Tone::Destructive);
}

// Seals the root and closes the wizard, with a snack bar naming the path.
void PackingWizardScreen::seal()
{
    const auto r = root();
    if (!r)
        return;
    m_repository.seal(r->uuid());
    Q_EMIT snackBarRequested(QStringLiteral("Sealed ") + r->pathIndex());
    closeWizard();
}

// Unlike seal(), this keeps the wizard open and rebuilds so the Seal button returns.
void PackingWizardScreen::unseal()
{
    const auto r = root();
    if (!r)
        return;
    m_repository.unseal(r->uuid());
    Q_EMIT snackBarRequested(QStringLiteral("Reopened ") + r->pathIndex());
    rebuild();
}

void PackingWizardScreen::editMeta(const MovingPackage &vessel)
{
    const bool isRoot = vessel.isRoot();
    // A kind outside the relevant list is shown as "misc" for roots or "custom" for nests, so the
    // choice field starts on a valid option.
    const QStringList &kinds = isRoot ? kRootKinds : kNestKinds;
    const QString kind = kinds.contains(vessel.packageKind())
                             ? vessel.packageKind()
                             : (isRoot ? QStringLiteral("misc") : QStringLiteral("custom"));
    const QString uuid = vessel.uuid();
    QPointer<PackingWizardScreen> self(this);
    m_dialogs->askForm(
        this, isRoot ? QStringLiteral("Edit package") : QStringLiteral("Edit nest"),
        {{QStringLiteral("Path / name"), QString(), vessel.pathIndex()},
         {QStringLiteral("Room"), QStringLiteral("Kitchen, Garage…"), vessel.room()},
         {QStringLiteral("Tag"), QString(), vessel.tag()},
         {QStringLiteral("Batch"), QString(), vessel.batch()},
         {isRoot ? QStringLiteral("Kind") : QStringLiteral("Nest kind"), QString(), kind, kinds}},
        QStringLiteral("Save"), [self, uuid](std::optional<QStringList> values) {
            // Values come back in field order: path, room, tag, batch, kind. Anything shorter than
            // five is ignored.
            if (!self || !values || values->size() < 5)
                return;
            MovingRepository::MetaOptions options;
            options.batch = values->at(3);
            options.packageKind = values->at(4);
            self->m_repository.updateMeta(uuid, values->at(0), values->at(1), values->at(2), options);
        });
}

// With no root, the menu comes back empty but is still a menu, so showMenu() can pop it up.
QMenu *PackingWizardScreen::packageMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("packageMenu"));
    const auto r = root();
    if (!r)
        return menu;
    const QString uuid = r->uuid();
    // Wraps an action so it looks the root up again when triggered. If the root is gone by then,
    // the action does nothing.
    auto withRoot = [this, uuid](std::function<void(const MovingPackage &)> fn) {
        return [this, uuid, fn] {
            if (auto v = m_repository.byUuid(uuid))
                fn(*v);
        };
    };
    menu->addAction(QStringLiteral("Edit package"), this,
                    withRoot([this](const MovingPackage &v) { editMeta(v); }));
    if (VesselSummary::isSealed(*r))
        menu->addAction(QStringLiteral("Reopen (unseal)"), this, [this] { unseal(); });
    else
        menu->addAction(QStringLiteral("Seal package"), this, [this] { seal(); });
    menu->addSeparator();
    markDestructive(menu, menu->addAction(QStringLiteral("Remove package"), this,
                                          withRoot([this](const MovingPackage &v) { removePackage(v); })));
    return menu;
}

// Like the package menu, but for the focus vessel. Its seal toggle acts on the focus alone and,
// unlike seal(), does not close the wizard.
QMenu *PackingWizardScreen::focusMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("focusMenu"));
    const auto f = focus();
    if (!f)
        return menu;
    const QString uuid = f->uuid();
    auto withFocus = [this, uuid](std::function<void(const MovingPackage &)> fn) {
        return [this, uuid, fn] {
            if (auto v = m_repository.byUuid(uuid))
                fn(*v);
        };
    };
    menu->addAction(QStringLiteral("Edit details"), this,
                    withFocus([this](const MovingPackage &v) { editMeta(v); }));
    // These act on the focus alone and leave the wizard open.
    if (VesselSummary::isSealed(*f))
        menu->addAction(QStringLiteral("Mark open"), this, [this, uuid] { m_repository.unseal(uuid); });
    else
        menu->addAction(QStringLiteral("Mark sealed"), this, [this, uuid] { m_repository.seal(uuid); });
    // Every focus except the wizard's own root gets a Remove entry. The root is removed only
    // through the package menu.
    if (!(uuid == m_rootUuid && f->isRoot())) {
        menu->addSeparator();
        markDestructive(menu,
                        menu->addAction(QStringLiteral("Remove nest"), this,
                                        withFocus([this](const MovingPackage &v) { removePackage(v); })));
    }
    return menu;
}

QMenu *PackingWizardScreen::itemMenu(int index, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("itemMenu"));
    const auto f = focus();
    if (!f)
        return menu;
    const QStringList items = f->items();
    // The index comes from a row built at the last rebuild, so it is checked against the focus's
    // current items before any action uses it.
    if (index < 0 || index >= items.size())
        return menu;
    const QString uuid = f->uuid();
    const QString text = items.at(index);
    menu->addAction(QStringLiteral("Edit"), this, [this, uuid, index, text] { editItem(uuid, index, text); });
    // Move up is left out for the first item and Move down for the last. Example: with three
    // items, index 2 gets Edit, Move up and Remove.
    if (index > 0)
        menu->addAction(QStringLiteral("Move up"), this,
                        [this, uuid, index] { m_repository.moveItem(uuid, index, index - 1); });
    if (index < items.size() - 1)
        menu->addAction(QStringLiteral("Move down"), this,
                        [this, uuid, index] { m_repository.moveItem(uuid, index, index + 1); });
    menu->addSeparator();
    markDestructive(menu, menu->addAction(QStringLiteral("Remove"), this,
                                          [this, uuid, index] { m_repository.removeItem(uuid, index); }));
    return menu;
}

// The actions capture only the uuid and resolve the vessel when triggered, so a stale child row
// cannot edit or remove a vessel that has since changed.
QMenu *PackingWizardScreen::childMenu(const MovingPackage &child, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("childMenu"));
    const QString uuid = child.uuid();
    menu->addAction(QStringLiteral("Open"), this, [this, uuid] { focusOn(uuid); });
    menu->addAction(QStringLiteral("Edit"), this, [this, uuid] {
        if (auto v = m_repository.byUuid(uuid))
            editMeta(*v);
    });
    menu->addSeparator();
    markDestructive(menu, menu->addAction(QStringLiteral("Remove"), this, [this, uuid] {
        if (auto v = m_repository.byUuid(uuid))
            removePackage(*v);
    }));
    return menu;
}

// Picker rows offer open, edit and remove for a root. Opening goes through openRoot(), which also
// switches the page.
QMenu *PackingWizardScreen::pickerMenu(const MovingPackage &root, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pickerMenu"));
    const QString uuid = root.uuid();
    menu->addAction(QStringLiteral("Open"), this, [this, uuid] { openRoot(uuid); });
    menu->addAction(QStringLiteral("Edit"), this, [this, uuid] {
        if (auto v = m_repository.byUuid(uuid))
            editMeta(*v);
    });
    markDestructive(menu, menu->addAction(QStringLiteral("Remove"), this, [this, uuid] {
        if (auto v = m_repository.byUuid(uuid))
            removePackage(*v);
    }));
    return menu;
}

void PackingWizardScreen::showMenu(QMenu *menu, const QPoint &globalPos)
{
    // popup() does not block, so the menu deletes itself on close rather than being freed here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void PackingWizardScreen::goBack()
{
    closeWizard();
}

void PackingWizardScreen::closeWizard()
{
    if (m_closed)
        return;
    // When the wizard is the page stack's current page, it is popped and the method returns.
    // Otherwise it marks itself closed directly.
    if (PageStack *stack = PageStack::of(this); stack && stack->currentWidget() == this) {
        stack->popPage(this);
        return;
    }
    closePage();
}

void PackingWizardScreen::closePage()
{
    // Returns at once if already closed, so closed is emitted only once.
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closed();
}

bool PackingWizardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only the nest chips built in buildPack() are handled; every other object goes straight to
    // the base filter.
    if (auto *chip = qobject_cast<QPushButton *>(watched); chip && m_kindChips.contains(chip)) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_chipLongPressed = false;
            m_pressedKind = chip->property("nestKind").toString();
            m_chipPress->start();
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave) {
            m_chipPress->stop();
        }
    }
    // The event always continues to the base class, so the chip still gets its press and click.
    return StackPage::eventFilter(watched, event);
}

bool PackingWizardScreen::event(QEvent *event)
{
    // On the theme's own change event type, the screen restyles before the base handler runs.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return StackPage::event(event);
}

void PackingWizardScreen::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    // Only labels tagged as muted or as section labels are recoloured; every other label is
    // skipped.
    for (QLabel *l : findChildren<QLabel *>()) {
        QPalette pal = l->palette();
        if (l->property("tallowickMuted").toBool())
            pal.setColor(QPalette::WindowText, theme.mutedText);
        else if (l->property("tallowickSection").toBool())
            pal.setColor(QPalette::WindowText, TallowickTheme::sectionLabelColor());
        else
            continue;
        l->setPalette(pal);
    }
    const QString badgeCss =
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 1px 7px; }")
            .arg(TallowickColors::withOpacity(theme.primary, 0.22).name(QColor::HexArgb),
                 theme.text.name(QColor::HexArgb));
    m_itemsBadge->setStyleSheet(badgeCss);
    m_nestsBadge->setStyleSheet(badgeCss);
    // Chip colours come from the theme when they are made.
    if (m_rootUuid && m_pages->currentWidget() == m_pack)
        rebuild();
}

} // namespace tallowick
