#include "notes/timelabel.h"

namespace tallowick {

QString TimeLabel::text(const QDateTime &time, const QDateTime &now)
{
    const QDateTime t = time.toLocalTime();
    const QDateTime n = now.toLocalTime();
    // Whole days, truncated toward zero: a time in the future counts as 0.
    const qint64 wholeDays = t.msecsTo(n) / (24LL * 60 * 60 * 1000);
    // The day of the month is compared too, so 23:58 yesterday seen at 00:03
    // shows its date.
    if (wholeDays < 1 && n.date().day() == t.date().day()) {
        const int hour = t.time().hour();
        const int twelve = hour % 12 == 0 ? 12 : hour % 12;
        return QStringLiteral("%1:%2 %3")
            .arg(twelve)
            .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
            .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    }
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QString month = QString::fromLatin1(kMonths[t.date().month() - 1]);
    if (t.date().year() == n.date().year())
        return QStringLiteral("%1 %2").arg(month).arg(t.date().day());
    return QStringLiteral("%1 %2, %3")
        .arg(month)
        .arg(t.date().day())
        .arg(t.date().year(), 4, 10, QLatin1Char('0'));
}

} // namespace tallowick
