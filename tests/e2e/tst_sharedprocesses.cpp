// Two real program processes on one data directory (as the main window and a
// sticky window share one), both changing the same records at the same time
// through their programmer APIs. Every change either answered as done must be
// in the store afterwards, and the ids handed out must all differ.

#include "headlessnode.h"

#include <boost/json.hpp>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <sqlite3.h>

namespace {

struct Answer
{
    int status = 0;
    boost::json::object body;
};

boost::json::object parse(const QByteArray &bytes)
{
    boost::system::error_code ec;
    auto v = boost::json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), ec);
    return !ec && v.is_object() ? v.as_object() : boost::json::object{};
}

QString text(const boost::json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()))
                               : QString();
}

// Sends every request at once and waits for all the answers.
QList<Answer> callAll(QNetworkAccessManager &net, const QList<QPair<quint16, QString>> &calls)
{
    QList<QNetworkReply *> replies;
    for (const auto &[port, target] : calls)
        replies.append(
            net.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(target)))));
    QList<Answer> out;
    QElapsedTimer timer;
    timer.start();
    for (QNetworkReply *reply : replies) {
        while (!reply->isFinished() && timer.elapsed() < 30000)
            QTest::qWait(2);
        out.append(
            {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), parse(reply->readAll())});
        reply->deleteLater();
    }
    return out;
}

Answer call(QNetworkAccessManager &net, quint16 port, const QString &target)
{
    const auto answers = callAll(net, {{port, target}});
    return answers.isEmpty() ? Answer{} : answers.first();
}

QString arg(const QString &s)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(s));
}

} // namespace

class TestSharedVaultProcesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoProcessesLoseNoAcknowledgedChange()
    {
        QTemporaryDir dir;
        HeadlessNode a;
        HeadlessNode b;
        QVERIFY2(a.start(dir.path()), a.output.constData());
        QVERIFY2(b.start(dir.path()), b.output.constData());
        QVERIFY(a.apiPort != b.apiPort);
        QNetworkAccessManager net;

        const Answer bin = call(net, a.apiPort, QStringLiteral("/api/v1/cmd/moving.create_bin"));
        QCOMPARE(bin.status, 200);
        const QString binUuid = text(bin.body, "uuid");
        const Answer sprint = call(net, b.apiPort, QStringLiteral("/api/v1/cmd/sprints.create?name=Both"));
        QCOMPARE(sprint.status, 200);
        const QString sprintUuid = text(sprint.body, "uuid");

        constexpr int kRounds = 150;
        int items = 0;
        int sprintItems = 0;
        int notes = 0;
        for (int round = 0; round < kRounds; ++round) {
            QList<QPair<quint16, QString>> calls;
            for (const auto &[port, who] : {std::pair{a.apiPort, 'a'}, std::pair{b.apiPort, 'b'}}) {
                const QString label = QStringLiteral("%1%2").arg(who).arg(round);
                calls.append(
                    {port,
                     QStringLiteral("/api/v1/cmd/moving.add_item?uuid=%1&text=%2").arg(binUuid, arg(label))});
                calls.append({port, QStringLiteral("/api/v1/cmd/sprints.add_item?uuid=%1&note=%2&minutes=5")
                                        .arg(sprintUuid, arg(label))});
                calls.append({port, QStringLiteral("/api/v1/cmd/notes.create?title=%1").arg(arg(label))});
            }
            const QList<Answer> answers = callAll(net, calls);
            QCOMPARE(answers.size(), calls.size());
            // Only what was answered as done counts; a refused write may be
            // missing, an acknowledged one may not.
            for (qsizetype i = 0; i < answers.size(); ++i) {
                if (answers[i].status != 200)
                    continue;
                (i % 3 == 0 ? items : i % 3 == 1 ? sprintItems : notes) += 1;
            }
        }
        QVERIFY2(items > kRounds, "most writes must get through");

        // Each process answers with the other's changes too.
        for (const quint16 port : {a.apiPort, b.apiPort}) {
            const Answer list = call(net, port, QStringLiteral("/api/v1/cmd/moving.list"));
            const auto &roots = list.body.at("roots").as_array();
            QCOMPARE(roots.size(), size_t(1));
            QCOMPARE(roots[0].as_object().at("items").to_number<int>(), items);
            const Answer got = call(net, port, QStringLiteral("/api/v1/cmd/sprints.get?uuid=") + sprintUuid);
            QCOMPARE(got.body.at("itemCount").to_number<int>(), sprintItems);
        }
        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);

        // The store itself: every note once, every id handed out once.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QStringLiteral("%1/tallowick.sqlite3").arg(dir.path()).toUtf8().constData(),
                                 &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT json FROM vault_records WHERE collection = 'notes'", -1, &st, nullptr);
        QSet<qint64> ids;
        int stored = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto note = parse(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                               sqlite3_column_bytes(st, 0)));
            ids.insert(note.at("id").to_number<qint64>());
            ++stored;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        // A note whose write was refused stays in that process's memory and
        // goes out with its next write, so it may be stored as well.
        QVERIFY2(stored >= notes + 1 && stored <= 2 * kRounds + 1, qPrintable(QString::number(stored)));
        QCOMPARE(ids.size(), stored);
    }
};

QTEST_GUILESS_MAIN(TestSharedVaultProcesses)
#include "tst_sharedprocesses.moc"
