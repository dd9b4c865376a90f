// Screenshot smoke of the settings page, scrolled from top to bottom, and of
// the pairing sheet, in both themes: each renders, fills its area and is not
// one flat colour. With TALLOWICK_SHOTS_DIR set the images are written there
// to be looked at.

#include "app/vaultsession.h"
#include "registry/serviceregistry.h"
#include "services/identityservice.h"
#include "settings/pairingsheet.h"
#include "settings/settingsscreen.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tallowick;

namespace {

// Distinct colours along a diagonal and a middle row: a blank or one-colour
// render has one or two.
int distinctColours(const QImage &image)
{
    QSet<QRgb> seen;
    for (int i = 0; i < 400; ++i) {
        seen.insert(image.pixel(image.width() * i / 400, image.height() * i / 400));
        seen.insert(image.pixel(image.width() * i / 400, image.height() / 2));
    }
    return int(seen.size());
}

// The widget over the theme's backdrop colour, as the window shows it.
QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(TallowickTheme::current().isDark() ? QColor(0x14, 0x12, 0x1C)
                                                  : TallowickTheme::current().scaffold);
    QPainter p(&image);
    widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void keep(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("TALLOWICK_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

} // namespace

class TestSettingsShots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TallowickFonts::loadAll(); }

    void shots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void shots()
    {
        QFETCH(bool, dark);
        (dark ? TallowickTheme::dark() : TallowickTheme::light()).apply(*qApp);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QTemporaryDir dir;
        auto session = VaultSession::open(dir.path());
        session->identity().trustPeerManual(QStringLiteral("dev_5a5a5a5a5a5a5a5a"),
                                            QStringLiteral("Kitchen Laptop"), QStringLiteral("7c2a9e"));
        {
            SettingsScreen screen(session->registry());
            screen.resize(1000, 640);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            auto *scroll = screen.findChild<QScrollArea *>(QStringLiteral("settingsScroll"));
            QScrollBar *bar = scroll->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            // The page is long: top, middle and bottom, as scrolling shows them.
            const int stops[] = {0, bar->maximum() / 2, bar->maximum()};
            for (int i = 0; i < 3; ++i) {
                bar->setValue(stops[i]);
                QCoreApplication::processEvents();
                const QImage image = render(&screen);
                QCOMPARE(image.size(), QSize(1000, 640));
                QVERIFY2(distinctColours(image) > 8, qPrintable(QStringLiteral("stop %1").arg(i)));
                keep(image, QStringLiteral("settings-%1-%2").arg(theme).arg(i));
            }

            DiscoveryAdvertisement ad;
            ad.deviceId = QStringLiteral("dev_0011223344556677");
            ad.deviceName = QStringLiteral("Phone");
            ad.vaultId = QStringLiteral("usr_8899aabbccddeeff");
            ad.displayName = QStringLiteral("Robin");
            ad.fingerprint = QStringLiteral("C0FFEE");
            ad.role = QStringLiteral("mobile");
            ad.host = QStringLiteral("10.1.2.3");
            ad.port = 8742;
            PairingSheet sheet(session->identity(), ad, &screen);
            sheet.generate();
            sheet.setCode(QStringLiteral("12345"));
            sheet.confirm();
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            const QImage image = render(&sheet);
            QVERIFY(image.width() >= 600);
            QVERIFY(distinctColours(image) > 8);
            keep(image, QStringLiteral("pairing-%1").arg(theme));
            sheet.cancel();
        }
        session.reset();
    }
};

QTEST_MAIN(TestSettingsShots)
#include "tst_settingsshots.moc"
