/*
 * Tests isotime formatting and parsing, the json writing helpers and ClockOverride. In the rows
 * shown, format writes UTC ending in Z with three fraction digits, or six when there are
 * microseconds, and parse turns the fraction back into the same timestamp. parse accepts extended
 * and basic forms, offsets, a space separator, a comma fraction and a signed six-digit year,
 * converting each to UTC. It rejects text outside years 0000 to 9999, including when an offset
 * carries the instant past either end.
 */
#include "util/clockoverride.h"
#include "util/isotime.h"
#include "util/json.h"

#include <QDateTime>
#include <QTest>

#include <thread>

using namespace tallowick;
using namespace std::chrono;

class TestIsoTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void format_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        // Whole milliseconds give three fraction digits.
        QTest::newRow("millis only") << qint64(1700000000123000) << "2023-11-14T22:13:20.123Z";
        QTest::newRow("with micros") << qint64(1700000000123456) << "2023-11-14T22:13:20.123456Z";
        QTest::newRow("whole second") << qint64(0) << "1970-01-01T00:00:00.000Z";
        // One microsecond before zero floors into the previous second.
        QTest::newRow("before epoch") << qint64(-1) << "1969-12-31T23:59:59.999999Z";
    }
    void format()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        const Timestamp t{microseconds{micros}};
        QCOMPARE(QString::fromStdString(isotime::format(t)), text);
        // Parsing the formatted text gives back the same timestamp.
        QCOMPARE(isotime::parse(text.toStdString()), std::optional<Timestamp>(t));
    }

    void parseZoned_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("offset") << "2024-03-01T10:00:00+02:00"
                                << "2024-03-01T08:00:00.000Z";
        // A negative offset is added back: 10:00 at -01:30 is 11:30 UTC.
        QTest::newRow("basic offset") << "20240301T100000-0130"
                                      << "2024-03-01T11:30:00.000Z";
        QTest::newRow("lower z, space") << "2024-03-01 10:00z"
                                        << "2024-03-01T10:00:00.000Z";
        QTest::newRow("comma fraction") << "2024-03-01T10:00:00,5Z"
                                        << "2024-03-01T10:00:00.500Z";
        // A seventh fraction digit rounds: .1234567 becomes .123457.
        QTest::newRow("seven digits round") << "2024-03-01T10:00:00.1234567Z"
                                            << "2024-03-01T10:00:00.123457Z";
        QTest::newRow("last instant") << "9999-12-31T23:59:59.999999Z"
                                      << "9999-12-31T23:59:59.999999Z";
        QTest::newRow("first instant") << "0000-01-01T00:00:00Z"
                                       << "0000-01-01T00:00:00.000Z";
        QTest::newRow("six-digit year") << "+002024-03-01T10:00:00Z"
                                        << "2024-03-01T10:00:00.000Z";
    }
    void parseZoned()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto t = isotime::parse(text.toStdString());
        QVERIFY(t.has_value());
        QCOMPARE(QString::fromStdString(isotime::format(*t)), utc);
    }

    // Text with no zone is read as local time, matching QDateTime's local reading of the same date
    // and time.
    void parseLocal()
    {
        const auto t = isotime::parse("2024-07-04T12:30:00");
        QVERIFY(t.has_value());
        const QDateTime local(QDate(2024, 7, 4), QTime(12, 30), Qt::LocalTime);
        QCOMPARE(isotime::toMillis(*t), local.toMSecsSinceEpoch());
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "yesterday";
        QTest::newRow("month 13") << "2024-13-01";
        QTest::newRow("Feb 30") << "2024-02-30";
        QTest::newRow("trailing") << "2024-02-01T10:00:00Zjunk";
        QTest::newRow("short year") << "24-02-01";
        // Years the writer cannot print would wrap inside the calendar and
        // turn a far future into a far past.
        QTest::newRow("five-digit year") << "99999-01-01T00:00:00Z";
        QTest::newRow("six-digit year") << "+010000-01-01T00:00:00Z";
        QTest::newRow("negative year") << "-0001-12-31T00:00:00Z";
        // 23:00 at -05:00 is 04:00 UTC on the next day, in year 10000.
        QTest::newRow("zone carries past 9999") << "9999-12-31T23:00:00-05:00";
        // 01:00 at +02:00 is 23:00 UTC on the day before, in the year before 0000.
        QTest::newRow("zone carries before 0000") << "0000-01-01T01:00:00+02:00";
    }
    void rejects()
    {
        QFETCH(QString, text);
        QVERIFY(!isotime::parse(text.toStdString()).has_value());
    }

    void jsonWriter()
    {
        const char *input =
            "{\"b\":80.0,\"a\":[1,2.5,1e300,-0.1],\"s\":\"q\\\"\\n\\u0001\xc3\xa9\",\"e\":{},\"l\":[]}";
        const char *expected =
            "{\"b\":80.0,\"a\":[1,2.5,1e+300,-0.1],\"s\":\"q\\\"\\n\\u0001\xc3\xa9\",\"e\":{},\"l\":[]}";
        QCOMPARE(json::compact(boost::json::parse(input)), std::string(expected));
        // indented uses two spaces per level and a space after each colon, and writes an empty
        // object as {}.
        QCOMPARE(
            QString::fromStdString(json::indented(boost::json::parse("{\"a\":[1,{\"b\":true}],\"c\":{}}"))),
            QStringLiteral("{\n  \"a\": [\n    1,\n    {\n      \"b\": true\n    }\n  ],\n  \"c\": {}\n}"));
        // Shortest round-trip form.
        QCOMPARE(QString::fromStdString(json::formatDouble(0.1 + 0.2)),
                 QStringLiteral("0.30000000000000004"));
        // textForm gives the JSON text of a scalar value.
        QCOMPARE(json::textForm(boost::json::value(12)), QStringLiteral("12"));
        QCOMPARE(json::textForm(boost::json::value(nullptr)), QStringLiteral("null"));
    }

    // An override governs the thread that made it; another thread (the
    // reader of a large backup) keeps the system clock and never calls it.
    void overrideGovernsItsOwnThread()
    {
        const Timestamp fixed{microseconds{978307200000000}};
        int calls = 0;
        ClockOverride clock([fixed, &calls] {
            ++calls;
            return fixed;
        });
        // The first now() on this thread goes through the override and counts one call.
        QCOMPARE(isotime::format(isotime::now()), std::string("2001-01-01T00:00:00.000Z"));
        Timestamp elsewhere{};
        // A second thread reads the system clock, so the override's lambda is not called there.
        std::thread([&elsewhere] { elsewhere = isotime::now(); }).join();
        QCOMPARE(calls, 1);
        // The other thread's time is far past the fixed time, showing it came from the real clock.
        QVERIFY(elsewhere > fixed + years{20});
        // The override is still in effect on this thread after the other thread finished.
        QCOMPARE(isotime::now(), fixed);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestIsoTime)
#include "tst_isotime.moc"
