/*
 * Runs one sticky note as a window in its own process. bootstrapAndRun parses the JSON argument
 * text and shows the window at once on a "Note not found" page. It then opens the vault and calls
 * attach, which swaps in a StickyNoteWindow if the uuid resolves. A WindowChannel lets the other
 * side move, resize, retitle, show and close the window, and it hears back once the first frame is
 * out; a TerminationWatcher can also close the window. Closing saves any unsaved edits.
 */
#include "stickies/stickysubwindowapp.h"

#include "app/terminationwatcher.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "multiwindow/windowchannel.h"
#include "registry/serviceregistry.h"
#include "registry/storeproviders.h"
#include "services/settingsservice.h"
#include "stickies/stickynotewindow.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "util/json.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace tallowick {

StickySubwindowApp::Arguments StickySubwindowApp::Arguments::parse(const QString &text)
{
    Arguments a;
    // Blank text is read as an empty object; text that does not parse, or parses to something
    // other than an object, leaves every field at its default.
    const auto parsed = json::parse(text.trimmed().isEmpty() ? std::string("{}") : text.toStdString());
    if (!parsed || !parsed->is_object())
        return a;
    const auto &o = parsed->get_object();
    if (const auto *v = o.if_contains("uuid"); v && v->is_string())
        a.uuid = json::toQString(v->get_string());
    // A field of the wrong type is ignored: {"width": "300"} keeps the default width because the
    // value is a string.
    if (const auto *v = o.if_contains("width"); v && v->is_number())
        a.width = v->to_number<double>();
    if (const auto *v = o.if_contains("height"); v && v->is_number())
        a.height = v->to_number<double>();
    return a;
}

StickySubwindowApp::StickySubwindowApp(const QString &uuid, QWidget *parent)
    : QWidget(parent)
    , m_uuid(uuid)
{
    setObjectName(QStringLiteral("stickySubwindowApp"));
    setWindowTitle(QStringLiteral("Sticky"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setMinimumSize(kMinWidth, kMinHeight);
    m_stack = new QStackedLayout(this);
    m_notFound = new QLabel(QStringLiteral("Note not found"), this);
    m_notFound->setObjectName(QStringLiteral("stickyNotFound"));
    m_notFound->setAlignment(Qt::AlignCenter);
    // The not-found label is the first page of the stack and stays shown until attach adds the
    // card page.
    m_stack->addWidget(m_notFound);
}

StickySubwindowApp::~StickySubwindowApp() = default;

void StickySubwindowApp::attach(NoteRepository &notes, TallowickDatabase *database)
{
    // An empty uuid is not looked up at all; in either case a missing note leaves the not-found
    // page showing.
    const NotePtr note = m_uuid.isEmpty() ? nullptr : notes.getByUuid(m_uuid);
    if (!note)
        return;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("stickyPage"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QStringLiteral("QWidget#stickyPage { background: #FFFFFF; }"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(10, 10, 10, 10);
    // No close action is given, so the card's close button only saves; the window itself closes
    // through the channel or the platform.
    m_card = new StickyNoteWindow(note, notes, {}, page);
    column->addWidget(m_card);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (database) {
        // m_card is the connection context, so the connection ends when the card is destroyed.
        connect(database, &TallowickDatabase::revisionChanged, m_card,
                [card = m_card.data()] { card->refreshFromNote(); });
    }
    m_card->bodyField()->setFocus();
}

void StickySubwindowApp::closeEvent(QCloseEvent *event)
{
    if (m_card)
        m_card->saveIfDirty();
    event->accept();
}

void StickySubwindowApp::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // m_painted limits the signal to the first paint.
    if (!m_painted) {
        m_painted = true;
        // After this frame is out, not from inside the paint.
        QTimer::singleShot(0, this, &StickySubwindowApp::firstFrameShown);
    }
}

int StickySubwindowApp::bootstrapAndRun(const QString &argumentsText, const QString &dataDir)
{
    const Arguments args = Arguments::parse(argumentsText);
    TallowickFonts::loadAll();
    TallowickTheme::dark().apply(*qApp);

    // The window is shown before the vault opens, so the not-found page is what appears while the
    // vault loads, or if opening it fails.
    StickySubwindowApp root(args.uuid);
    try {
        root.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // The sizes are truncated, so a width of 299.7 becomes 299.
        root.resize(int(args.width), int(args.height));
        root.show();
        root.activateWindow();
    } catch (const std::exception &) {
        // The window is left as the platform made it.
    }

    // The database is declared first so that, with destruction in reverse order, the registry goes
    // before the database it refers to.
    std::unique_ptr<TallowickDatabase> database;
    std::shared_ptr<SettingsService> settings;
    std::unique_ptr<ServiceRegistry> registry;
    try {
        database = TallowickDatabase::open(dataDir);
        settings = std::make_shared<SettingsService>(database->prefs());
        settings->init();
        registry = std::make_unique<ServiceRegistry>(*database);
        registry->override(settingsServiceProvider, settings);
        // No sync service in a sticky instance: its saves are stored dirty
        // and the main window's sync sends them on.
        registry->override(noteRepositoryProvider, std::make_shared<NoteRepository>(*database));
        root.attach(registry->read(noteRepositoryProvider), database.get());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Tallowick sticky: cannot open the vault at %s: %s\n", qUtf8Printable(dataDir),
                     e.what());
    }
    if (root.card())
        std::printf("Tallowick sticky: showing note %s\n", qUtf8Printable(args.uuid));
    else
        std::printf("Tallowick sticky: note not found %s\n", qUtf8Printable(args.uuid));
    // Flushed so a process reading this output sees the status line at once rather than when the
    // buffer fills.
    std::fflush(stdout);

    WindowChannel channel;
    QObject::connect(&channel, &WindowChannel::frameRequested, &root, [&root](const QRectF &frame) {
        root.move(frame.topLeft().toPoint());
        root.resize(frame.size().toSize());
    });
    QObject::connect(&channel, &WindowChannel::titleRequested, &root, &QWidget::setWindowTitle);
    QObject::connect(&channel, &WindowChannel::showRequested, &root, [&root] {
        root.show();
        root.raise();
        root.activateWindow();
    });
    QObject::connect(&channel, &WindowChannel::closeRequested, &root, &QWidget::close);
    QObject::connect(&channel, &WindowChannel::lost, &root, &QWidget::close);
    QObject::connect(&root, &StickySubwindowApp::firstFrameShown, &channel, &WindowChannel::reportShown);
    // Every handler is in place before the channel connects, so requests that arrive from then on
    // reach them.
    channel.connectFromEnvironment();

    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &root, &QWidget::close);

    const int rc = qApp->exec();
    // Closing here after the loop ends runs closeEvent, saving any unsaved card before the
    // registry is disposed.
    root.close();
    if (registry)
        registry->dispose();
    return rc;
}

} // namespace tallowick
