// The widget configurations page: the empty text, creating with a mode and
// a title, cancelling, deleting, and references it never changes.

#include "services/widgetconfigservice.h"
#include "shared/pagestack.h"
#include "store/prefsstore.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"
#include "widgets/widgetconfigscreen.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tallowick;

namespace {

// A configuration with every reference set, as another program stores it.
const char *const kStored =
    "[{\"uuid\":\"5d0c7a52-3c1e-4a8e-9f57-2b1d0e6a9c41\",\"title\":\"Desk glance\",\"mode\":\"folder\","
    "\"folderId\":\"fold-1\",\"noteIds\":[\"n-2\",\"n-1\"],\"sprintId\":\"spr-9\",\"scheduleId\":\"sch-3\","
    "\"modifiedAt\":\"2026-02-03T04:05:06.789Z\"}]";

// Seeds the vault's prefs with optional stored JSON before the service reads them in init(). The
// screen is created only after that, so it starts from the loaded configurations.
struct WidgetsFixture
{
    VaultFixture vault;
    // Declared after vault, so member initialisation order gives the service a prefs object that
    // already exists.
    WidgetConfigService service{vault.db->prefs()};
    std::unique_ptr<WidgetConfigScreen> screen;

    explicit WidgetsFixture(const char *stored = nullptr)
    {
        // The seed must be written before service.init(), or the service would load an empty
        // store.
        if (stored)
            vault.db->prefs().setText(WidgetConfigService::kKey, QString::fromUtf8(stored));
        service.init();
        screen = std::make_unique<WidgetConfigScreen>(service);
        screen->resize(600, 500);
    }
    // Deletes any dialog still parented under the screen, such as one left open when a test stops
    // early. The check is skipped when the screen has been released to a PageStack.
    ~WidgetsFixture()
    {
        if (screen)
            qDeleteAll(screen->findChildren<QDialog *>());
    }
    // Looks the dialog up by object name from the screen's top-level window. A null result makes
    // the callers' QVERIFY fail instead of crashing.
    QDialog *openDialog()
    {
        screen->createConfig();
        return screen->window()->findChild<QDialog *>(QStringLiteral("newWidgetConfigDialog"));
    }
};

} // namespace

class TestWidgetConfigScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fonts and theme are applied once, before any screen is built, and are shared by every test.
    void initTestCase()
    {
        TallowickFonts::loadAll();
        TallowickTheme::dark().apply(*qApp);
    }

    void emptyText()
    {
        WidgetsFixture f;
        QVERIFY(f.screen->isEmptyShown());
        QCOMPARE(
            f.screen->findChild<QLabel *>(QStringLiteral("noWidgetConfigs"))->text(),
            QStringLiteral("No widget configs yet.\n\nModes: Normal, Live Sprint, Folder, Pinned, Custom "
                           "selection, Polymorphic (time-based).\nWidgets are glance + quick actions only."));
    }

    // Three rows are run. A null title keeps the prefilled text. A title of only spaces still
    // stores "Home widget". Surrounding spaces are trimmed, so "  Kitchen  " becomes "Kitchen".
    // Mode indexes 0, 1 and 5 map to normal, liveSprint and polymorphic.
    void create_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("modeIndex");
        QTest::addColumn<QString>("storedTitle");
        QTest::addColumn<QString>("storedMode");
        QTest::addColumn<QString>("label");
        QTest::newRow("prefilled") << QString() << 0 << "Home widget"
                                   << "normal"
                                   << "Normal / quick capture";
        QTest::newRow("blank title") << "   " << 1 << "Home widget"
                                     << "liveSprint"
                                     << "Live Sprint";
        QTest::newRow("trimmed") << "  Kitchen  " << 5 << "Kitchen"
                                 << "polymorphic"
                                 << "Polymorphic / time-based";
    }
    void create()
    {
        QFETCH(QString, title);
        QFETCH(int, modeIndex);
        QFETCH(QString, storedTitle);
        QFETCH(QString, storedMode);
        QFETCH(QString, label);
        WidgetsFixture f;
        QDialog *dialog = f.openDialog();
        QVERIFY(dialog);
        auto *titleField = dialog->findChild<QLineEdit *>(QStringLiteral("widgetTitleField"));
        auto *modeField = dialog->findChild<QComboBox *>(QStringLiteral("widgetModeField"));
        QCOMPARE(titleField->text(), QStringLiteral("Home widget"));
        QCOMPARE(modeField->count(), 6);
        QCOMPARE(modeField->currentText(), QStringLiteral("Normal / quick capture"));
        // Only the null QString() row skips typing. The "   " row does type, and still expects the
        // fallback title.
        if (!title.isNull())
            titleField->setText(title);
        modeField->setCurrentIndex(modeIndex);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("create")), Qt::LeftButton);

        const auto configs = f.service.configs();
        QCOMPARE(configs.size(), 1);
        QCOMPARE(configs.first().title, storedTitle);
        QCOMPARE(widgetmode::name(configs.first().mode), storedMode);
        // A new configuration starts with no note ids and no folder.
        QCOMPARE(configs.first().noteIds, QStringList());
        QVERIFY(!configs.first().folderId);
        QVERIFY(!f.screen->isEmptyShown());
        QCOMPARE(f.screen->shownTitles(), QStringList{storedTitle});
        QCOMPARE(f.screen->findChild<QLabel *>(QStringLiteral("widgetConfigMode"))->text(), label);
    }

    void cancelChangesNothing()
    {
        WidgetsFixture f(kStored);
        QDialog *dialog = f.openDialog();
        dialog->findChild<QLineEdit *>(QStringLiteral("widgetTitleField"))->setText(QStringLiteral("Never"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        QCOMPARE(f.service.configs().size(), 1);
        // Comparing the raw stored text, not just the count, shows that cancelling did not rewrite
        // the preference.
        QCOMPARE(f.vault.db->prefs().getText(WidgetConfigService::kKey), std::optional<QString>(kStored));
    }

    void otherReferencesStayAsStored()
    {
        WidgetsFixture f(kStored);
        QCOMPARE(f.screen->shownTitles(), QStringList{"Desk glance"});
        QDialog *dialog = f.openDialog();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("create")), Qt::LeftButton);
        const QString stored = *f.vault.db->prefs().getText(WidgetConfigService::kKey);
        // chopped(1) drops the closing ']'. The stored text must therefore begin with the original
        // entry exactly as written, then a comma and the new entry. This shows that references the
        // screen never edits are kept verbatim.
        QVERIFY2(stored.startsWith(QString::fromUtf8(kStored).chopped(1) + u','), qPrintable(stored));
        QCOMPARE(f.screen->shownTitles(), (QStringList{"Desk glance", "Home widget"}));
    }

    void deleteRemovesEveryCopyAtOnce()
    {
        // Two entries share uuid u-1, so deleting by uuid has to remove both at once.
        WidgetsFixture f("[{\"uuid\":\"u-1\",\"title\":\"One\"},{\"uuid\":\"u-2\",\"title\":\"Two\"},"
                         "{\"uuid\":\"u-1\",\"title\":\"One again\"}]");
        QCOMPARE(f.screen->shownTitles(), (QStringList{"One", "Two", "One again"}));
        // findChild returns the first delete button, which belongs to an entry with uuid u-1.
        QTest::mouseClick(f.screen->findChild<QToolButton *>(QStringLiteral("deleteWidgetConfig")),
                          Qt::LeftButton);
        // QTRY_COMPARE polls, because the list may update after the click has returned.
        QTRY_COMPARE(f.screen->shownTitles(), QStringList{"Two"});
        QCOMPARE(f.service.configs().size(), 1);
        f.screen->deleteConfig(QStringLiteral("u-2"));
        QVERIFY(f.screen->isEmptyShown());
        // Deleting the last configuration stores an empty JSON array rather than removing the key.
        QCOMPARE(f.vault.db->prefs().getText(WidgetConfigService::kKey), std::optional<QString>("[]"));
    }

    void escapeReturnsToTheSettings()
    {
        WidgetsFixture f;
        PageStack stack;
        auto *below = new QWidget;
        stack.addWidget(below);
        // release() hands ownership of the screen to the stack, and the fixture's destructor then
        // skips it. The QPointer turns null once the screen is deleted.
        QPointer<WidgetConfigScreen> page = f.screen.release();
        stack.push(page);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(stack.currentWidget(), below);
        // The pop may delete the page later, so this waits until the QPointer clears.
        QTRY_VERIFY(page.isNull());
    }
};

QTEST_MAIN(TestWidgetConfigScreen)
#include "tst_widgetconfigscreen.moc"
