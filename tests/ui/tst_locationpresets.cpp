// The Presets tab and its placer: typed presets with their fallbacks, the
// live pointer meter and its anchor, clicks and drags on the placer, saving
// and re-measuring, deleting.

#include "database/tallowickdatabase.h"
#include "menuentries.h"
#include "presets/livemeterbar.h"
#include "presets/locationpresetsscreen.h"
#include "presets/measureoverlay.h"
#include "presets/presetlistmodel.h"
#include "registry/serviceregistry.h"
#include "scripteddialogs.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallowick;

namespace {

// Shared fixture for the screen tests. Members are built in declaration order, so the vault exists
// before the registry reads its database. They are destroyed in reverse order, so the window, and
// with it the screen it parents, goes before the registry and vault the screen was built on.
struct Presets
{
    VaultFixture vault;
    ServiceRegistry registry{*vault.db};
    ScriptedDialogs dialogs;
    QWidget window;
    LocationPresetsScreen *screen = new LocationPresetsScreen(registry, &window);

    Presets()
    {
        // Sends the screen's confirmations to the scripted runner. The runner records each title,
        // text and tone and replies from its queued answers, so no modal dialog blocks the test.
        screen->setDialogRunner(&dialogs);
        // Gives both widgets a fixed size before any test shows them, so body-relative pointer and
        // anchor values are predictable.
        window.resize(900, 600);
        screen->resize(900, 600);
    }
    // Writes straight to the database without going through the screen. The tests then expect
    // screen->presets() to include the new row with no further call.
    LocationPresetPtr add(const QString &name, double x, double y, double w, double h)
    {
        auto p = std::make_shared<LocationPreset>(LocationPreset::create(name, x, y, w, h));
        vault.db->putLocationPreset(p);
        return p;
    }
};

// Captures whatever MeasureOverlay::finished delivers while act runs. The result is read as soon
// as act returns, so this only works if finished is emitted synchronously inside act; otherwise it
// returns an empty optional.
std::optional<MeasureResult> finishOverlay(MeasureOverlay *overlay, const std::function<void()> &act)
{
    std::optional<MeasureResult> out;
    QObject::connect(overlay, &MeasureOverlay::finished, overlay,
                     [&out](const std::optional<MeasureResult> &r) { out = r; });
    act();
    return out;
}

} // namespace

class TestLocationPresets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every test so fonts and theme, and with them the text layout, are the same
    // in each case.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    // The list detail truncates toward zero rather than rounding or flooring: 100.7 gives 100,
    // -3.9 gives -3 (a floor would give -4), and 320.99 gives 320. The height 380 passes through
    // unchanged.
    void rowsCutRealsTowardZero()
    {
        LocationPreset p = LocationPreset::create(QStringLiteral("Desk"), 100.7, -3.9, 320.99, 380);
        QCOMPARE(PresetListModel::detail(p), QStringLiteral("Monitor 0 · (100, -3) · 320×380"));
    }

    // Each row sets only the name and width fields; the rest keep the dialog defaults of 100, 100
    // and 380. A bad number falls back to its own default alone: "wide" stores width 320 while the
    // other fields stand. The name is trimmed, and a blank name stores nothing.
    void typedPresetsFallBackPerNumber_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("stored");
        QTest::newRow("all read") << " Desk "
                                  << "400.5"
                                  << "Desk 100 100 400.5 380";
        QTest::newRow("width not a number") << "Desk"
                                            << "wide"
                                            << "Desk 100 100 320 380";
        QTest::newRow("empty name") << "  "
                                    << "400"
                                    << "";
    }
    void typedPresetsFallBackPerNumber()
    {
        QFETCH(QString, name);
        QFETCH(QString, width);
        QFETCH(QString, stored);
        Presets f;
        f.screen->createManual();
        QDialog *dialog = f.screen->manualDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New Location Preset"));
        // Defaults are checked before editing so that the fallback rows below can be traced back
        // to them.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("presetX"))->text(), QStringLiteral("100"));
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("presetHeight"))->text(),
                 QStringLiteral("380"));
        dialog->findChild<QLineEdit *>(QStringLiteral("presetName"))->setText(name);
        dialog->findChild<QLineEdit *>(QStringLiteral("presetWidth"))->setText(width);
        dialog->findChild<QPushButton *>(QStringLiteral("presetCreate"))->click();
        const auto all = f.vault.db->allLocationPresets();
        // An empty expected string means the dialog must refuse: nothing is stored and the dialog
        // is still open afterwards.
        if (stored.isEmpty()) {
            QVERIFY(all.isEmpty());
            QVERIFY(f.screen->manualDialog());
            return;
        }
        QCOMPARE(all.size(), 1);
        const auto &p = *all.first();
        // QString::arg(double) uses the shortest form, so 400.5 prints as "400.5" and 100.0 prints
        // as "100". That lets integer and fractional results share one expected string.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5").arg(p.name).arg(p.x).arg(p.y).arg(p.width).arg(p.height),
                 stored);
        QCOMPARE(p.monitorIndex, 0);
        QCOMPARE(f.screen->presets().size(), 1);
    }

    void theTypedDialogStartsAtTheLivePointer()
    {
        Presets f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The typed dialog rounds the live pointer rather than truncating it: 212.6 becomes 213
        // and 40.2 becomes 40.
        f.screen->onPointer(QPointF(212.6, 40.2), false, false);
        f.screen->createManual();
        QCOMPARE(f.screen->manualDialog()->findChild<QLineEdit *>(QStringLiteral("presetX"))->text(),
                 QStringLiteral("213"));
        QCOMPARE(f.screen->manualDialog()->findChild<QLineEdit *>(QStringLiteral("presetY"))->text(),
                 QStringLiteral("40"));
    }

    void theMeterShowsPointerAnchorAndDistance()
    {
        Presets f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const QSize body = f.screen->body()->size();
        QCOMPARE(f.screen->meter()->pointerText(), QStringLiteral("Pointer  — move mouse in this panel"));
        // Shift+click sets the anchor at (50, 60). Moving to (130, 100) then shows the delta
        // 130-50 by 100-60, which is 80×40.
        QTest::mouseClick(f.screen->body(), Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 60));
        QTest::mouseMove(f.screen->body(), QPoint(130, 100));
        QCOMPARE(f.screen->meter()->pointerText(), QStringLiteral("Pointer  X 130   Y 100 · Δ 80×40"));
        QCOMPARE(f.screen->meter()->windowText(),
                 QStringLiteral("Window  %1×%2 px · anchor (50, 60) — Shift+click to set")
                     .arg(body.width())
                     .arg(body.height()));
        QVERIFY(!f.screen->meter()->clearAnchorButton()->isHidden());
        // Clearing the anchor hides its own button, and the window line falls back to the hint
        // text.
        f.screen->meter()->clearAnchorButton()->click();
        QVERIFY(f.screen->meter()->clearAnchorButton()->isHidden());
        QVERIFY(f.screen->meter()->windowText().endsWith(QStringLiteral(" · Shift+click sets size anchor")));
        // Clamped to the body.
        f.screen->onPointer(QPointF(-20, 99999), false, false);
        // onPointer clamps each axis on its own: -20 becomes 0, and 99999 becomes the body height.
        QCOMPARE(f.screen->pointer(), QPointF(0, body.height()));
    }

    void aDragSizesTheBoxNeverBelowTheMinimum()
    {
        // Constructor arguments are name, box width, box height and optional x and y. Here the
        // name is empty, the box is 320×380 and there is no position. A drag from (300, 300) back
        // to (250, 260) puts the box at the smaller corner, sized 50×40.
        MeasureOverlay o(QString(), 320, 380, std::nullopt, std::nullopt);
        o.resize(1000, 700);
        o.pointerPress(QPointF(300, 300));
        o.pointerDrag(QPointF(250, 260));
        o.pointerRelease();
        QCOMPARE(o.boxX(), 250.0);
        QCOMPARE(o.boxY(), 260.0);
        QCOMPARE(o.boxWidth(), 50.0);
        QCOMPARE(o.boxHeight(), 40.0);
        // A drag from (500, 500) to (510, 600) spans 10×100. The width is raised to the 40 minimum
        // while the height keeps 100.
        o.pointerPress(QPointF(500, 500));
        o.pointerDrag(QPointF(510, 600));
        o.pointerRelease();
        QCOMPARE(o.boxX(), 500.0);
        // Too narrow a drag: that side stays at the minimum, the other follows.
        QCOMPARE(o.boxWidth(), 40.0);
        QCOMPARE(o.boxHeight(), 100.0);
    }

    void aClickMovesTheBoxAndAnEmptyNameIsMadeFromIt()
    {
        MeasureOverlay o(QString(), 320, 380, std::nullopt, std::nullopt);
        o.resize(1000, 700);
        // A press and release with no drag moves the box corner to the press point and keeps the
        // 320×380 size.
        o.pointerPress(QPointF(412.4, 88.6));
        o.pointerRelease();
        // The info line rounds for display, 412.4 to 412 and 88.6 to 89. The saved result below
        // keeps the unrounded reals.
        QCOMPARE(o.infoText(), QStringLiteral("X 412   Y 89   ·   320×380   ·   window 1000×700"));
        const auto r = finishOverlay(&o, [&] { o.save(); });
        QVERIFY(r);
        // The generated name uses the same rounded coordinates as the info line.
        QCOMPARE(r->name, QStringLiteral("Preset (412, 89)"));
        QCOMPARE(r->x, 412.4);
        QCOMPARE(r->y, 88.6);
        QCOMPARE(r->width, 320.0);
        QCOMPARE(r->height, 380.0);
    }

    void theHoverFollowsThePointerClampedAndCancelGivesNothing()
    {
        // The optional x and y place the box at (10, 20) from the start.
        MeasureOverlay o(QStringLiteral("Desk"), 320, 380, 10.0, 20.0);
        o.resize(800, 500);
        QCOMPARE(o.boxX(), 10.0);
        // Hovering moves the box with no button down. (900, -5) is clamped to the 800×500 overlay,
        // giving x 800 and y 0.
        o.pointerHover(QPointF(900, -5));
        QCOMPARE(o.boxX(), 800.0);
        QCOMPARE(o.boxY(), 0.0);
        QCOMPARE(o.pointerLabel()->x(), 680);
        QCOMPARE(o.pointerLabel()->y(), 16);
        bool called = false;
        std::optional<MeasureResult> r;
        connect(&o, &MeasureOverlay::finished, this, [&](const std::optional<MeasureResult> &x) {
            called = true;
            r = x;
        });
        // Cancel still emits finished, but with an empty optional, so callers can tell it apart
        // from a save.
        o.cancel();
        QVERIFY(called);
        QVERIFY(!r);
    }

    void measuringCreatesAndReMeasuringKeepsTheUuid()
    {
        Presets f;
        f.window.show();
        // With no preset, measuring creates a new one when saved.
        f.screen->enterMeasureMode();
        MeasureOverlay *overlay = f.screen->measureOverlay();
        QVERIFY(overlay);
        overlay->nameField()->setText(QStringLiteral("Left"));
        overlay->pointerPress(QPointF(30, 40));
        overlay->pointerRelease();
        overlay->save();
        QCOMPARE(f.screen->presets().size(), 1);
        const LocationPresetPtr made = f.screen->presets().first();
        QCOMPARE(made->name, QStringLiteral("Left"));
        QCOMPARE(made->x, 30.0);
        // Polled because the screen may clear its overlay only after the event loop runs.
        QTRY_VERIFY(!f.screen->measureOverlay());

        // Passing an existing preset pre-fills its name and box. Saving then updates that record
        // in place, keeping uuid and createdAt.
        f.screen->enterMeasureMode(made);
        overlay = f.screen->measureOverlay();
        QCOMPARE(overlay->nameField()->text(), QStringLiteral("Left"));
        QCOMPARE(overlay->boxX(), 30.0);
        overlay->pointerPress(QPointF(100, 100));
        overlay->pointerDrag(QPointF(300, 250));
        overlay->pointerRelease();
        // The drag from (100, 100) to (300, 250) gives a 200×150 box at (100, 100).
        overlay->save();
        QCOMPARE(f.screen->presets().size(), 1);
        const LocationPresetPtr again = f.screen->presets().first();
        QCOMPARE(again->uuid, made->uuid);
        QCOMPARE(again->createdAt, made->createdAt);
        QCOMPARE(
            QStringLiteral("%1 %2 %3 %4").arg(again->x).arg(again->y).arg(again->width).arg(again->height),
            QStringLiteral("100 100 200 150"));
    }

    void deletingAsksFirst_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("left");
        // The queued QVariant answers the single confirmation. true deletes the preset, and false
        // leaves the one row in place.
        QTest::newRow("delete") << QVariant(true) << 0;
        QTest::newRow("cancel") << QVariant(false) << 1;
    }
    void deletingAsksFirst()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, left);
        Presets f;
        const LocationPresetPtr p = f.add(QStringLiteral("Desk"), 1, 2, 3, 4);
        QCOMPARE(f.screen->presets().size(), 1);
        f.dialogs.answers = {answer};
        f.screen->deletePreset(p);
        QCOMPARE(f.dialogs.titles, QStringList{"Delete preset?"});
        // The confirmation text quotes the preset's name.
        QCOMPARE(f.dialogs.texts, QStringList{"Delete \"Desk\"?"});
        QCOMPARE(f.vault.db->allLocationPresets().size(), left);
        QCOMPARE(f.screen->presets().size(), left);
    }

    // The row menu re-measures the preset it was opened on; Delete on the
    // current row asks before deleting.
    void rowMenuAndDeleteKey()
    {
        Presets f;
        f.window.show();
        const LocationPresetPtr p = f.add(QStringLiteral("Desk"), 1, 2, 3, 4);
        // Builds the context menu for row 0. The "—" entry is how the actionTexts helper lists a
        // separator.
        QMenu *menu = f.screen->makeRowMenu(0, f.screen);
        QCOMPARE(actionTexts(menu), (QStringList{"Re-measure", "—", "Delete"}));
        QCOMPARE(menu->defaultAction()->text(), QStringLiteral("Delete"));
        // The first action, Re-measure, opens the overlay on that row's preset, which is shown by
        // its name being pre-filled.
        menu->actions().constFirst()->trigger();
        QVERIFY(f.screen->measureOverlay());
        QCOMPARE(f.screen->measureOverlay()->nameField()->text(), QStringLiteral("Desk"));
        f.screen->measureOverlay()->cancel();
        delete menu;

        // The Delete key acts on the current index, so a row must be current first.
        f.screen->listView()->setCurrentIndex(f.screen->listView()->model()->index(0, 0));
        f.dialogs.answers = {true};
        QTest::keyClick(f.screen->listView(), Qt::Key_Delete);
        QCOMPARE(f.dialogs.titles, QStringList{"Delete preset?"});
        // The confirmation is raised with the destructive tone.
        QCOMPARE(f.dialogs.tones, QList<DialogRunner::Tone>{DialogRunner::Tone::Destructive});
        QVERIFY(f.vault.db->allLocationPresets().isEmpty());
    }
};

// Runs each private slot as a test, with initTestCase first, inside a QApplication because the
// tests create widgets.
QTEST_MAIN(TestLocationPresets)
#include "tst_locationpresets.moc"
