// The process window facility's control channel: a started child that says
// who it is with its one-time token receives the queued calls and later ones;
// a stranger, a wrong token or a second use of a token is cut off; a child
// whose channel closes counts as gone, and the facility going away closes
// its children's channels.

#include "multiwindow/processwindowfacility.h"
#include "multiwindow/windowchannel.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tallowick;

namespace {

// A stand-in for the program: writes what it was started with and exits.
QString writeRecorder(const QTemporaryDir &dir)
{
    // The script writes its channel, token, data directory and first three arguments to a .tmp
    // file, then moves it into place, so a reader never sees a half-written file.
    const QString path = dir.filePath(QStringLiteral("child.sh"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n"
            "out=\"$(dirname \"$0\")/started-$TALLOWICK_WINDOW_ID\"\n"
            "{ echo \"$TALLOWICK_WINDOW_CHANNEL\"; echo \"$TALLOWICK_WINDOW_TOKEN\"; echo "
            "\"$TALLOWICK_DATA_DIR\";"
            " echo \"$1|$2|$3\"; } > \"$out.tmp\"\n"
            "mv \"$out.tmp\" \"$out\"\n");
    f.close();
    // The owner execute bit lets the facility start the script as a program.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Returns an empty list until the script has written started-<id>; otherwise the lines are channel
// name, token, data directory and "arg1|arg2|arg3".
QStringList startedWith(const QTemporaryDir &dir, int id)
{
    QFile f(dir.filePath(QStringLiteral("started-%1").arg(id)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // trimmed drops the final newline so the split gives exactly four entries.
    return QString::fromUtf8(f.readAll()).trimmed().split(u'\n');
}

} // namespace

class TestWindowFacility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aChildWithItsTokenIsDrivenAndReportsBack()
    {
        QTemporaryDir dir;
        ProcessWindowFacility facility(writeRecorder(dir), QStringLiteral("/vault/dir"));
        QSignalSpy shown(&facility, &MultiWindowFacility::windowShown);
        QSignalSpy gone(&facility, &MultiWindowFacility::windowGone);
        const int id = facility.createWindow(QStringLiteral("{\"uuid\":\"u\"}"));
        // The first window id is 1.
        QCOMPARE(id, 1);
        // Frame, title and show are issued before any child has connected; the checks further down
        // show them delivered once the channel connects.
        facility.setFrame(id, QRectF(80, 90, 320, 380));
        facility.setTitle(id, QStringLiteral("Groceries"));
        facility.show(id);
        // Polls for up to 20 s until the recorder script has run.
        QTRY_COMPARE_WITH_TIMEOUT(startedWith(dir, id).size(), 4, 20000);
        const QStringList env = startedWith(dir, id);
        QCOMPARE(env.at(0), facility.serverName());
        QCOMPARE(env.at(2), QStringLiteral("/vault/dir"));
        // The child is started with "multi_window", the window id and the JSON given to
        // createWindow.
        QCOMPARE(env.at(3), QStringLiteral("multi_window|1|{\"uuid\":\"u\"}"));

        // A stranger that knows the name but not the token is cut off.
        QLocalSocket stranger;
        stranger.connectToServer(env.at(0));
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write("{\"hello\":1,\"token\":\"guess\"}\n");
        // The facility drops a connection whose hello carries the wrong token.
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 10000);

        WindowChannel channel;
        QSignalSpy frames(&channel, &WindowChannel::frameRequested);
        QSignalSpy titles(&channel, &WindowChannel::titleRequested);
        QSignalSpy shows(&channel, &WindowChannel::showRequested);
        QSignalSpy closes(&channel, &WindowChannel::closeRequested);
        // The real token from the child's environment; the three queued calls arrive after this
        // handshake.
        channel.connectTo(env.at(0), id, env.at(1).toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(shows.count(), 1, 10000);
        QCOMPARE(frames.first().first().toRectF(), QRectF(80, 90, 320, 380));
        QCOMPARE(titles.first().first().toString(), QStringLiteral("Groceries"));
        // Reporting shown back over the channel makes the facility emit windowShown with this id.
        channel.reportShown();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 10000);
        QCOMPARE(shown.first().first().toInt(), id);

        // The token is used up: a second connection with it is refused.
        WindowChannel copy;
        QSignalSpy copyLost(&copy, &WindowChannel::lost);
        copy.connectTo(env.at(0), id, env.at(1).toLatin1());
        QTRY_COMPARE_WITH_TIMEOUT(copyLost.count(), 1, 10000);

        facility.close(id);
        QTRY_COMPARE_WITH_TIMEOUT(closes.count(), 1, 10000);
        // A close that the facility asked for does not emit windowGone.
        QCOMPARE(gone.count(), 0);
    }

    void aChildWhoseChannelClosesIsGone()
    {
        QTemporaryDir dir;
        ProcessWindowFacility facility(writeRecorder(dir), dir.path());
        QSignalSpy gone(&facility, &MultiWindowFacility::windowGone);
        const int id = facility.createWindow(QStringLiteral("{}"));
        QTRY_COMPARE_WITH_TIMEOUT(startedWith(dir, id).size(), 4, 20000);
        const QStringList env = startedWith(dir, id);
        {
            WindowChannel channel;
            channel.connectTo(env.at(0), id, env.at(1).toLatin1());
            facility.show(id);
            QSignalSpy shows(&channel, &WindowChannel::showRequested);
            QTRY_COMPARE_WITH_TIMEOUT(shows.count(), 1, 10000);
        }
        // The closed channel counts as the child being gone, so windowGone fires with its id.
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 1, 10000);
        QCOMPARE(gone.first().first().toInt(), id);
        QVERIFY(!facility.hasWindow(id));
        // Once gone, the id is unknown and further calls on it throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, facility.show(id));
    }

    void theFacilityGoingAwayClosesItsChildren()
    {
        QTemporaryDir dir;
        // Held in a unique_ptr so the facility can be destroyed partway through the test.
        auto facility = std::make_unique<ProcessWindowFacility>(writeRecorder(dir), dir.path());
        const int id = facility->createWindow(QStringLiteral("{}"));
        QTRY_COMPARE_WITH_TIMEOUT(startedWith(dir, id).size(), 4, 20000);
        const QStringList env = startedWith(dir, id);
        WindowChannel channel;
        QSignalSpy shows(&channel, &WindowChannel::showRequested);
        QSignalSpy closes(&channel, &WindowChannel::closeRequested);
        QSignalSpy lost(&channel, &WindowChannel::lost);
        channel.connectTo(env.at(0), id, env.at(1).toLatin1());
        facility->show(id);
        QTRY_COMPARE_WITH_TIMEOUT(shows.count(), 1, 10000);
        // Destroying the facility must close the child's channel and also send it a close request.
        facility.reset();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(closes.count(), 1, 10000);
    }

    void aProgramThatCannotStartIsAnError()
    {
        QTemporaryDir dir;
        // The program path does not exist, so starting the child fails inside createWindow, which
        // throws.
        ProcessWindowFacility facility(dir.filePath(QStringLiteral("missing")), dir.path());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, facility.createWindow(QStringLiteral("{}")));
    }
};

QTEST_GUILESS_MAIN(TestWindowFacility)
#include "tst_windowfacility.moc"
