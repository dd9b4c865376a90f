/*
 * Lists every stored schedule in a view driven by RoutineListModel, inside a three-page stack
 * (loading, empty state, list) that load() switches between. load() reads all schedules and all
 * notes, maps each note's uuid to a display title, and hands both to the model. Toggling,
 * deleting, the row menu, the Space and Delete keys and the delegate's switch and delete clicks
 * all end in a repository write followed by load(), so the list always shows what is stored.
 * create() opens one editor at a time, and the list reloads when that editor is destroyed.
 */
#include "routines/routinesscreen.h"

#include "database/noterepository.h"
#include "database/schedulerepository.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "routines/createroutinescreen.h"
#include "routines/routinelistmodel.h"
#include "routines/routinerowdelegate.h"
#include "shared/destructiveaction.h"
#include "shared/dialogrunner.h"
#include "shared/flowemptystate.h"
#include "shared/listrowchrome.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowicktheme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// Code point for the floating button's label, drawn with the theme's icon font set on the button.
constexpr char16_t kAddGlyph = 0xe145;

} // namespace

RoutinesScreen::RoutinesScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_schedulesRepo(registry.read(scheduleRepositoryProvider))
    , m_notes(registry.read(noteRepositoryProvider))
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("routinesScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TallowickAppBar(QStringLiteral("Routines"), {}, true, this));

    // Page order matters: isEmptyShown() and load() rely on 0 being loading, 1 the empty state and
    // 2 the list.
    m_body = new QStackedWidget(this);
    auto *loading = new QLabel(QStringLiteral("Loading…"), m_body);
    loading->setAlignment(Qt::AlignCenter);
    m_body->addWidget(loading);
    // The empty state's own button calls create(), the same as the floating button.
    auto *empty = new FlowEmptyState(
        QStringLiteral("Schedule presence"),
        QStringLiteral(
            "Like scheduled posts — but the payload is a note that appears as a sticky at a time and place."),
        QStringLiteral("1 Note · 2 Time · 3 Duration · 4 Location Preset → Engine fires"),
        QStringLiteral("New Routine"), [this] { create(); }, false, m_body);
    empty->setObjectName(QStringLiteral("routinesEmpty"));
    m_body->addWidget(empty);
    m_model = new RoutineListModel(this);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("routineList"));
    m_list->setModel(m_model);
    // Every row has the delegate's fixed height, so the view can skip measuring each row.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    auto *delegate = new RoutineRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    // The delegate reports a model index, which is mapped back to its schedule here; toggleEnabled
    // and deleteSchedule return early if routineAt gives null.
    connect(delegate, &RoutineRowDelegate::toggleRequested, this,
            [this](const QModelIndex &i) { toggleEnabled(m_model->routineAt(i.row())); });
    connect(delegate, &RoutineRowDelegate::deleteRequested, this,
            [this](const QModelIndex &i) { deleteSchedule(m_model->routineAt(i.row())); });
    ListRowChrome::offerRowMenu(m_list, [this](int row) { return makeRowMenu(row, m_list); });
    // Keys reach the list first; eventFilter takes Space and Delete before the view handles them.
    m_list->installEventFilter(this);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    // The button is a child of the screen but is not in the layout; resizeEvent places it over the
    // lower-right corner.
    m_fab = new QPushButton(QString(QChar(kAddGlyph)), this);
    m_fab->setObjectName(QStringLiteral("newRoutineButton"));
    m_fab->setToolTip(QStringLiteral("New Routine"));
    m_fab->setFont(TallowickTheme::iconFont(24));
    m_fab->setFixedSize(56, 56);
    m_fab->setStyleSheet(QStringLiteral("padding: 0px; border-radius: 16px;"));
    m_fab->setCursor(Qt::PointingHandCursor);
    empty->keepClearOf(m_fab);
    connect(m_fab, &QPushButton::clicked, this, &RoutinesScreen::create);
    // The first read happens in the constructor, so the screen opens already filled.
    load();
}

RoutinesScreen::~RoutinesScreen() = default;

void RoutinesScreen::setDialogRunner(DialogRunner *runner)
{
    // Passing null brings back the standard runner instead of leaving no runner set.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

bool RoutinesScreen::isEmptyShown() const
{
    return m_body->currentIndex() == 1;
}

void RoutinesScreen::load()
{
    // The loading page is current while the repositories are read, then one of the other two pages
    // replaces it.
    m_body->setCurrentIndex(0);
    m_schedules = m_schedulesRepo.getAll();
    m_noteTitles.clear();
    for (const NotePtr &n : m_notes.getAll())
        m_noteTitles.insert(n->uuid, n->title.isEmpty() ? QStringLiteral("Untitled") : n->title);
    m_model->setRoutines(m_schedules, m_noteTitles);
    m_body->setCurrentIndex(m_schedules.isEmpty() ? 1 : 2);
}

void RoutinesScreen::toggleEnabled(const SchedulePtr &schedule)
{
    if (!schedule)
        return;
    // The change goes into a new copy that is upserted, so the Schedule object the model still
    // holds is left as it was until load() replaces it.
    auto changed = std::make_shared<Schedule>(*schedule);
    changed->isEnabled = !changed->isEnabled;
    m_schedulesRepo.upsert(changed);
    // Reloading rebuilds the model, so the switch shows the stored state rather than a guess.
    load();
}

void RoutinesScreen::deleteSchedule(const SchedulePtr &schedule)
{
    if (!schedule)
        return;
    // Only the uuid is captured; removal and reload happen only inside the callback passed to
    // confirmDelete.
    const QString uuid = schedule->uuid;
    m_dialogs->confirmDelete(this, QStringLiteral("Delete schedule?"),
                             QStringLiteral("Delete \"") + schedule->name + QStringLiteral("\"?"),
                             [this, uuid] {
                                 m_schedulesRepo.remove(uuid);
                                 load();
                             });
}

QMenu *RoutinesScreen::makeRowMenu(int row, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("routineMenu"));
    // The menu frees itself once closed, so callers need not delete it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const SchedulePtr schedule = m_model->routineAt(row);
    // A row with no routine gets an empty menu rather than null.
    if (!schedule)
        return menu;
    // The label follows the state at the time the menu is built; the captured schedule keeps the
    // action tied to this routine even if the list reloads first.
    menu->addAction(schedule->isEnabled ? QStringLiteral("Turn off") : QStringLiteral("Turn on"), this,
                    [this, schedule] { toggleEnabled(schedule); });
    menu->addSeparator();
    markDestructive(menu, menu->addAction(QStringLiteral("Delete"), this,
                                          [this, schedule] { deleteSchedule(schedule); }));
    return menu;
}

bool RoutinesScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Space switches the current routine, Delete asks to delete it.
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->currentIndex().isValid()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const SchedulePtr schedule = m_model->routineAt(m_list->currentIndex().row());
        if (key == Qt::Key_Space) {
            // toggleEnabled reloads the model, which drops the current index; the row is restored
            // afterwards so Space can be pressed again on the same routine.
            const int row = m_list->currentIndex().row();
            toggleEnabled(schedule);
            m_list->setCurrentIndex(m_model->index(row));
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteSchedule(schedule);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RoutinesScreen::create()
{
    // m_editor is a QPointer and goes null when the editor is destroyed, so only one editor exists
    // at a time.
    if (m_editor)
        return;
    auto *editor = new CreateRoutineScreen(m_registry);
    editor->setDialogRunner(m_dialogs);
    connect(editor, &CreateRoutineScreen::snackBarRequested, this, &RoutinesScreen::snackBarRequested);
    // Saved or backed out: the list reloads either way.
    connect(editor, &QObject::destroyed, this, &RoutinesScreen::load);
    m_editor = editor;
    // Inside a page stack the editor is pushed as a page; otherwise it opens as its own window
    // that deletes itself when closed.
    if (PageStack *stack = PageStack::of(this)) {
        stack->push(editor);
    } else {
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
    }
}

void RoutinesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button sits 24 px from the right edge and 52 px from the bottom; for example, a 400 px
    // wide screen puts it at x = 400 − 56 − 24 = 320. raise() keeps it above the list.
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 52);
    m_fab->raise();
}

} // namespace tallowick
