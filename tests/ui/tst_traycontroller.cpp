// Closing the main window with and without a tray, the one-time notice, and
// the tray's Quit.

#include "app/traycontroller.h"
#include "vaultfixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace tallowick;

// Drives a TrayController attached to a plain QWidget through closing, toggling and quitting, and
// checks the window's visibility, the hiddenToTray signal and a stored notice flag. Each test
// builds its own Fixture, so no state carries between tests. Within one test, the flag is kept in
// the vault's prefs, which is why the second close finds it already set and does not show the
// notice again.
class TestTrayController : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        VaultFixture vault;
        QWidget window;
        int quits = 0;
        int newNotes = 0;
        std::unique_ptr<TrayController> tray;

        // The actions are filled in before the controller is built because they are moved into it.
        // Quit both counts and closes the window, so a test can tell the tray's Quit apart from an
        // ordinary close.
        explicit Fixture(bool trayAvailable)
        {
            TrayController::Actions actions;
            actions.quit = [this] {
                ++quits;
                window.close();
            };
            actions.newNote = [this] { ++newNotes; };
            // trayAvailable decides whether the controller becomes active. With false, the tests
            // expect closes to pass through untouched and no notice flag to be written.
            tray = std::make_unique<TrayController>(window, vault.db->prefs(), std::move(actions),
                                                    trayAvailable);
            window.resize(400, 300);
            window.show();
        }
    };

private Q_SLOTS:
    void withoutATrayClosingCloses()
    {
        Fixture f(false);
        QVERIFY(!f.tray->isActive());
        QVERIFY(f.window.close());
        QVERIFY(!f.window.isVisible());
        QCOMPARE(f.quits, 0);
        QVERIFY(!f.vault.db->prefs().contains(QString::fromLatin1(TrayController::kNoticeKey)));
    }

    void withATrayClosingHidesAndTellsOnce()
    {
        Fixture f(true);
        QVERIFY(f.tray->isActive());
        // The spy is attached before the first close so that both later closes are recorded, at
        // indexes 0 and 1.
        QSignalSpy hidden(f.tray.get(), &TrayController::hiddenToTray);
        // close() returns false when the close event is ignored. That is how a hidden window is
        // told apart from a closed one.
        QVERIFY(!f.window.close()); // refused: the window only hides
        QVERIFY(!f.window.isVisible());
        QCOMPARE(hidden.size(), 1);
        QCOMPARE(hidden.at(0).at(0).toBool(), true);
        QCOMPARE(f.vault.db->prefs().getBool(QString::fromLatin1(TrayController::kNoticeKey)),
                 std::optional(true));

        f.tray->showWindow();
        QVERIFY(f.window.isVisible());
        QVERIFY(!f.window.close());
        QCOMPARE(hidden.size(), 2);
        QCOMPARE(hidden.at(1).at(0).toBool(), false); // the notice is not repeated
        QCOMPARE(f.quits, 0);
    }

    void toggleShowsAndHides()
    {
        Fixture f(true);
        f.tray->toggleWindow();
        QVERIFY(!f.window.isVisible());
        f.tray->toggleWindow();
        QVERIFY(f.window.isVisible());
        f.window.showMinimized();
        f.tray->toggleWindow(); // a minimised window comes back rather than hiding
        QVERIFY(f.window.isVisible());
        QVERIFY(!f.window.isMinimized());
    }

    void quitEndsEvenWithATray()
    {
        Fixture f(true);
        QSignalSpy hidden(f.tray.get(), &TrayController::hiddenToTray);
        // Quit runs the fixture's action, whose window.close() must not be caught by the
        // controller. The spy staying at 0 proves it was not.
        f.tray->quit();
        QCOMPARE(f.quits, 1);
        QVERIFY(!f.window.isVisible());
        QCOMPARE(hidden.size(), 0); // the close went through, not into the tray
    }
};

QTEST_MAIN(TestTrayController)
#include "tst_traycontroller.moc"
