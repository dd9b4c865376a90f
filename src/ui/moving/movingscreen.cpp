/*
 * Builds the moving screen and keeps it in step with the vault: each database revision rebuilds
 * the cached root rows, the list rows, the LAN card and the Pi section, in that order. The list
 * holds search hits first, then a header and the roots, and a row's vessel is looked up again
 * before any tap, menu or long press acts on it. The LAN catch-up, the Pi probe and the Pi import
 * run on futures that whenDone finishes on the event loop, with busy flags allowing one run at a
 * time. Dialog callbacks hold the screen only through a QPointer.
 */
#include "moving/movingscreen.h"

#include "database/tallowickdatabase.h"
#include "moving/movingcard.h"
#include "moving/movinglabelsheet.h"
#include "moving/movingrepository.h"
#include "moving/packingwizardscreen.h"
#include "moving/pihostsetting.h"
#include "moving/pimovingbridge.h"
#include "moving/vesselrowdelegate.h"
#include "moving/vesselsummary.h"
#include "registry/movingproviders.h"
#include "registry/serviceregistry.h"
#include "registry/syncproviders.h"
#include "shared/destructiveaction.h"
#include "shared/dialogrunner.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "sync/syncservice.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"
#include "util/json.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tallowick {

namespace {

constexpr char16_t kWifi = 0xe63e;
constexpr char16_t kSync = 0xe627;
constexpr char16_t kMagic = 0xe663;
constexpr char16_t kPrint = 0xe8ad;
constexpr char16_t kRootGlyph = 0xe1a1;
constexpr char16_t kExpandMore = 0xe5cf;
constexpr char16_t kExpandLess = 0xe5ce;

// Runs then(future) once it has finished, from the event loop; nothing runs
// after context is gone.
template<class T, class F>
void whenDone(const QFuture<T> &future, QObject *context, F then)
{
    // The watcher is a child of context, so if context is destroyed first, the watcher and its
    // connection go with it and then never runs.
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then]() mutable {
        // deleteLater only takes effect back in the event loop, so the future read just below is
        // still valid.
        watcher->deleteLater();
        then(watcher->future());
    });
    // The future is set after connecting, so even a future that has already finished reports
    // through the connection.
    watcher->setFuture(future);
}

// Rethrows the captured exception to read its message; anything not derived from std::exception
// becomes "Unknown error".
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QLabel *mutedLabel(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // restyle looks for this property to give the label the theme's muted text colour.
    label->setProperty("tallowickMuted", true);
    return label;
}

} // namespace

// One Pi import: the listed boxes, then each box fetched in full in turn.
struct MovingScreen::PiImportRun
{
    // A QPointer, so finishPiImport can tell when the bridge is already gone.
    QPointer<PiMovingBridge> bridge;
    QList<boost::json::object> listed;
    // boxes collects what will be imported, in list order; next is the index into listed of the
    // entry being handled.
    QList<boost::json::object> boxes;
    qsizetype next = 0;
};

MovingScreen::MovingScreen(ServiceRegistry &registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(registry)
    , m_database(registry.database())
    , m_piSetting(std::make_unique<PiHostSetting>(registry.database().prefs()))
    , m_dialogs(&DialogRunner::standard())
{
    setObjectName(QStringLiteral("movingScreen"));
    // Either lookup can throw; the screen then runs without sync, with a repository of its own
    // that m_ownRepository keeps alive.
    try {
        m_sync = &registry.read(syncServiceProvider);
        m_repository = &registry.read(movingRepositoryProvider);
    } catch (const std::exception &e) {
        qWarning("MovingScreen: no sync service — %s", e.what());
        m_sync = nullptr;
        m_ownRepository = std::make_unique<MovingRepository>(m_database, nullptr);
        m_repository = m_ownRepository.get();
    }
    setAttribute(Qt::WA_NoSystemBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 8);
    outer->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("📦 Moving"), this);
    title->setObjectName(QStringLiteral("movingTitle"));
    title->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::HeadlineMedium));
    m_subtitle =
        mutedLabel(QStringLiteral("Tallowick 2.0 · packs are Notes · Easy LAN sync between your devices"),
                   this, QStringLiteral("movingSubtitle"));
    outer->addWidget(title);
    outer->addWidget(m_subtitle);

    // Easy LAN card.
    auto *lan = new MovingCard(this);
    lan->setObjectName(QStringLiteral("easyLanCard"));
    auto *lanLayout = new QVBoxLayout(lan);
    lanLayout->setContentsMargins(14, 10, 14, 12);
    lanLayout->setSpacing(4);
    auto *lanRow = new QHBoxLayout;
    m_lanIcon = new QLabel(glyphs::text(kWifi), lan);
    m_lanIcon->setObjectName(QStringLiteral("easyLanIcon"));
    m_lanIcon->setFont(TallowickTheme::iconFont(22));
    m_lanTitle = new QLabel(lan);
    m_lanTitle->setObjectName(QStringLiteral("easyLanTitle"));
    m_lanTitle->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleMedium));
    lanRow->addWidget(m_lanIcon);
    lanRow->addWidget(m_lanTitle, 1);
    lanLayout->addLayout(lanRow);
    m_lanMessage = mutedLabel(QString(), lan, QStringLiteral("easyLanMessage"));
    m_lanStatusLabel = mutedLabel(QString(), lan, QStringLiteral("easyLanStatus"));
    lanLayout->addWidget(m_lanMessage);
    lanLayout->addWidget(m_lanStatusLabel);
    m_lanButton = new QPushButton(lan);
    m_lanButton->setObjectName(QStringLiteral("easyLanButton"));
    m_lanButton->setCursor(Qt::PointingHandCursor);
    connect(m_lanButton, &QPushButton::clicked, this, &MovingScreen::easyLan);
    lanLayout->addWidget(m_lanButton);
    outer->addWidget(lan);

    m_wizardButton = new QPushButton(glyphs::text(kMagic) + QStringLiteral("  Pack with Wizard"), this);
    m_wizardButton->setObjectName(QStringLiteral("packWithWizardButton"));
    m_wizardButton->setCursor(Qt::PointingHandCursor);
    m_wizardButton->setProperty("tallowickOutlined", true);
    connect(m_wizardButton, &QPushButton::clicked, this, [this] { openWizard(); });
    outer->addWidget(m_wizardButton);

    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Where is it? blender, drill…"));
    m_search->setClearButtonEnabled(true);
    m_search->setToolTip(QStringLiteral("Where is it? (Ctrl+F)"));
    auto *searchIcon = new QLabel(glyphs::text(glyphs::kSearch), m_search);
    searchIcon->setObjectName(QStringLiteral("searchIcon"));
    searchIcon->setFont(TallowickTheme::iconFont(20));
    searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    searchIcon->setGeometry(12, 0, 22, 38);
    searchIcon->setAlignment(Qt::AlignCenter);
    m_search->setTextMargins(26, 0, 0, 0);
    m_search->setMinimumHeight(38);
    m_search->installEventFilter(this);
    // Typing rebuilds only the list rows; the cached root rows stay as they are.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchText = text;
        rebuildRows();
    });
    searchRow->addWidget(m_search, 1);
    m_labelsButton = new QPushButton(QStringLiteral("Print labels…"), this);
    m_labelsButton->setObjectName(QStringLiteral("printLabelsButton"));
    m_labelsButton->setProperty("tallowickOutlined", true);
    m_labelsButton->setToolTip(
        QStringLiteral("A PDF with one label per package (the search hits' packages while searching)"));
    m_labelsButton->setCursor(Qt::PointingHandCursor);
    connect(m_labelsButton, &QPushButton::clicked, this, [this] {
        QPointer<MovingScreen> self(this);
        // The chooser's index 1 means Letter and 0 means A4; a negative index is a cancel, and the
        // QPointer drops the result if the screen is gone by then.
        m_dialogs->choose(this, QStringLiteral("Print labels"),
                          {QStringLiteral("A4"), QStringLiteral("Letter")}, [self](int chosen) {
                              if (self && chosen >= 0)
                                  self->printLabels(chosen == 1 ? QPageSize::Letter : QPageSize::A4);
                          });
    });
    searchRow->addWidget(m_labelsButton);
    outer->addLayout(searchRow);

    m_model = new VesselListModel(this);
    m_delegate = new VesselRowDelegate(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("movingList"));
    m_list->setModel(m_model);
    m_delegate->attach(m_list);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_delegate, &VesselRowDelegate::activated, this, &MovingScreen::activateRow);
    connect(m_delegate, &VesselRowDelegate::menuRequested, this, &MovingScreen::showRowMenu);
    // A long press edits root rows only; hits, the header and the empty row are ignored.
    connect(m_delegate, &VesselRowDelegate::longPressed, this, [this](const QModelIndex &index) {
        const auto *row = m_model->rowAt(index.row());
        if (!row || row->tag != RootRow)
            return;
        if (auto vessel = m_repository->byUuid(row->uuid))
            editPackageMeta(*vessel);
    });
    outer->addWidget(m_list, 1);

    // Pi desk bridge, folded until asked for.
    auto *pi = new MovingCard(this);
    pi->setObjectName(QStringLiteral("piBridgeCard"));
    auto *piLayout = new QVBoxLayout(pi);
    piLayout->setContentsMargins(12, 6, 12, 8);
    piLayout->setSpacing(6);
    auto *piHead = new QHBoxLayout;
    m_piToggle = new QToolButton(pi);
    m_piToggle->setObjectName(QStringLiteral("piSectionToggle"));
    m_piToggle->setText(QStringLiteral("Pi desk bridge (optional)"));
    m_piToggle->setCheckable(true);
    m_piToggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_piToggle->setCursor(Qt::PointingHandCursor);
    auto *piArrow = new QLabel(glyphs::text(kExpandMore), pi);
    piArrow->setFont(TallowickTheme::iconFont(20));
    m_piSubtitle = mutedLabel(QString(), pi, QStringLiteral("piSubtitle"));
    m_piSubtitle->setWordWrap(false);
    piHead->addWidget(m_piToggle);
    piHead->addWidget(m_piSubtitle, 1);
    piHead->addWidget(piArrow);
    piLayout->addLayout(piHead);
    m_piBody = new QWidget(pi);
    m_piBody->setObjectName(QStringLiteral("piBridgeBody"));
    auto *bodyLayout = new QVBoxLayout(m_piBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(6);
    auto *fieldRow = new QHBoxLayout;
    auto *fieldLabel = new QLabel(QStringLiteral("Pi base URL"), m_piBody);
    m_piField = new QLineEdit(m_piBody);
    m_piField->setObjectName(QStringLiteral("piHostField"));
    m_piField->setPlaceholderText(kPiExample);
    fieldLabel->setBuddy(m_piField);
    // The host is saved only when Enter is pressed in the field.
    connect(m_piField, &QLineEdit::returnPressed, this, [this] { setPiHost(m_piField->text()); });
    fieldRow->addWidget(fieldLabel);
    fieldRow->addWidget(m_piField, 1);
    bodyLayout->addLayout(fieldRow);
    auto *piButtons = new QHBoxLayout;
    m_probeButton = new QPushButton(QStringLiteral("Probe /api/moving/boxes"), m_piBody);
    m_probeButton->setObjectName(QStringLiteral("probePiButton"));
    m_probeButton->setProperty("tallowickOutlined", true);
    connect(m_probeButton, &QPushButton::clicked, this, &MovingScreen::probePi);
    m_importButton = new QPushButton(QStringLiteral("Import Pi boxes → vault"), m_piBody);
    m_importButton->setObjectName(QStringLiteral("importPiButton"));
    connect(m_importButton, &QPushButton::clicked, this, &MovingScreen::importPi);
    piButtons->addWidget(m_probeButton);
    piButtons->addWidget(m_importButton);
    piButtons->addStretch(1);
    bodyLayout->addLayout(piButtons);
    m_piStatusLabel = mutedLabel(QString(), m_piBody, QStringLiteral("piStatus"));
    bodyLayout->addWidget(m_piStatusLabel);
    // The body starts hidden; the toggle shows it and flips the arrow glyph.
    m_piBody->setVisible(false);
    piLayout->addWidget(m_piBody);
    connect(m_piToggle, &QToolButton::toggled, this, [this, piArrow](bool open) {
        m_piBody->setVisible(open);
        piArrow->setText(glyphs::text(open ? kExpandLess : kExpandMore));
    });
    outer->addWidget(pi);

    m_seedButton = new QPushButton(QStringLiteral("Seed 12 bins/totes"), this);
    m_seedButton->setObjectName(QStringLiteral("seedButton"));
    m_seedButton->setFlat(true);
    m_seedButton->setProperty("tallowickOutlined", true);
    m_seedButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px 10px; }"));
    connect(m_seedButton, &QPushButton::clicked, this, &MovingScreen::seed);
    outer->addWidget(m_seedButton, 0, Qt::AlignLeft);

    // Every database revision rebuilds the whole screen, so changes from any writer show up here.
    connect(&m_database, &TallowickDatabase::revisionChanged, this, &MovingScreen::rebuild);
    // Without a sync service, the LAN card changes only through easyLan and rebuilds.
    if (m_sync)
        connect(m_sync, &SyncService::statusStream, this, &MovingScreen::refreshLanCard);
    loadPiHost();
    restyle();
    rebuild();
}

MovingScreen::~MovingScreen() = default;

void MovingScreen::setDialogRunner(DialogRunner *runner)
{
    // Null restores the standard runner, so m_dialogs always points at a runner.
    m_dialogs = runner ? runner : &DialogRunner::standard();
}

void MovingScreen::setEasyLanRunner(std::function<QFuture<QString>()> run)
{
    // When set, easyLan runs this instead of the sync service's catch-up.
    m_easyLanRunner = std::move(run);
}

void MovingScreen::setLabelOutput(const QString &directory, std::function<void(const QString &)> open)
{
    m_labelDir = directory;
    // An empty directory makes printLabels use the temp directory, and an empty open function
    // makes it hand the PDF to QDesktopServices.
    m_openFile = std::move(open);
}

void MovingScreen::rebuild()
{
    // Roots come first because rebuildRows reuses m_rootRows and the counts that rebuildRoots
    // stores.
    rebuildRoots();
    rebuildRows();
    refreshLanCard();
    refreshPi();
}

void MovingScreen::rebuildRoots()
{
    const QList<MovingPackage> roots = m_repository->allRoots();
    // A root missing from childCounts counts as having zero children, through value().
    const QHash<QString, int> children = m_repository->childCounts();
    m_rootCount = int(roots.size());
    m_nestCount = m_repository->nestCount();
    m_rootRows.clear();
    m_rootRows.reserve(roots.size());
    for (const MovingPackage &root : roots) {
        VesselListModel::Row row;
        row.uuid = root.uuid();
        row.title = root.pathIndex();
        row.subtitle = VesselSummary::line(root, children.value(root.uuid()), true);
        row.glyph = kRootGlyph;
        row.hasMenu = true;
        row.tag = RootRow;
        m_rootRows.append(std::move(row));
    }
}

QString MovingScreen::packagesCountText() const
{
    return QString::number(m_rootCount) + QStringLiteral(" roots · ") + QString::number(m_nestCount) +
           QStringLiteral(" nests");
}

void MovingScreen::rebuildRows()
{
    // Hits lead, then the header, then the roots or a single empty row: with two hits and three
    // roots, rows 0–1 are hits, 2 is the header and 3–5 are roots. The reserve's extra two cover
    // the header and the empty row.
    QList<VesselListModel::Row> rows;
    if (!m_searchText.isEmpty()) {
        const QList<MovingPackage> hits = m_repository->search(m_searchText);
        rows.reserve(hits.size() + m_rootRows.size() + 2);
        for (const MovingPackage &hit : hits) {
            VesselListModel::Row row;
            row.uuid = hit.uuid();
            row.title = hit.pathIndex();
            row.subtitle = VesselSummary::firstItems(hit);
            row.glyph = glyphs::kSearch;
            row.tag = HitRow;
            rows.append(std::move(row));
        }
    }
    VesselListModel::Row header;
    header.kind = VesselListModel::Kind::Header;
    header.title = QStringLiteral("Your packages");
    header.trailing = packagesCountText();
    header.tag = OtherRow;
    rows.append(header);
    if (m_rootRows.isEmpty()) {
        VesselListModel::Row empty;
        empty.kind = VesselListModel::Kind::Empty;
        empty.title = QStringLiteral("No packages yet");
        empty.tag = OtherRow;
        rows.append(empty);
    } else {
        rows.append(m_rootRows);
    }
    m_model->setRows(std::move(rows));
}

void MovingScreen::refreshLanCard()
{
    const bool connected = m_sync && m_sync->isConnected();
    // A connected service without a peer name is shown as "peer".
    m_lanTitle->setText(connected ? QStringLiteral("LAN linked · ") +
                                        m_sync->peerName().value_or(QStringLiteral("peer"))
                                  : QStringLiteral("Easy LAN Sync"));
    QPalette pal = m_lanIcon->palette();
    pal.setColor(QPalette::WindowText, connected ? TallowickColors::done() : TallowickColors::link());
    m_lanIcon->setPalette(pal);
    // The service's own message wins; without a service or a message, a default invitation is
    // shown.
    m_lanMessage->setText(
        (m_sync ? m_sync->message() : std::nullopt)
            .value_or(QStringLiteral("Tap once: host + scan home Wi‑Fi + catch up notes & packs.")));
    m_lanStatusLabel->setText(m_lanStatus.value_or(QString()));
    // The status line stays hidden until easyLan has produced one.
    m_lanStatusLabel->setVisible(m_lanStatus.has_value());
    m_lanButton->setEnabled(!m_syncing);
    m_lanButton->setText(m_syncing ? QStringLiteral("Syncing…")
                                   : glyphs::text(kSync) + QStringLiteral("  Easy LAN Sync"));
    m_lanButton->setToolTip(m_syncing ? QString()
                                      : QStringLiteral("Host, scan the home network and catch up"));
}

void MovingScreen::refreshPi()
{
    m_piSubtitle->setText(m_piHost.value_or(QStringLiteral("Not configured")));
    // The field is overwritten only when it lacks focus, so a rebuild while typing keeps the typed
    // text.
    if (!m_piField->hasFocus())
        m_piField->setText(m_piHost.value_or(QString()));
    m_piStatusLabel->setText(m_piStatus.value_or(QString()));
    m_piStatusLabel->setVisible(m_piStatus.has_value());
    // Both buttons are disabled while a probe or import runs, matching the m_piBusy checks in
    // probePi and importPi.
    m_probeButton->setEnabled(!m_piBusy);
    m_importButton->setEnabled(!m_piBusy);
}

void MovingScreen::setPiStatus(const QString &status)
{
    m_piStatus = status;
    refreshPi();
}

void MovingScreen::loadPiHost()
{
    m_piHost = m_piSetting->load();
    refreshPi();
}

void MovingScreen::setPiHost(const QString &text)
{
    // The field and the state take whatever save returns; an empty result means no host.
    const QString host = m_piSetting->save(text);
    m_piHost = host.isEmpty() ? std::nullopt : std::optional<QString>(host);
    m_piField->setText(host);
    refreshPi();
}

void MovingScreen::probePi()
{
    // The host check comes before the busy check, so a missing host always gets its hint.
    if (!m_piHost || m_piHost->isEmpty()) {
        setPiStatus(QStringLiteral("Set Pi host first (e.g. ") + kPiExample + QStringLiteral(")"));
        return;
    }
    if (m_piBusy)
        return;
    m_piBusy = true;
    setPiStatus(QStringLiteral("Probing…"));
    // Each probe gets a fresh bridge, parented to the screen so it is destroyed with it even if
    // the callback never runs.
    auto *bridge = new PiMovingBridge(*m_piHost, nullptr, this);
    whenDone(bridge->fetchBoxes(), this, [this, bridge](const QFuture<QList<boost::json::object>> &f) {
        QString status;
        try {
            // result() rethrows any exception from the fetch, and its message becomes the status.
            status =
                QStringLiteral("Pi OK · ") + QString::number(f.result().size()) + QStringLiteral(" boxes");
        } catch (...) {
            status = errorText(std::current_exception());
        }
        bridge->close();
        bridge->deleteLater();
        // busy is cleared on both outcomes before the status refresh re-enables the buttons.
        m_piBusy = false;
        setPiStatus(status);
    });
}

void MovingScreen::importPi()
{
    if (!m_piHost || m_piHost->isEmpty()) {
        setPiStatus(QStringLiteral("Set Pi host first"));
        return;
    }
    if (m_piBusy)
        return;
    m_piBusy = true;
    setPiStatus(QStringLiteral("Importing from Pi…"));
    // Every callback of the import shares the run, so it lives until the last of them finishes.
    auto run = std::make_shared<PiImportRun>();
    run->bridge = new PiMovingBridge(*m_piHost, nullptr, this);
    whenDone(run->bridge->fetchBoxes(), this, [this, run](const QFuture<QList<boost::json::object>> &f) {
        try {
            run->listed = f.result();
        } catch (...) {
            finishPiImport(run, errorText(std::current_exception()));
            return;
        }
        importNextPiBox(run);
    });
}

void MovingScreen::importNextPiBox(std::shared_ptr<PiImportRun> run)
{
    // Boxes are fetched one at a time: each fetch's callback advances next and calls back in,
    // while entries with no id or a null id are taken as listed. For [{id: 4}, {}, {id: 9}], that
    // is a fetch of 4, the second entry copied, a fetch of 9, then one import of three boxes.
    while (run->next < run->listed.size()) {
        const boost::json::object &listed = run->listed.at(run->next);
        const auto *id = listed.if_contains("id");
        const QString idText = id && !id->is_null() ? json::textForm(*id) : QString();
        if (idText.isEmpty()) {
            run->boxes.append(listed);
            ++run->next;
            continue;
        }
        whenDone(run->bridge->fetchBox(idText), this,
                 [this, run](const QFuture<std::optional<boost::json::object>> &f) {
                     try {
                         const std::optional<boost::json::object> full = f.result();
                         // An empty optional from fetchBox keeps the listed entry in place of the
                         // full box.
                         run->boxes.append(full ? *full : run->listed.at(run->next));
                     } catch (...) {
                         // Any fetch failure ends the whole import; boxes gathered so far are not
                         // imported.
                         finishPiImport(run, errorText(std::current_exception()));
                         return;
                     }
                     ++run->next;
                     importNextPiBox(run);
                 });
        return;
    }
    run->bridge->close();
    int count = 0;
    try {
        // All boxes go to the repository in one call, only after every fetch has finished.
        count = m_repository->importPiBoxes(run->boxes);
    } catch (...) {
        finishPiImport(run, errorText(std::current_exception()));
        return;
    }
    finishPiImport(run, QStringLiteral("Imported ") + QString::number(count) +
                            QStringLiteral(" package/nest notes from Pi"));
    // The snack bar follows only a successful import; failures show in the Pi status alone.
    Q_EMIT snackBarRequested(QStringLiteral("Imported ") + QString::number(count) +
                             QStringLiteral(" Moving notes from Pi"));
}

void MovingScreen::finishPiImport(const std::shared_ptr<PiImportRun> &run, const QString &status)
{
    // Every end of an import, success or failure, passes here, and this is what clears m_piBusy.
    if (run->bridge) {
        run->bridge->close();
        run->bridge->deleteLater();
    }
    m_piBusy = false;
    setPiStatus(status);
}

void MovingScreen::easyLan()
{
    // A second tap while a run is pending is ignored; refreshLanCard also disables the button.
    if (m_syncing)
        return;
    m_syncing = true;
    m_lanStatus = QStringLiteral("Scanning LAN…");
    refreshLanCard();
    QFuture<QString> run;
    // An injected runner wins over the sync service; with neither, a future that has already
    // finished carries a message, so the same completion path resets the card.
    if (m_easyLanRunner) {
        run = m_easyLanRunner();
    } else if (m_sync) {
        run = m_sync->easyLanCatchUp();
    } else {
        QPromise<QString> none;
        none.start();
        none.addResult(QStringLiteral("Sync not ready — restart the app"));
        none.finish();
        run = none.future();
    }
    whenDone(run, this, [this](const QFuture<QString> &f) {
        QString text;
        bool ok = true;
        try {
            text = f.result();
        } catch (...) {
            text = errorText(std::current_exception());
            ok = false;
        }
        m_syncing = false;
        m_lanStatus = text;
        refreshLanCard();
        // Errors reach the status line only; any result, including the not-ready message, also
        // becomes a snack bar.
        if (ok)
            Q_EMIT snackBarRequested(text);
    });
}

void MovingScreen::seed()
{
    int n = 0;
    try {
        n = m_repository->seedTwelve();
    } catch (const std::exception &e) {
        Q_EMIT snackBarRequested(QStringLiteral("Could not seed: ") + QString::fromUtf8(e.what()));
        return;
    }
    // A count of zero means nothing was created and is reported as already seeded.
    Q_EMIT snackBarRequested(n ? QStringLiteral("Created ") + QString::number(n) + QStringLiteral(" packages")
                               : QStringLiteral("Already seeded"));
}

void MovingScreen::openWizard(const std::optional<QString> &rootUuid)
{
    // Without a PageStack above this screen, no wizard is created.
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    auto *wizard = new PackingWizardScreen(m_database, m_sync, rootUuid);
    wizard->setDialogRunner(m_dialogs);
    connect(wizard, &PackingWizardScreen::snackBarRequested, this, &MovingScreen::snackBarRequested);
    QPointer<MovingScreen> self(this);
    // Closing the wizard rebuilds the screen if it still exists.
    connect(wizard, &PackingWizardScreen::closed, this, [self] {
        if (self)
            self->rebuild();
    });
    // The wizard is pushed before wizardOpened is emitted, so receivers find it on the stack.
    stack->push(wizard);
    Q_EMIT wizardOpened(wizard);
}

void MovingScreen::openHit(const MovingPackage &hit)
{
    // A root hit opens its own wizard; a nested hit opens the wizard for its parent id, passed as
    // it is.
    if (hit.isRoot())
        openWizard(hit.uuid());
    else
        openWizard(hit.note().parentNoteId);
}

void MovingScreen::toggleSeal(const MovingPackage &root)
{
    // Which way to flip is read from the package passed in; the rebuild then shows the new state.
    if (VesselSummary::isSealed(root))
        m_repository->unseal(root.uuid());
    else
        m_repository->seal(root.uuid());
    rebuild();
}

void MovingScreen::editPackageMeta(const MovingPackage &vessel)
{
    // Only the uuid is kept for the callback, since the vessel may change while the form is open.
    const QString uuid = vessel.uuid();
    QPointer<MovingScreen> self(this);
    m_dialogs->askForm(this, QStringLiteral("Edit package"),
                       {{QStringLiteral("Path / name"), QString(), vessel.pathIndex()},
                        {QStringLiteral("Room"), QString(), vessel.room()},
                        {QStringLiteral("Tag"), QString(), vessel.tag()}},
                       QStringLiteral("Save"), [self, uuid](std::optional<QStringList> values) {
                           // A cancel, a gone screen or fewer than three values leave the package
                           // untouched; the values come back in form order: path, room, tag.
                           if (!self || !values || values->size() < 3)
                               return;
                           self->m_repository->updateMeta(uuid, values->at(0), values->at(1), values->at(2));
                           self->rebuild();
                       });
}

void MovingScreen::confirmDelete(const QString &title, const QString &message, std::function<void(bool)> done)
{
    m_dialogs->confirm(this, title, message, QStringLiteral("Cancel"), QStringLiteral("Remove"),
                       std::move(done), DialogRunner::Tone::Destructive);
}

void MovingScreen::deletePackage(const MovingPackage &vessel)
{
    const QString uuid = vessel.uuid();
    // n is the size of childrenOf(uuid) and only chooses the message; the snack bar reports the
    // count that softDeletePackage returns.
    const int n = int(m_repository->childrenOf(uuid).size());
    const QString message = n > 0 ? QStringLiteral("Deletes this package and ") + QString::number(n) +
                                        QStringLiteral(" nested vessel(s).")
                                  : QStringLiteral("Soft-delete this package (syncs tombstone to peers).");
    QPointer<MovingScreen> self(this);
    confirmDelete(QStringLiteral("Remove ") + vessel.pathIndex() + QStringLiteral("?"), message,
                  [self, uuid](bool yes) {
                      if (!yes || !self)
                          return;
                      const int count = self->m_repository->softDeletePackage(uuid);
                      self->rebuild();
                      Q_EMIT self->snackBarRequested(QStringLiteral("Removed ") + QString::number(count) +
                                                     QStringLiteral(" package/nest note(s)"));
                  });
}

QMenu *MovingScreen::rootMenu(const MovingPackage &root, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("packageMenu"));
    const QString uuid = root.uuid();
    // Each entry looks its vessel up again: the vault may have moved on
    // while the menu was open.
    auto withRoot = [this, uuid](auto fn) {
        return [this, uuid, fn] {
            if (auto vessel = m_repository->byUuid(uuid))
                fn(*vessel);
        };
    };
    menu->addAction(QStringLiteral("Open in wizard"), this,
                    withRoot([this](const MovingPackage &v) { openWizard(v.uuid()); }));
    menu->addAction(QStringLiteral("Edit"), this,
                    withRoot([this](const MovingPackage &v) { editPackageMeta(v); }));
    // The Seal or Reopen label is fixed when the menu is built.
    menu->addAction(VesselSummary::isSealed(root) ? QStringLiteral("Reopen") : QStringLiteral("Seal"), this,
                    withRoot([this](const MovingPackage &v) { toggleSeal(v); }));
    menu->addSeparator();
    QAction *remove = markDestructive(
        menu, menu->addAction(QStringLiteral("Remove"), this,
                              withRoot([this](const MovingPackage &v) { deletePackage(v); })));
    remove->setObjectName(QStringLiteral("removeAction"));
    return menu;
}

void MovingScreen::activateRow(const QModelIndex &index)
{
    const VesselListModel::Row *row = m_model->rowAt(index.row());
    if (!row)
        return;
    // The empty row works as a seed button.
    if (row->kind == VesselListModel::Kind::Empty) {
        seed();
        return;
    }
    const auto vessel = m_repository->byUuid(row->uuid);
    if (!vessel)
        return;
    // Header rows carry OtherRow and fall through both branches.
    if (row->tag == HitRow)
        openHit(*vessel);
    else if (row->tag == RootRow)
        openWizard(vessel->uuid());
}

void MovingScreen::showRowMenu(const QModelIndex &index, const QPoint &globalPos)
{
    const VesselListModel::Row *row = m_model->rowAt(index.row());
    if (!row || row->tag != RootRow)
        return;
    const auto vessel = m_repository->byUuid(row->uuid);
    if (!vessel)
        return;
    // The row is made current so it stays highlighted while its menu is open.
    m_list->setCurrentIndex(index);
    QMenu *menu = rootMenu(*vessel, this);
    // The menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

QString MovingScreen::printLabels(QPageSize::PageSizeId size)
{
    QList<MovingPackage> roots;
    // A blank or whitespace-only search labels every root; otherwise only the roots that hold a
    // hit are labelled.
    if (m_searchText.trimmed().isEmpty()) {
        roots = m_repository->allRoots();
    } else {
        // The roots holding the hits, each once, in the order of the roots.
        QSet<QString> wanted;
        for (const MovingPackage &hit : m_repository->search(m_searchText)) {
            MovingPackage top = hit;
            QSet<QString> seen;
            // The walk climbs parent ids to a root; seen stops it on a cycle, and a missing parent
            // stops it short, in which case the hit adds no root.
            while (!top.isRoot() && top.note().parentNoteId && !seen.contains(top.uuid())) {
                seen.insert(top.uuid());
                auto parent = m_repository->byUuid(*top.note().parentNoteId);
                if (!parent)
                    break;
                top = *parent;
            }
            if (top.isRoot())
                wanted.insert(top.uuid());
        }
        // Filtering allRoots keeps the labels in root order and lists each root once, however many
        // hits it holds.
        for (const MovingPackage &root : m_repository->allRoots())
            if (wanted.contains(root.uuid()))
                roots.append(root);
    }
    if (roots.isEmpty()) {
        Q_EMIT snackBarRequested(QStringLiteral("No packages to label"));
        return {};
    }
    const QString dir = m_labelDir.isEmpty() ? QDir::tempPath() : m_labelDir;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A second sheet within the same second gets the suffix -2, a third -3, and so on.
    QString path = QDir(dir).filePath(QStringLiteral("tallowick-labels-%1.pdf").arg(stamp));
    // Never over a sheet printed earlier in the same second.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(QStringLiteral("tallowick-labels-%1-%2.pdf").arg(stamp).arg(n));
    QList<MovingLabelSheet::Label> labels;
    for (const MovingPackage &root : roots)
        labels.append(MovingLabelSheet::labelFor(root));
    // A file that can't be opened is reported, and nothing is opened.
    if (!MovingLabelSheet::write(path, labels, size)) {
        Q_EMIT snackBarRequested(QStringLiteral("Could not write ") + path);
        return {};
    }
    Q_EMIT snackBarRequested(
        QString::number(labels.size()) +
        (labels.size() == 1 ? QStringLiteral(" label → ") : QStringLiteral(" labels → ")) + path);
    if (m_openFile)
        m_openFile(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // The path goes back to the caller; it is empty when there was nothing to label or the write
    // failed.
    return path;
}

bool MovingScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Down from the search field goes to the first hit, so Enter can open it.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Down moves focus to the first row that isn't a header, whether hit, root or the empty
        // row; the key is consumed only then.
        if (key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
            for (int r = 0; r < m_model->rowCount(); ++r) {
                if (m_model->rowAt(r)->kind != VesselListModel::Kind::Header) {
                    m_list->setFocus(Qt::TabFocusReason);
                    m_list->setCurrentIndex(m_model->index(r));
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool MovingScreen::event(QEvent *event)
{
    // A theme change re-tints the muted labels; the event still takes the normal path afterwards.
    if (event->type() == TallowickTheme::changedEventType())
        restyle();
    return QWidget::event(event);
}

void MovingScreen::restyle()
{
    const TallowickTheme &theme = TallowickTheme::current();
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->property("tallowickMuted").toBool()) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, theme.mutedText);
            label->setPalette(pal);
        }
    }
    // The search icon carries no muted flag, so it is tinted separately.
    if (auto *icon = m_search->findChild<QLabel *>(QStringLiteral("searchIcon"))) {
        QPalette pal = icon->palette();
        pal.setColor(QPalette::WindowText, theme.mutedText);
        icon->setPalette(pal);
    }
    // The list viewport is repainted so its rows are drawn again after a theme change.
    m_list->viewport()->update();
}

} // namespace tallowick
