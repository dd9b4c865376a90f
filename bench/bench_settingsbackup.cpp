// Export and import of a 10,000-note vault through the settings page: the
// longest time the window's event loop is held by one step (building the
// text and opening the "Backup exported" dialog; the automatic copy plus the
// import), each beside the backup service alone doing the same work in the
// same run.

#include "app/vaultsession.h"
#include "benchtext.h"
#include "database/tallowickdatabase.h"
#include "services/backupservice.h"
#include "settings/backupexporteddialog.h"
#include "settings/settingsscreen.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tallowick;

namespace {

constexpr int kNotes = 10000;
constexpr int kRounds = 3;

void fill(TallowickDatabase &db)
{
    QRandomGenerator rng(20261216);
    QList<NotePtr> notes;
    for (int i = 0; i < kNotes; ++i)
        notes.append(std::make_shared<Note>(Note::create(benchWords(rng, 40), benchWords(rng, 600))));
    db.putNotesBulk(notes);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The longest single stretch between two wake-ups of the event loop while
// `until` is false: what a user feels as the window not answering.
double longestBlockMs(const std::function<bool()> &until)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    while (!until())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    worst = std::max(worst, clock.nsecsElapsed() - last);
    return double(worst) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> exportBlock, importBlock, serviceExport, serviceImport;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir dir;
        auto session = VaultSession::open(dir.path());
        fill(session->database());
        SettingsScreen screen(session->registry());
        screen.resize(900, 700);
        screen.show();

        BackupService backup(session->database());
        QElapsedTimer t;
        t.start();
        const QString text = backup.exportJson();
        serviceExport.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        backup.importJson(text);
        serviceImport.push_back(t.nsecsElapsed() / 1e6);

        BackupExportedDialog *dialog = nullptr;
        QObject::connect(&screen, &SettingsScreen::backupExported,
                         [&dialog](BackupExportedDialog *d) { dialog = d; });
        screen.exportBackup();
        exportBlock.push_back(longestBlockMs([&dialog] { return dialog != nullptr; }));
        delete dialog;

        bool imported = false;
        QString message;
        QObject::connect(&screen, &SettingsScreen::importFinished, [&](const QString &m) {
            imported = true;
            message = m;
        });
        screen.runImport(text);
        importBlock.push_back(longestBlockMs([&imported] { return imported; }));
        if (message != QStringLiteral("Imported 10000 notes.")) {
            std::fprintf(stderr, "import said: %s\n", qPrintable(message));
            return 1;
        }
    }
    const double se = median(serviceExport), si = median(serviceImport);
    const double eb = median(exportBlock), ib = median(importBlock);
    std::printf(
        "settings_export_longest_block_10000 %.1f ms (n=%d, median of %d; backup service export alone "
        "%.1f ms; ratio %.2fx)\n",
        eb, kNotes, kRounds, se, eb / se);
    std::printf(
        "settings_import_longest_block_10000 %.1f ms (n=%d, median of %d; includes the automatic copy; "
        "backup service import alone %.1f ms; ratio %.2fx)\n",
        ib, kNotes, kRounds, si, ib / si);
    std::fflush(stdout);
    return 0;
}
