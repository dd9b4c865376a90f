/*
 * Shows the vault's sprints as a list of cards, with a loading label and an empty-state invitation
 * in the same stacked body, and opens a sprint by pushing a SprintDetailScreen onto the enclosing
 * PageStack. Each load reads all sprints from the repository; it runs at construction, after
 * create and delete, when an opened page closes, and whenever the database revision changes. The
 * floating New Sprint button is a direct child placed by hand over the body, so it is repositioned
 * on every resize and load. Repository errors become snack-bar messages or logged warnings rather
 * than escaping.
 */
#include "sprints/sprintslistscreen.h"

#include "database/sprintrepository.h"
#include "database/tallowickdatabase.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "shared/dialogrunner.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "sprints/sprintcarddelegate.h"
#include "sprints/sprintdetailscreen.h"
#include "sprints/sprintglyphs.h"
#include "sprints/sprintlistmodel.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// Renders the glyph into a 44-pixel pixmap at device ratio 2, which gives a 22 by 22 logical icon
// matching the 22-pixel icon font and the button's icon size.
QIcon glyphIcon(char16_t glyph, const QColor &colour)
{
    QPixmap pixmap(44, 44);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(TallowickTheme::iconFont(22));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, glyphs::text(glyph));
    return QIcon(pixmap);
}

} // namespace

SprintsListScreen::SprintsListScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_sprints(registry.read(sprintRepositoryProvider))
    , m_database(registry.database())
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("sprintsListScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TallowickAppBar(QStringLiteral("Sprints"), {}, true, this));

    // The body stacks three pages (the loading label, the empty invitation and the list), and load
    // chooses which one shows.
    m_body = new QStackedWidget(this);
    m_spinner = new QLabel(QStringLiteral("Loading…"), m_body);
    m_spinner->setObjectName(QStringLiteral("sprintsLoading"));
    m_spinner->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_spinner);

    // The invitation shown while there are no sprints.
    m_empty = new QWidget(m_body);
    m_empty->setObjectName(QStringLiteral("sprintsEmpty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(32, 24, 32, 24);
    empty->setSpacing(12);
    empty->addStretch(1);
    m_emptyBadge = new QLabel(glyphs::text(sprintglyphs::kTimer), m_empty);
    m_emptyBadge->setObjectName(QStringLiteral("emptyBadge"));
    m_emptyBadge->setFont(TallowickTheme::iconFont(36));
    m_emptyBadge->setAlignment(Qt::AlignCenter);
    m_emptyBadge->setFixedSize(80, 80);
    empty->addWidget(m_emptyBadge, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Turn notes into focus time"), m_empty);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge);
    titleFont.setBold(true);
    title->setFont(titleFont);
    empty->addWidget(title);
    auto *text = new QLabel(QStringLiteral("A Sprint is an ordered list of notes with timers.\nStart it, and "
                                           "Tallowick advances through them for you."),
                            m_empty);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumWidth(440);
    empty->addWidget(text, 0, Qt::AlignHCenter);
    auto *create = new QPushButton(QStringLiteral("Create Sprint"), m_empty);
    create->setObjectName(QStringLiteral("createSprintButton"));
    create->setCursor(Qt::PointingHandCursor);
    create->setMinimumHeight(40);
    create->setMinimumWidth(180);
    connect(create, &QPushButton::clicked, this, &SprintsListScreen::createSprint);
    empty->addSpacing(8);
    empty->addWidget(create, 0, Qt::AlignHCenter);
    empty->addStretch(2);
    m_body->addWidget(m_empty);

    m_model = new SprintListModel(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("sprintList"));
    m_list->setModel(m_model);
    m_delegate = new SprintCardDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // Every card has the same size, which lets the view skip measuring each row.
    m_list->setUniformItemSizes(true);
    // Mouse tracking gives the delegate hover state without a pressed button.
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Room below the last card for the floating button.
    m_list->setStyleSheet(
        QStringLiteral("QListView { background: transparent; padding-top: 8px; padding-bottom: 88px; }"));
    // A click opens, as a tap does; Enter opens the current card.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The sprint is captured now and its page opens from the event loop, after the click's
        // handling has returned.
        const SprintPtr sprint = m_model->sprintAt(index.row());
        QTimer::singleShot(0, this, [this, sprint] { openSprint(sprint); });
    });
    // Both the main Return key and the keypad Enter open the current card, and only while the list
    // has focus.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *open = new QShortcut(keys, m_list);
        open->setContext(Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, [this] {
            if (const SprintPtr sprint = m_model->sprintAt(m_list->currentIndex().row()))
                openSprint(sprint);
        });
    }
    connect(m_list, &QListView::customContextMenuRequested, this, &SprintsListScreen::showMenu);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    // The floating button is parented to the screen but kept out of the layout;
    // placeFloatingButton positions it.
    m_newSprint = new QPushButton(this);
    m_newSprint->setObjectName(QStringLiteral("newSprintButton"));
    m_newSprint->setText(QStringLiteral("New Sprint"));
    m_newSprint->setIcon(glyphIcon(sprintglyphs::kAdd, TallowickColors::night()));
    m_newSprint->setIconSize(QSize(22, 22));
    m_newSprint->setToolTip(QStringLiteral("New Sprint"));
    m_newSprint->setCursor(Qt::PointingHandCursor);
    m_newSprint->setMinimumHeight(52);
    m_newSprint->setMinimumWidth(156);
    connect(m_newSprint, &QPushButton::clicked, this, &SprintsListScreen::createSprint);

    // Delete acts on the current card, only while the list has focus, and still asks for
    // confirmation first.
    auto *remove = new QShortcut(QKeySequence::Delete, m_list);
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        if (const SprintPtr sprint = m_model->sprintAt(m_list->currentIndex().row()))
            deleteSprint(sprint);
    });

    // Any database revision reloads the whole list, including changes made from an opened sprint
    // page.
    connect(&m_database, &TallowickDatabase::revisionChanged, this, &SprintsListScreen::onRevision);
    restyle();
    load();
}

SprintsListScreen::~SprintsListScreen() = default;

void SprintsListScreen::setDialogRunner(DialogRunner *runner)
{
    // A null runner falls back to the standard one, so m_dialogs is never null.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

const QList<SprintPtr> &SprintsListScreen::sprints() const
{
    return m_model->sprints();
}

bool SprintsListScreen::isEmptyShown() const
{
    return m_body->currentWidget() == m_empty;
}

void SprintsListScreen::load()
{
    m_loading = true;
    // The loading label shows only when nothing is listed yet, so reloading over existing cards
    // does not flash it.
    if (m_model->rowCount() == 0)
        m_body->setCurrentWidget(m_spinner);
    // A quiet reload keeps the selected sprint and the scroll position.
    const QString selected = m_model->data(m_list->currentIndex(), SprintListModel::UuidRole).toString();
    const int scroll = m_list->verticalScrollBar()->value();
    QList<SprintPtr> all;
    try {
        // A failed read is logged and leaves an empty list, so the empty invitation is shown.
        all = m_sprints.getAll();
    } catch (const std::exception &e) {
        qWarning("Tallowick sprints load failed: %s", e.what());
    }
    m_model->setSprints(std::move(all));
    // The previous selection is restored by uuid because the reset drops it and the rows may have
    // moved; a sprint that is gone leaves no selection.
    if (const int row = m_model->rowOf(selected); row >= 0)
        m_list->setCurrentIndex(m_model->index(row));
    m_list->verticalScrollBar()->setValue(scroll);
    m_loading = false;
    const bool empty = m_model->rowCount() == 0;
    // The empty page and the floating button never show together, because the invitation has its
    // own Create button.
    m_body->setCurrentWidget(empty ? m_empty : static_cast<QWidget *>(m_list));
    m_newSprint->setVisible(!empty);
    placeFloatingButton();
}

void SprintsListScreen::onRevision()
{
    load();
}

void SprintsListScreen::createSprint()
{
    SprintPtr sprint;
    try {
        // If creating or storing fails, nothing is reloaded or opened, and the message goes to the
        // snack bar.
        sprint = std::make_shared<Sprint>(Sprint::create(kNewSprintName));
        m_sprints.upsert(sprint);
    } catch (const std::exception &e) {
        Q_EMIT snackBarRequested(QStringLiteral("Could not create sprint: ") + QString::fromUtf8(e.what()));
        return;
    }
    // Reloading first puts the new sprint in the list behind the page that opens next.
    load();
    openSprint(sprint);
}

SprintDetailScreen *SprintsListScreen::openSprint(const SprintPtr &sprint)
{
    if (!sprint)
        return nullptr;
    // Without an enclosing PageStack nothing opens and null is returned, just as for a null
    // sprint.
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return nullptr;
    auto *page = new SprintDetailScreen(m_registry, sprint);
    page->setDialogRunner(m_dialogs);
    // The guard skips the reload if this screen has been destroyed by the time the page reports
    // that it closed.
    QPointer<SprintsListScreen> self(this);
    connect(page, &SprintDetailScreen::closed, this, [self] {
        if (self)
            self->load();
    });
    connect(page, &SprintDetailScreen::snackBarRequested, this, &SprintsListScreen::snackBarRequested);
    stack->push(page);
    Q_EMIT sprintOpened(page);
    return page;
}

void SprintsListScreen::deleteSprint(const SprintPtr &sprint)
{
    if (!sprint)
        return;
    // Only the uuid is captured for the action given to confirmDelete; that action removes by uuid
    // and then reloads whether or not the removal failed.
    const QString uuid = sprint->uuid;
    m_dialogs->confirmDelete(this, QStringLiteral("Delete sprint?"),
                             QStringLiteral("Delete \"") + sprint->name +
                                 QStringLiteral("\"? This cannot be undone."),
                             [this, uuid] {
                                 try {
                                     m_sprints.remove(uuid);
                                 } catch (const std::exception &e) {
                                     Q_EMIT snackBarRequested(QStringLiteral("Could not delete sprint: ") +
                                                              QString::fromUtf8(e.what()));
                                 }
                                 load();
                             });
}

void SprintsListScreen::showMenu(const QPoint &pos)
{
    // A right-click below the last card maps to row -1, which gives no sprint and so no menu.
    const SprintPtr sprint = m_model->sprintAt(m_list->indexAt(pos).row());
    if (!sprint)
        return;
    auto *menu = new QMenu(this);
    // The menu deletes itself once closed, and popup returns at once rather than blocking.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Open"), this, [this, sprint] { openSprint(sprint); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete…"), this, [this, sprint] { deleteSprint(sprint); });
    menu->popup(m_list->viewport()->mapToGlobal(pos));
}

void SprintsListScreen::placeFloatingButton()
{
    // Clear of the debug panel button in the window corner.
    m_newSprint->adjustSize();
    // After sizing to its text and icon, the button sits 24 pixels from the right edge and 52 from
    // the bottom, and raise keeps it above the list.
    m_newSprint->move(width() - m_newSprint->width() - 24, height() - m_newSprint->height() - 52);
    m_newSprint->raise();
}

void SprintsListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the button in its corner as the screen changes size.
    placeFloatingButton();
}

bool SprintsListScreen::event(QEvent *event)
{
    // Theme changes arrive as a custom event type and reapply the colours this screen sets by
    // hand.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return QWidget::event(event);
}

void SprintsListScreen::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    // A 40-pixel radius on the 80-pixel label makes the badge a circle, and HexArgb keeps the
    // tint's alpha in the style sheet.
    m_emptyBadge->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 40px; background: %1; color: %2; }")
            .arg(TallowickColors::withOpacity(TallowickColors::violet(), 0.22).name(QColor::HexArgb),
                 TallowickColors::violet().name()));
    // The muted text is found by its object name, because no member keeps a pointer to it.
    if (auto *text = m_empty->findChild<QLabel *>(QStringLiteral("emptyText"))) {
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, theme.mutedText);
        text->setPalette(pal);
    }
    m_newSprint->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; padding: 0px 20px; }"));
}

} // namespace tallowick
