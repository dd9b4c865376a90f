// The sticky controller's open list: one entry per note, listed before the
// bridge is asked, defaults for the frame, and a notification for every
// change of the list.

#include "stickies/stickycontroller.h"
#include "stickies/stickywindowbridge.h"

#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

namespace {

struct RecordingBridge : StickyWindowBridge
{
    QStringList *calls;
    explicit RecordingBridge(QStringList *log)
        : calls(log)
    {}
    void openSticky(const Note &note, double x, double y, double width, double height) override
    {
        calls->append(
            QStringLiteral("open %1 %2 %3 %4 %5").arg(note.title).arg(x).arg(y).arg(width).arg(height));
    }
    void closeSticky(const QString &uuid) override { calls->append(QStringLiteral("close ") + uuid); }
    void closeAll() override { calls->append(QStringLiteral("closeAll")); }
};

NotePtr note(const QString &title)
{
    return std::make_shared<Note>(Note::create(title, QString()));
}

} // namespace

class TestStickyController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aNoteOpensOnceWithTheDefaultFrame()
    {
        QStringList calls;
        StickyController controller(std::make_unique<RecordingBridge>(&calls));
        QSignalSpy changed(&controller, &StickyController::changed);
        const NotePtr a = note(QStringLiteral("a"));
        bool listedFirst = false;
        connect(&controller, &StickyController::changed, this,
                [&] { listedFirst = controller.isOpen(a->uuid) && calls.isEmpty(); });
        controller.open(a);
        controller.open(a);
        QVERIFY(listedFirst);
        QCOMPARE(calls, QStringList{"open a 80 80 320 380"});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.openStickies().size(), 1);
    }

    void closingNotifiesEvenWhenNothingWasOpen()
    {
        QStringList calls;
        StickyController controller(std::make_unique<RecordingBridge>(&calls));
        const NotePtr a = note(QStringLiteral("a"));
        const NotePtr b = note(QStringLiteral("b"));
        controller.open(a);
        controller.open(b, 10, 20, 200, 150);
        QSignalSpy changed(&controller, &StickyController::changed);
        controller.close(QStringLiteral("nobody"));
        controller.close(a->uuid);
        QCOMPARE(changed.count(), 2);
        QVERIFY(!controller.isOpen(a->uuid));
        QVERIFY(controller.isOpen(b->uuid));
        controller.closeAll();
        QVERIFY(controller.openStickies().isEmpty());
        QCOMPARE(calls, (QStringList{"open a 80 80 320 380", "open b 10 20 200 150", "close nobody",
                                     "close " + a->uuid, "closeAll"}));
    }
};

QTEST_APPLESS_MAIN(TestStickyController)
#include "tst_stickycontroller.moc"
