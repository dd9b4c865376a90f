// Export and import of a 10,000-note vault through the settings page: the
// longest time the window's event loop is held by one step, from the click
// until the "Backup exported" dialog shows the whole text, and from the
// import's start until its message (reading the text on the worker, the
// automatic copy, storing), each beside the backup service alone doing the
// same work in the same run, with the whole wait as detail.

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
#include <QPointer>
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

struct Wait
{
    // The longest single stretch between two wake-ups of the event loop:
    // what a user feels as the window not answering.
    double longestMs;
    double totalMs;
};

Wait waitFor(const std::function<bool()> &until)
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
    const qint64 total = clock.nsecsElapsed();
    worst = std::max(worst, total - last);
    return Wait{double(worst) / 1e6, double(total) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> exportBlock, importBlock, exportTotal, importTotal, serviceExport, serviceImport;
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

        QPointer<BackupExportedDialog> dialog;
        QObject::connect(&screen, &SettingsScreen::backupExported,
                         [&dialog](BackupExportedDialog *d) { dialog = d; });
        screen.exportBackup();
        const Wait exported = waitFor([&dialog] { return dialog && dialog->isTextShown(); });
        exportBlock.push_back(exported.longestMs);
        exportTotal.push_back(exported.totalMs);
        delete dialog;

        bool imported = false;
        QString message;
        QObject::connect(&screen, &SettingsScreen::importFinished, [&](const QString &m) {
            imported = true;
            message = m;
        });
        screen.runImport(text);
        const Wait importing = waitFor([&imported] { return imported; });
        importBlock.push_back(importing.longestMs);
        importTotal.push_back(importing.totalMs);
        if (message != QStringLiteral("Imported 10000 notes.")) {
            std::fprintf(stderr, "import said: %s\n", qPrintable(message));
            return 1;
        }
    }
    const double se = median(serviceExport), si = median(serviceImport);
    const double eb = median(exportBlock), ib = median(importBlock);
    std::printf("settings_export_longest_block_10000 %.1f ms (n=%d, median of %d; until the whole text "
                "shows %.1f ms; backup service export alone %.1f ms; ratio %.2fx)\n",
                eb, kNotes, kRounds, median(exportTotal), se, eb / se);
    std::printf("settings_import_longest_block_10000 %.1f ms (n=%d, median of %d; until the message "
                "%.1f ms, including the automatic copy; backup service import alone %.1f ms; ratio %.2fx)\n",
                ib, kNotes, kRounds, median(importTotal), si, ib / si);
    std::fflush(stdout);
    return 0;
}
