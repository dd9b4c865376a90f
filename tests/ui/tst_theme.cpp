// The look: note colours, theme choice, the backdrop's layers and the shared
// views that depend on where they are shown.

#include "app/tallowickapp.h"
#include "home/intstate.h"
#include "registry/serviceregistry.h"
#include "registry/shellproviders.h"
#include "shared/backdropframerenderer.h"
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
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cmath>

using namespace tallowick;

namespace {

// The main window at 1280 by 800, shown, with its backdrop in the dark
// theme (the default of a new vault).
struct DarkWindow
{
    // The registry and the app are built on this vault in declaration order, so the vault must
    // come first.
    VaultFixture vault;
    ServiceRegistry registry{*vault.db};
    TallowickApp app{registry};

    DarkWindow()
    {
        // At 1280 by 800 the backdrop is not compact, as the backdropStillBySize rows show, so it
        // takes the wide still.
        app.resize(1280, 800);
        app.show();
    }
    // Waits until the backdrop shows a frame or gives the video up.
    bool firstFrameOrFailure()
    {
        TallowickBackdrop *backdrop = app.backdrop();
        // Fifteen seconds allows for a slow decoder start. The result is false only if neither a
        // frame nor a failure arrived in time, and callers skip the test on failure.
        return QTest::qWaitFor([backdrop] { return backdrop->isVideoShowing() || backdrop->videoFailed(); },
                               15000);
    }
};

// WCAG 2 contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        // Each sRGB channel is linearised: values up to 0.04045 are divided by 12.92, and larger
        // ones follow the 2.4 power curve. White gives luminance 1 and black 0, so their ratio is
        // (1 + 0.05) / (0 + 0.05) = 21; equal colours give 1.
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance always goes on top, so the order of the arguments does not matter.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// `colour` laid at its alpha over an opaque `base`.
QColor over(const QColor &colour, const QColor &base)
{
    // Each channel is colour * a + base * (1 - a), and the result is opaque, as contrast() needs.
    // At alpha 0.78, white over black gives 0.78 grey.
    const double a = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * a + base.redF() * (1 - a)),
                            float(colour.greenF() * a + base.greenF() * (1 - a)),
                            float(colour.blueF() * a + base.blueF() * (1 - a)));
}

// A 4 x 2 frame whose left half is one colour and right half another, given
// as limited-range BT.709 Y'CbCr triples or as RGB for the packed layouts.
QVideoFrame twoColourFrame(QVideoFrameFormat::PixelFormat pixelFormat, const int left[3], const int right[3])
{
    // At 4 by 2, the 4:2:0 layouts have a single chroma row with two samples, one per half of the
    // frame.
    QVideoFrameFormat format(QSize(4, 2), pixelFormat);
    format.setColorSpace(QVideoFrameFormat::ColorSpace_BT709);
    format.setColorRange(QVideoFrameFormat::ColorRange_Video);
    QVideoFrame frame(format);
    // If the frame cannot be mapped for writing, an invalid frame is returned, so the caller's
    // isValid check fails.
    if (!frame.map(QVideoFrame::WriteOnly))
        return QVideoFrame();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Columns 0 and 1 take the left triple, and columns 2 and 3 take the right.
            const int *c = x < 2 ? left : right;
            if (pixelFormat == QVideoFrameFormat::Format_BGRA8888) {
                uchar *p = frame.bits(0) + y * frame.bytesPerLine(0) + x * 4;
                // The packed layout stores blue, green, red, alpha, so the RGB triple is written
                // reversed with full alpha.
                p[0] = uchar(c[2]), p[1] = uchar(c[1]), p[2] = uchar(c[0]), p[3] = 255;
            } else {
                // Planar and semi-planar layouts keep luma, the first value of the triple, at one
                // byte per pixel in plane 0.
                frame.bits(0)[y * frame.bytesPerLine(0) + x] = uchar(c[0]);
            }
        }
    }
    // One chroma sample per half: cx 0 covers columns 0 and 1, and cx 1 covers columns 2 and 3.
    // Packed BGRA matches no branch, since it has no chroma plane.
    for (int cx = 0; cx < 2; ++cx) {
        const int *c = cx == 0 ? left : right;
        if (pixelFormat == QVideoFrameFormat::Format_YUV420P) {
            // YUV420P keeps Cb and Cr in the separate planes 1 and 2.
            frame.bits(1)[cx] = uchar(c[1]);
            frame.bits(2)[cx] = uchar(c[2]);
        } else if (pixelFormat == QVideoFrameFormat::Format_NV12) {
            // NV12 interleaves Cb then Cr in plane 1, so sample cx sits at bytes 2cx and 2cx + 1.
            frame.bits(1)[cx * 2] = uchar(c[1]);
            frame.bits(1)[cx * 2 + 1] = uchar(c[2]);
        } else if (pixelFormat == QVideoFrameFormat::Format_NV21) {
            // NV21 interleaves in the opposite order, Cr before Cb.
            frame.bits(1)[cx * 2] = uchar(c[2]);
            frame.bits(1)[cx * 2 + 1] = uchar(c[1]);
        }
    }
    frame.unmap();
    return frame;
}

// Allows two levels per channel and ignores alpha, to absorb rounding in the Y'CbCr to RGB
// conversion.
bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) <= 2 && qAbs(qGreen(actual) - qGreen(expected)) <= 2 &&
           qAbs(qBlue(actual) - qBlue(expected)) <= 2;
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TallowickFonts::loadAll(); }

    void parseSticky_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // Unreadable text falls back to opaque (0xFF, 0xF9, 0xC4). One '#' is removed wherever it
        // stands: "12#3456" loses it and reads as 0x123456, while "#12#3456" keeps its second '#'
        // and falls back.
        QTest::newRow("six digits") << "#FFF9C4" << QColor(0xFF, 0xF9, 0xC4, 0xFF);
        QTest::newRow("lower case, no hash") << "a1b2c3" << QColor(0xA1, 0xB2, 0xC3, 0xFF);
        // Eight digits are read as alpha first, then red, green and blue.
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
        // The comparison goes through rgba(), so alpha counts as well as the colour.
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
        // Applying a theme makes it the current one and sets the application palette, here with
        // the window colour equal to paper.
        TallowickTheme::light().apply(*qApp);
        QCOMPARE(&TallowickTheme::current(), &TallowickTheme::light());
        QCOMPARE(qApp->palette().color(QPalette::Window), TallowickColors::paper());
        QCOMPARE(TallowickTheme::light().scaffold, TallowickColors::paper());
        TallowickTheme::dark().apply(*qApp);
        // The dark scaffold is fully transparent, while the light one equals paper.
        QCOMPARE(TallowickTheme::dark().scaffold.alpha(), 0);
        QCOMPARE(TallowickTheme::dark().primary, TallowickColors::violet());
        // The medium headline font differs per theme: the serif in dark, Inter in light.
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
        // Both the 1280 by 700 window and the portrait 400 by 900 one are compact and take the
        // mobile still. 1280 by 800 takes the wide still.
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
        // Options{false} keeps the video from loading, so only the still is under test.
        TallowickBackdrop backdrop(new QWidget, 0.18, TallowickBackdrop::Options{false});
        backdrop.resize(size);
        QCOMPARE(backdrop.isCompact(), compact);
        QCOMPARE(backdrop.stillSource(), still);
    }

    // The veil darkens whatever the still shows; the light theme paints only paper.
    // The loop is laid out at the still's width whatever size it is stored at.
    void loopLayoutSize_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSizeF>("laidOut");
        // 1280 by 720 is scaled by 1.5 to 1920 by 1080. 960 by 720 is scaled by 2 to reach the
        // 1920 width, giving 1920 by 1440. An empty size stays empty.
        QTest::newRow("two thirds") << QSize(1280, 720) << QSizeF(1920, 1080);
        QTest::newRow("full size") << QSize(1920, 1080) << QSizeF(1920, 1080);
        QTest::newRow("another shape") << QSize(960, 720) << QSizeF(1920, 1440);
        QTest::newRow("no frame") << QSize() << QSizeF();
    }
    void loopLayoutSize()
    {
        QFETCH(QSize, frame);
        QFETCH(QSizeF, laidOut);
        QCOMPARE(TallowickBackdrop::loopLayoutSize(frame), laidOut);
    }

    void backdropLayers()
    {
        TallowickTheme::dark().apply(*qApp);
        // Same theme and same size, veil 0.18 against 0.0, so any difference at the sampled pixel
        // comes from the veil.
        TallowickBackdrop veiled(nullptr, 0.18, TallowickBackdrop::Options{false});
        TallowickBackdrop open(nullptr, 0.0, TallowickBackdrop::Options{false});
        veiled.resize(1280, 800);
        open.resize(1280, 800);
        const QImage a = veiled.grab().toImage();
        const QImage b = open.grab().toImage();
        // The sample point sits 56% across and 66% down, which is (716, 528) at this size.
        const QPoint glow(int(1280 * 0.56), int(800 * 0.66));
        QVERIFY(qGray(b.pixel(glow)) > 20); // the still is drawn, not just black
        QVERIFY(qGray(a.pixel(glow)) < qGray(b.pixel(glow)));

        TallowickTheme::light().apply(*qApp);
        const QImage light = open.grab().toImage();
        // After the switch to light, the same backdrop paints plain paper and reports no still at
        // all.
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
            // Waiting twice the start delay gives a deferred video start time to happen, so the
            // missing player means something.
            QTest::qWait(2 * TallowickBackdrop::kVideoStartDelayMs);
            QVERIFY(!backdrop.hasVideoPlayer());
            QVERIFY(!backdrop.isVideoShowing());
            // Going dark asks for the loop; going light again lets it go.
            TallowickTheme::dark().apply(*qApp);
            // Going dark asks for the loop. Either a player appears or the attempt fails on this
            // machine, and both end the wait.
            QTRY_VERIFY(backdrop.hasVideoPlayer() || backdrop.videoFailed());
            TallowickTheme::light().apply(*qApp);
            // Returning to light drops the player at once, with no waiting.
            QVERIFY(!backdrop.hasVideoPlayer());
            QVERIFY(!backdrop.isVideoShowing());
        }
        TallowickTheme::dark().apply(*qApp);
    }

    // The loop decodes only while it can be seen: minimising, hiding or the
    // light theme stop it, and showing the window again resumes it.
    void backdropPausesWhenNotSeen_data()
    {
        QTest::addColumn<int>("how");
        // The index picks how the window is put out of sight, and the second switch below undoes
        // it the same way.
        QTest::newRow("minimised") << 0;
        QTest::newRow("hidden") << 1;
        QTest::newRow("light theme") << 2;
    }
    void backdropPausesWhenNotSeen()
    {
        QFETCH(int, how);
        DarkWindow w;
        TallowickApp &app = w.app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        TallowickBackdrop *backdrop = app.backdrop();
        QVERIFY(w.firstFrameOrFailure());
        if (backdrop->videoFailed())
            QSKIP("this machine cannot decode the backdrop loop");
        QVERIFY(backdrop->isVideoPlaying());
        switch (how) {
        case 0:
            app.showMinimized();
            break;
        case 1:
            app.hide();
            break;
        default:
            app.setThemeMode(ThemeMode::Light);
            // The light theme removes the player outright, checked at once, while minimising and
            // hiding are only expected to stop playback.
            QVERIFY(!backdrop->hasVideoPlayer());
            break;
        }
        QTRY_VERIFY(!backdrop->isVideoPlaying());
        switch (how) {
        case 0:
            app.showNormal();
            break;
        case 1:
            app.show();
            break;
        default:
            app.setThemeMode(ThemeMode::Dark);
            break;
        }
        // Once the window is visible again, the loop must both play and show a frame. Fifteen
        // seconds allows decoding to start over.
        QTRY_VERIFY_WITH_TIMEOUT(backdrop->isVideoPlaying(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(backdrop->isVideoShowing(), 15000);
    }

    // The loop plays slowed: its own clock advances well under the wall
    // clock's, and still advances (a rate given too early was once dropped,
    // so the loop ran, and cost, at full speed).
    void backdropPlaysSlowed()
    {
        DarkWindow w;
        TallowickApp &app = w.app;
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        TallowickBackdrop *backdrop = app.backdrop();
        QVERIFY(w.firstFrameOrFailure());
        if (backdrop->videoFailed())
            QSKIP("this machine cannot decode the backdrop loop");
        // Waiting for a non-zero position starts the measurement only once playback has begun, so
        // start-up time is not counted.
        QTRY_VERIFY_WITH_TIMEOUT(backdrop->videoPosition() > 0, 15000);
        const qint64 from = backdrop->videoPosition();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(2500);
        const qint64 advanced = backdrop->videoPosition() - from;
        const qint64 elapsed = wall.elapsed();
        // The loop lasts 24 s of its own time, so it does not wrap here.
        QVERIFY2(advanced > 0, qPrintable(QStringLiteral("the loop stood still for %1 ms").arg(elapsed)));
        // Over a 2500 ms wait, the loop must advance by more than zero and by less than 70% of the
        // wall time, under 1750 ms.
        QVERIFY2(advanced < elapsed * 0.7,
                 qPrintable(QStringLiteral("the loop advanced %1 ms in %2 ms").arg(advanced).arg(elapsed)));
    }

    // Decoded frames are read straight from their planes: each layout gives
    // the same pixels, scaled to the target and cut to what is visible.
    void backdropFramePixels_data()
    {
        QTest::addColumn<int>("pixelFormat");
        QTest::newRow("yuv420p") << int(QVideoFrameFormat::Format_YUV420P);
        QTest::newRow("nv12") << int(QVideoFrameFormat::Format_NV12);
        QTest::newRow("nv21") << int(QVideoFrameFormat::Format_NV21);
        QTest::newRow("bgra") << int(QVideoFrameFormat::Format_BGRA8888);
    }
    void backdropFramePixels()
    {
        QFETCH(int, pixelFormat);
        const auto format = QVideoFrameFormat::PixelFormat(pixelFormat);
        const bool packed = format == QVideoFrameFormat::Format_BGRA8888;
        // Black and pure red; in limited-range BT.709 red is (63, 102, 240).
        const int black[3] = {packed ? 0 : 16, packed ? 0 : 128, packed ? 0 : 128};
        const int red[3] = {packed ? 255 : 63, packed ? 0 : 102, packed ? 0 : 240};
        const QVideoFrame frame = twoColourFrame(format, black, red);
        // An invalid frame here means the mapping in twoColourFrame failed.
        QVERIFY(frame.isValid());

        // Halved: one pixel per half.
        QImage half = BackdropFrameRenderer::render(frame, QRectF(0, 0, 2, 1), QRect(0, 0, 2, 1));
        // The target and visible rects are both 2 by 1 at the origin, so each output pixel comes
        // from one half of the 4-wide source.
        QCOMPARE(half.size(), QSize(2, 1));
        QVERIFY2(near(half.pixel(0, 0), qRgb(0, 0, 0)), qPrintable(QString::number(half.pixel(0, 0), 16)));
        QVERIFY2(near(half.pixel(1, 0), qRgb(255, 0, 0)), qPrintable(QString::number(half.pixel(1, 0), 16)));

        // Doubled and cut: the target spans 8 x 4 from x = -2, the visible
        // area is 4 x 4 from 0, so the image holds source columns 1 to 2.
        QImage cut = BackdropFrameRenderer::render(frame, QRectF(-2, 0, 8, 4), QRect(0, 0, 4, 4));
        QCOMPARE(cut.size(), QSize(4, 4));
        QVERIFY(near(cut.pixel(0, 3), qRgb(0, 0, 0)));
        QVERIFY(near(cut.pixel(1, 0), qRgb(0, 0, 0)));
        QVERIFY(near(cut.pixel(2, 0), qRgb(255, 0, 0)));
        QVERIFY(near(cut.pixel(3, 3), qRgb(255, 0, 0)));

        // Nothing visible: no image.
        QVERIFY(BackdropFrameRenderer::render(frame, QRectF(10, 10, 4, 2), QRect(0, 0, 4, 4)).isNull());
    }

    // Every text colour of both themes against what it is drawn on meets
    // WCAG AA: 4.5:1 for small text, 3:1 for large.
    void textContrast_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        const TallowickTheme &d = TallowickTheme::dark();
        const TallowickTheme &l = TallowickTheme::light();
        // Backgrounds that are not theme fields are given here as fixed colours.
        const QColor night(0x1A, 0x18, 0x24), glassLow(0x16, 0x16, 0x1F), railDark(0x0A, 0x04, 0x14);
        const QColor field(0x22, 0x1F, 0x2E), black(0, 0, 0);
        const QColor paper(0xF7, 0xF4, 0xEF), white(0xFF, 0xFF, 0xFF);
        QTest::newRow("dark text on night") << d.text << night << 4.5;
        QTest::newRow("dark text on the rail") << d.text << railDark << 4.5;
        QTest::newRow("dark muted on night") << d.mutedText << night << 4.5;
        QTest::newRow("dark muted on glass") << d.mutedText << glassLow << 4.5;
        QTest::newRow("dark muted on a field") << d.mutedText << field << 4.5;
        QTest::newRow("dark violet text on night") << d.violetAccent << night << 4.5;
        QTest::newRow("dark violet text on glass") << d.violetAccent << glassLow << 4.5;
        QTest::newRow("dark gold text on glass") << d.goldAccent << glassLow << 4.5;
        QTest::newRow("dark gold text on black") << d.goldAccent << black << 4.5;
        QTest::newRow("dark pinned on night") << d.pinnedAccent << night << 4.5;
        QTest::newRow("dark section label on glass")
            << (TallowickTheme::dark().apply(*qApp), TallowickTheme::sectionLabelColor()) << glassLow << 4.5;
        QTest::newRow("dark button label") << d.onPrimary << d.buttonFill << 4.5;
        QTest::newRow("dark tooltip") << TallowickColors::cream() << d.tooltip << 4.5;
        QTest::newRow("dark destructive menu entry") << d.danger << d.menu << 4.5;
        QTest::newRow("dark destructive button") << white << d.dangerFill << 4.5;
        QTest::newRow("dark unselected tab")
            << over(TallowickColors::withOpacity(d.text, 0.78), railDark) << railDark << 4.5;
        QTest::newRow("light text on paper") << l.text << paper << 4.5;
        QTest::newRow("light muted on paper") << l.mutedText << paper << 4.5;
        QTest::newRow("light muted on white") << l.mutedText << white << 4.5;
        QTest::newRow("light violet text on paper") << l.violetAccent << paper << 4.5;
        QTest::newRow("light violet text on white") << l.violetAccent << white << 4.5;
        QTest::newRow("light gold text on paper") << l.goldAccent << paper << 4.5;
        QTest::newRow("light gold text on white") << l.goldAccent << white << 4.5;
        QTest::newRow("light pinned on white") << l.pinnedAccent << white << 4.5;
        QTest::newRow("light section label on white")
            << (TallowickTheme::light().apply(*qApp), TallowickTheme::sectionLabelColor()) << white << 4.5;
        QTest::newRow("light button label") << l.onPrimary << l.buttonFill << 4.5;
        QTest::newRow("light app bar") << l.onPrimary << l.primary << 4.5;
        QTest::newRow("light tooltip") << white << l.tooltip << 4.5;
        QTest::newRow("light destructive menu entry") << l.danger << l.menu << 4.5;
        QTest::newRow("light destructive button") << white << l.dangerFill << 4.5;
        QTest::newRow("light unselected tab")
            << over(TallowickColors::withOpacity(l.text, 0.80), paper) << paper << 4.5;
        // The light section-label row leaves light current, so dark is restored for the tests that
        // follow.
        TallowickTheme::dark().apply(*qApp);
    }
    void textContrast()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        // On failure the message gives both hex names and the ratio to two decimals.
        const double ratio = contrast(text, background);
        QVERIFY2(
            ratio >= minimum,
            qPrintable(
                QStringLiteral("%1 on %2: %3").arg(text.name(), background.name()).arg(ratio, 0, 'f', 2)));
    }

    // The accent colours keep their hue on paper, only deeper.
    void lightAccentsKeepTheirHue_data()
    {
        QTest::addColumn<QColor>("brand");
        QTest::addColumn<QColor>("light");
        QTest::newRow("violet") << QColor(0x9B, 0x8C, 0xDB) << TallowickTheme::light().violetAccent;
        QTest::newRow("gold") << QColor(0xE8, 0xD5, 0xA3) << TallowickTheme::light().goldAccent;
    }
    void lightAccentsKeepTheirHue()
    {
        QFETCH(QColor, brand);
        QFETCH(QColor, light);
        // The hue may differ by at most 3 degrees, and the light-theme accent must be darker than
        // the brand colour.
        QVERIFY(qAbs(brand.hslHue() - light.hslHue()) <= 3);
        QVERIFY(light.lightness() < brand.lightness());
    }

    // "system" follows the desktop when it switches between light and dark
    // while the window runs.
    void systemModeFollowsDesktop()
    {
        bool desktopDark = false;
        VaultFixture v;
        ServiceRegistry registry(*v.db);
        TallowickApp::Options options;
        options.backdrop.playVideo = false;
        options.themeMode = ThemeMode::System;
        // The lambda reads desktopDark by reference, so flipping the flag and then sending
        // ThemeChange is how the desktop switch is made here.
        options.systemPrefersDark = [&desktopDark] { return desktopDark; };
        TallowickApp app(registry, options);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // With the flag false at the start, System mode begins light, in the theme and in the
        // backdrop alike.
        QVERIFY(!TallowickTheme::current().isDark());
        QVERIFY(!app.backdrop()->isDark());
        desktopDark = true;
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(&app, &change);
        QVERIFY(TallowickTheme::current().isDark());
        QVERIFY(app.backdrop()->isDark());
        desktopDark = false;
        QCoreApplication::sendEvent(&app, &change);
        QVERIFY(!TallowickTheme::current().isDark());
        // A fixed mode ignores the desktop.
        app.setThemeMode(ThemeMode::Dark);
        desktopDark = false;
        QCoreApplication::sendEvent(&app, &change);
        QVERIFY(TallowickTheme::current().isDark());
    }

    // Vertical thumbs are always shown and 5 thick; horizontal ones 4 thick.
    void scrollBarThickness_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("thickness");
        QTest::newRow("vertical") << int(Qt::Vertical) << 5;
        QTest::newRow("horizontal") << int(Qt::Horizontal) << 4;
    }
    void scrollBarThickness()
    {
        QFETCH(int, orientation);
        QFETCH(int, thickness);
        TallowickTheme::dark().apply(*qApp);
        QScrollBar bar{Qt::Orientation(orientation)};
        bar.setRange(0, 100);
        bar.setPageStep(20);
        // The bar gets its hinted thickness and 300 along its length, so the slider rect is
        // computed at a real size.
        bar.resize(orientation == Qt::Vertical ? QSize(bar.sizeHint().width(), 300)
                                               : QSize(300, bar.sizeHint().height()));
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // The option is filled by hand from the bar's state, so the style computes the slider rect
        // from the bar's real range, value and steps.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.value();
        option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        option.subControls = QStyle::SC_All;
        const QRect handle =
            bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        // Thickness is the slider's extent across the bar: its width when vertical, its height
        // when horizontal.
        QCOMPARE(orientation == Qt::Vertical ? handle.width() : handle.height(), thickness);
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
        // Each row starts from light, so the dark expectation is a real change. A missing or
        // unknown setting must give dark.
        app.setThemeModeSetting(QStringLiteral("light"));
        app.setThemeModeSetting(setting);
        QCOMPARE(app.theme().isDark(), dark);
        QCOMPARE(TallowickTheme::current().isDark(), dark);
        QCOMPARE(app.backdrop()->isDark(), dark);
        // Dark is restored so later tests start from it.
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
        // Tab 3's screen pointer and the shell's panel generation are recorded, so rebuilding on
        // re-theming would change one of them.
        app.homeShell()->select(3);
        QWidget *screen = app.homeShell()->screen(3);
        const int generation = app.homeShell()->panelGeneration();
        app.setThemeMode(ThemeMode::Light);
        // The cross-fade starts synchronously on the mode change and must end within 2 s.
        QVERIFY(app.isCrossFading());
        QTRY_VERIFY_WITH_TIMEOUT(!app.isCrossFading(), 2000);
        QCOMPARE(app.homeShell()->screen(3), screen);
        QCOMPARE(app.homeShell()->panelGeneration(), generation);
        // The tab index in the registry must still read 3 after the fade.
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
        // The 150 ms duration keeps the later wait for the label's removal short.
        app.showSnackBar(QStringLiteral("Caught up · 3 notes"), 150);
        auto *bar = app.findChild<QLabel *>(QStringLiteral("snackBar"));
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        // The snack bar must lie wholly inside the window.
        QVERIFY(app.rect().contains(bar->geometry()));
        // After the duration the label must be gone from the widget tree, not just hidden.
        QTRY_VERIFY_WITH_TIMEOUT(app.findChild<QLabel *>(QStringLiteral("snackBar")) == nullptr, 2000);
    }

    // A screen's title reads as ink on paper and gold on the night sky,
    // whichever theme the window started in and however often a view above
    // it is styled again.
    void appBarTitleColour_data()
    {
        QTest::addColumn<bool>("startDark");
        QTest::addColumn<bool>("endDark");
        QTest::newRow("dark to light") << true << false;
        QTest::newRow("light to dark") << false << true;
        QTest::newRow("light throughout") << false << false;
    }
    void appBarTitleColour()
    {
        QFETCH(bool, startDark);
        QFETCH(bool, endDark);
        (startDark ? TallowickTheme::dark() : TallowickTheme::light()).apply(*qApp);
        // The starting theme is already applied here, so the bar is built and first painted under
        // it.
        QWidget host;
        auto *bar = new TallowickAppBar(QStringLiteral("Notes"), {}, false, &host);
        host.resize(400, 56);
        bar->resize(400, 56);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        (endDark ? TallowickTheme::dark() : TallowickTheme::light()).apply(*qApp);
        // processEvents lets the theme change reach the bar before the restyle below.
        QCoreApplication::processEvents();
        // A screen above the bar styles itself: its subtree is polished again.
        host.setStyleSheet(QStringLiteral("QPushButton { padding: 1px; }"));
        QCoreApplication::processEvents();
        const QColor background = TallowickTheme::current().appBar;
        const QColor expected = endDark ? TallowickColors::gold() : TallowickColors::ink();
        // The painted pixel furthest from the bar's background is the text's.
        const QImage image = bar->grab().toImage();
        QColor text = background;
        // furthest starts at -1, so the first pixel is always taken. The distance is the sum of
        // absolute channel differences, from 0 to 765.
        int furthest = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int d = std::abs(c.red() - background.red()) +
                              std::abs(c.green() - background.green()) +
                              std::abs(c.blue() - background.blue());
                if (d > furthest) {
                    furthest = d;
                    text = c;
                }
            }
        // Each channel may be off by less than 40, to allow for antialiased glyph edges.
        QVERIFY2(std::abs(text.red() - expected.red()) < 40 &&
                     std::abs(text.green() - expected.green()) < 40 &&
                     std::abs(text.blue() - expected.blue()) < 40,
                 qPrintable(QStringLiteral("title drawn in ") + text.name() + QStringLiteral(", expected ") +
                            expected.name()));
        // Dark is restored whatever theme the row ended in.
        TallowickTheme::dark().apply(*qApp);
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
        // The bar asks for the logo, but it sits on a pushed page, where the logo must not show.
        auto *bar = new TallowickAppBar(QStringLiteral("Editor"), {}, true, page);
        app.pushPage(page);
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->isLogoShown());

        // Outside any pushed page, a bar that asks for the logo shows it and one that does not
        // never does. The bar is 56 high.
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
        // With the second argument true, the logo shows the app icon, and its height equals the
        // size given.
        TallowickLogo appIcon(26, true);
        QCOMPARE(appIcon.shownImage(), QStringLiteral(":/assets/images/app_icon.png"));
        QCOMPARE(appIcon.height(), 26);
        TallowickLogo full(120, false);
        QCOMPARE(full.shownImage(), QStringLiteral(":/assets/images/tallowick_logo.jpg"));
        TallowickIconBadge pixel(0xE666, QStringLiteral(":/assets/icons/pixel/quill_64.png"),
                                 TallowickColors::violet(), 6, false);
        QVERIFY(pixel.hasImage());
        // A badge whose image resource does not exist reports no image.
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
        // After install, the viewports of the list and the scroll area have a QScroller, while the
        // plain text editor's viewport has none.
        QVERIFY(QScroller::hasScroller(list->viewport()));
        QVERIFY(QScroller::hasScroller(area->viewport()));
        QVERIFY(!QScroller::hasScroller(editor->viewport()));
        // Horizontal thumbs rest hidden and show while the bar moves.
        QScrollBar *bar = list->horizontalScrollBar();
        // A horizontal bar starts idle. A value change marks it active, and within 3 s it must
        // return to idle.
        QCOMPARE(bar->property("tallowickIdle").toBool(), true);
        bar->setRange(0, 100);
        bar->setValue(40);
        QCOMPARE(bar->property("tallowickIdle").toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(bar->property("tallowickIdle").toBool(), true, 3000);
    }

    void emptyStateAction()
    {
        // Counts calls so the test can check that one click on the action button runs the callback
        // exactly once.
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
        // Even at 800 wide, the title must be no wider than kMaxWidth.
        QVERIFY(title->width() <= FlowEmptyState::kMaxWidth);
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
