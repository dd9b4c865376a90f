#include "convergenceworld.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTest>

// Seeded schedules of three devices editing one vault apart and together.
// A failure names its seed; TALLOWICK_CONVERGENCE_SEED=<seed> replays that
// one schedule and prints every step. TALLOWICK_CONVERGENCE_SECONDS=<s>
// plays fresh seeds for that long instead of the fixed ones.
class TestConvergence : public QObject
{
    Q_OBJECT

    static constexpr int kOperations = 50;
    // Seeds 11, 12 and 14 once diverged (one conflict copy made against two
    // winners), 111 and 134 too (two devices changing the same version at the
    // same instant). A schedule costs about 0.7 s of one core under the
    // sanitizers, so the set takes two to three minutes; longer runs of fresh
    // seeds belong to scripts/fuzz.
    static constexpr int kFixedSeeds = 200;

    static QString report(quint64 seed, const QStringList &faults, const ConvergenceWorld &world,
                          bool withLog)
    {
        QString text =
            QStringLiteral("seed %1 does not converge (replay: TALLOWICK_CONVERGENCE_SEED=%1)\n").arg(seed) +
            faults.join(QLatin1Char('\n'));
        if (withLog)
            text += QStringLiteral("\nschedule:\n  ") + world.log().join(QStringLiteral("\n  "));
        return text;
    }

private Q_SLOTS:
    void schedules_data()
    {
        QTest::addColumn<quint64>("seed");
        const QByteArray replay = qgetenv("TALLOWICK_CONVERGENCE_SEED");
        if (!replay.isEmpty()) {
            QTest::newRow("replay") << replay.toULongLong();
            return;
        }
        for (quint64 seed = 1; seed <= kFixedSeeds; ++seed)
            QTest::addRow("seed %llu", seed) << seed;
    }

    void schedules()
    {
        QFETCH(quint64, seed);
        ConvergenceWorld world(seed, kOperations);
        const QStringList faults = world.run();
        const bool replaying = !qEnvironmentVariableIsEmpty("TALLOWICK_CONVERGENCE_SEED");
        if (replaying && faults.isEmpty())
            qInfo().noquote() << "schedule:\n " << world.log().join(QStringLiteral("\n  "));
        if (!faults.isEmpty())
            QFAIL(qPrintable(report(seed, faults, world, replaying)));
    }

    void freshSeeds()
    {
        const int seconds = qEnvironmentVariableIntValue("TALLOWICK_CONVERGENCE_SECONDS");
        if (seconds <= 0)
            QSKIP("fresh seeds only when TALLOWICK_CONVERGENCE_SECONDS is set");
        const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
        int played = 0;
        while (!deadline.hasExpired()) {
            const quint64 seed = QRandomGenerator::system()->generate64();
            ConvergenceWorld world(seed, kOperations);
            const QStringList faults = world.run();
            ++played;
            if (!faults.isEmpty())
                QFAIL(qPrintable(report(seed, faults, world, false)));
        }
        qInfo("%d schedules of %d operations in %d s (%.1f per second)", played, kOperations, seconds,
              double(played) / seconds);
    }
};

QTEST_GUILESS_MAIN(TestConvergence)
#include "tst_convergence.moc"
