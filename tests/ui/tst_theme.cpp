// The look: note colours, theme choice, the backdrop's layers and the shared
// views that depend on where they are shown.

#include "app/tallowickapp.h"
#include "home/intstate.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "shared/flowemptystate.h"
#include "shared/tallowickappbar.h"
#include "shared/tallowickbackdrop.h"
#include "shared/tallowickiconbadge.h"
#include "shared/tallowicklogo.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowickscrollbehavior.h"
#include "theme/tallowicktheme.h"
#include "vaultfixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace tallowick;

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TallowickFonts::loadAll(); }

    void parseSticky_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("six digits") << "#FFF9C4" << QColor(0xFF, 0xF9, 0xC4, 0xFF);
        QTest::newRow("lower case, no hash") << "a1b2c3" << QColor(0xA1, 0xB2, 0xC3, 0xFF);
        QTest::newRow("eight digits keep alpha") << "#80112233" << QColor(0x11, 0x22, 0x33, 0x80);
        QTest::newRow("only the first hash goes") << "#12#3456" << QColor(0xFF, 0xF9, 0xC4);
        QTest::newRow("hash inside") << "12#3456" << QColor(0x12, 0x34, 0x56, 0xFF);
        QTest::newRow("not hexadecimal") << "#blue" << QColor(0xFF, 0xF9, 0xC4);
        QTest::newRow("empty is transparent blue") << "" << QColor(0, 0, 0xFF, 0);
        QTest::newRow("hash alone") << "#" << QColor(0, 0, 0xFF, 0);
        QTest::newRow("short") << "#abc" << QColor(0x0F, 0xFA, 0xBC, 0x00);
    }
    void parseSticky()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const QColor got = TallowickColors::parseSticky(text);
        QCOMPARE(got.rgba(), colour.rgba());
    }

    void fontsAvailable()
    {
        const QStringList families = TallowickFonts::loadAll();
        // The serif ships inside the program, so it is always there.
        QVERIFY2(families.contains(QStringLiteral("Cormorant Garamond")), qPrintable(families.join(", ")));
        QVERIFY(QFontInfo(TallowickTheme::wordmark()).family() == QStringLiteral("Cormorant Garamond"));
    }

    void themesDiffer()
    {
        TallowickTheme::light().apply(*qApp);
        QCOMPARE(&TallowickTheme::current(), &TallowickTheme::light());
        QCOMPARE(qApp->palette().color(QPalette::Window), TallowickColors::paper());
        QCOMPARE(TallowickTheme::light().scaffold, TallowickColors::paper());
        TallowickTheme::dark().apply(*qApp);
        QCOMPARE(TallowickTheme::dark().scaffold.alpha(), 0);
        QCOMPARE(TallowickTheme::dark().primary, TallowickColors::violet());
        QCOMPARE(TallowickTheme::dark().font(TallowickTheme::TextStyle::HeadlineMedium).family(),
                 QStringLiteral("Cormorant Garamond"));
        QCOMPARE(TallowickTheme::light().font(TallowickTheme::TextStyle::HeadlineMedium).family(),
                 QStringLiteral("Inter"));
    }

    void backdropStillBySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("still");
        QTest::newRow("1280x700") << QSize(1280, 700) << true
                                  << "assets/images/tallowick_mobile_backdrop.jpg";
        QTest::newRow("1280x800") << QSize(1280, 800) << false << "assets/images/tallowick_backdrop.jpg";
        QTest::newRow("portrait phone")
            << QSize(400, 900) << true << "assets/images/tallowick_mobile_backdrop.jpg";
    }
    void backdropStillBySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(QString, still);
        TallowickTheme::dark().apply(*qApp);
        TallowickBackdrop backdrop(new QWidget, 0.18, TallowickBackdrop::Options{false});
        backdrop.resize(size);
        QCOMPARE(backdrop.isCompact(), compact);
        QCOMPARE(backdrop.stillSource(), still);
    }

    // The veil darkens whatever the still shows; the light theme paints only paper.
    void backdropLayers()
    {
        TallowickTheme::dark().apply(*qApp);
        TallowickBackdrop veiled(nullptr, 0.18, TallowickBackdrop::Options{false});
        TallowickBackdrop open(nullptr, 0.0, TallowickBackdrop::Options{false});
        veiled.resize(1280, 800);
        open.resize(1280, 800);
        const QImage a = veiled.grab().toImage();
        const QImage b = open.grab().toImage();
        const QPoint glow(int(1280 * 0.56), int(800 * 0.66));
        QVERIFY(qGray(b.pixel(glow)) > 20); // the still is drawn, not just black
        QVERIFY(qGray(a.pixel(glow)) < qGray(b.pixel(glow)));

        TallowickTheme::light().apply(*qApp);
        const QImage light = open.grab().toImage();
        QCOMPARE(QColor(light.pixel(glow)), TallowickColors::paper());
        QCOMPARE(open.stillSource(), QString());
        TallowickTheme::dark().apply(*qApp);
    }

    void lightThemeLoadsNoVideo()
    {
        TallowickTheme::light().apply(*qApp);
        {
            TallowickBackdrop backdrop(nullptr, 0.18);
            backdrop.resize(1280, 800);
            backdrop.show();
            QTest::qWait(2 * TallowickBackdrop::kVideoStartDelayMs);
            QVERIFY(!backdrop.hasVideoPlayer());
            QVERIFY(!backdrop.isVideoShowing());
            // Going dark asks for the loop; going light again lets it go.
            TallowickTheme::dark().apply(*qApp);
            QTRY_VERIFY(backdrop.hasVideoPlayer() || backdrop.videoFailed());
            TallowickTheme::light().apply(*qApp);
            QVERIFY(!backdrop.hasVideoPlayer());
            QVERIFY(!backdrop.isVideoShowing());
        }
        TallowickTheme::dark().apply(*qApp);
    }

    void themeModeSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
        QTest::newRow("missing") << QString() << true;
        QTest::newRow("unknown") << "midnight" << true;
    }
    void themeModeSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, dark);
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        TallowickApp app(registry, options);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.setThemeModeSetting(QStringLiteral("light"));
        app.setThemeModeSetting(setting);
        QCOMPARE(app.theme().isDark(), dark);
        QCOMPARE(TallowickTheme::current().isDark(), dark);
        QCOMPARE(app.backdrop()->isDark(), dark);
        app.setThemeModeSetting(QStringLiteral("dark"));
    }

    // Re-theming keeps the running window: same shell, same tab, same screens.
    void themeChangeCrossFadesWithoutRebuild()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        TallowickApp app(registry, options);
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.homeShell()->select(3);
        QWidget *screen = app.homeShell()->screen(3);
        const int generation = app.homeShell()->panelGeneration();
        app.setThemeMode(ThemeMode::Light);
        QVERIFY(app.isCrossFading());
        QTRY_VERIFY_WITH_TIMEOUT(!app.isCrossFading(), 2000);
        QCOMPARE(app.homeShell()->screen(3), screen);
        QCOMPARE(app.homeShell()->panelGeneration(), generation);
        QCOMPARE(registry.read(shellTabIndexProvider).value(), 3);
        app.setThemeMode(ThemeMode::Dark);
    }

    void snackBar()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        TallowickApp app(registry, options);
        app.show();
        app.showSnackBar(QStringLiteral("Caught up · 3 notes"), 150);
        auto *bar = app.findChild<QLabel *>(QStringLiteral("snackBar"));
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QVERIFY(app.rect().contains(bar->geometry()));
        QTRY_VERIFY_WITH_TIMEOUT(app.findChild<QLabel *>(QStringLiteral("snackBar")) == nullptr, 2000);
    }

    void appBarLogoOnlyOnFirstPage()
    {
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        TallowickApp app(registry, options);
        app.show();
        auto *page = new QWidget;
        auto *bar = new TallowickAppBar(QStringLiteral("Editor"), {}, true, page);
        app.pushPage(page);
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->isLogoShown());

        TallowickAppBar standalone(QStringLiteral("Notes"), {}, true);
        standalone.show();
        QVERIFY(standalone.isLogoShown());
        TallowickAppBar plain(QStringLiteral("Notes"), {}, false);
        plain.show();
        QVERIFY(!plain.isLogoShown());
        QCOMPARE(standalone.sizeHint().height(), 56);
    }

    void logoAndBadgeImages()
    {
        TallowickLogo appIcon(26, true);
        QCOMPARE(appIcon.shownImage(), QStringLiteral(":/assets/images/app_icon.png"));
        QCOMPARE(appIcon.height(), 26);
        TallowickLogo full(120, false);
        QCOMPARE(full.shownImage(), QStringLiteral(":/assets/images/tallowick_logo.jpg"));
        TallowickIconBadge pixel(0xE666, QStringLiteral(":/assets/icons/pixel/quill_64.png"),
                                 TallowickColors::violet(), 6, false);
        QVERIFY(pixel.hasImage());
        TallowickIconBadge missing(0xE666, QStringLiteral(":/assets/icons/pixel/none.png"),
                                   TallowickColors::violet(), 6, true);
        QVERIFY(!missing.hasImage());
    }

    // Lists and scroll areas scroll by mouse drag; text editors keep drag-to-select.
    void scrollBehavior()
    {
        TallowickScrollBehavior::install(*qApp);
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *list = new QListWidget(&host);
        for (int i = 0; i < 200; ++i)
            list->addItem(QStringLiteral("row %1").arg(i));
        auto *editor = new QPlainTextEdit(&host);
        auto *area = new QScrollArea(&host);
        layout->addWidget(list);
        layout->addWidget(editor);
        layout->addWidget(area);
        host.resize(400, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(QScroller::hasScroller(list->viewport()));
        QVERIFY(QScroller::hasScroller(area->viewport()));
        QVERIFY(!QScroller::hasScroller(editor->viewport()));
        // Horizontal thumbs rest hidden and show while the bar moves.
        QScrollBar *bar = list->horizontalScrollBar();
        QCOMPARE(bar->property("tallowickIdle").toBool(), true);
        bar->setRange(0, 100);
        bar->setValue(40);
        QCOMPARE(bar->property("tallowickIdle").toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("tallowickIdle").toBool(), true, 3000);
    }

    void emptyStateAction()
    {
        int calls = 0;
        FlowEmptyState state(
            QStringLiteral("No notes yet"), QStringLiteral("Write one."), QStringLiteral("Tip"),
            QStringLiteral("New note"), [&calls] { ++calls; }, true);
        state.resize(800, 600);
        state.show();
        auto *button = state.findChild<QPushButton *>(QStringLiteral("emptyStateAction"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(calls, 1);
        QVERIFY(state.findChild<TallowickLogo *>(QStringLiteral("emptyStateLogo")));
        // The column never grows past 420 wide.
        auto *title = state.findChild<QLabel *>(QStringLiteral("emptyStateTitle"));
        QVERIFY(title->width() <= FlowEmptyState::kMaxWidth);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
