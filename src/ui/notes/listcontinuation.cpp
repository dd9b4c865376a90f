/*
 * Works out how Enter continues a Markdown list line. It also works out, from the body before and
 * after a keystroke, whether that keystroke was one Enter on such a line. afterEnter finds the
 * line the caret just left and asks of for its marker. It then either inserts the next marker
 * after the new line feed or, for an empty item, deletes the item together with that feed.
 */
#include "notes/listcontinuation.h"

#include <QRegularExpression>

namespace tallowick {

std::optional<ListContinuation> ListContinuation::of(const QString &line)
{
    // Leading spaces and tabs are kept as the indent and the marker is matched on what follows, so
    // nested items keep their depth.
    static const QRegularExpression indentPattern(QStringLiteral("^[ \\t]*"));
    // Both patterns need a space after the marker: "3.x" or "-x" is no list line.
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)([.)]) "));
    static const QRegularExpression bullet(QStringLiteral("^([-*]) "));
    const QString indent = indentPattern.match(line).captured(0);
    const QString rest = line.mid(indent.size());

    if (const auto m = numbered.match(rest); m.hasMatch()) {
        bool ok = false;
        const qulonglong n = m.captured(1).toULongLong(&ok);
        // Digits past what a number holds continue with the same digits and a
        // carried one, as text addition would.
        QString next;
        // On this path leading zeros are dropped, so "007. " continues with "8. ". The text path
        // below keeps them: a run of 25 nines becomes a one followed by 25 zeros.
        if (ok) {
            next = QString::number(n + 1);
        } else {
            next = m.captured(1);
            int i = int(next.size()) - 1;
            while (i >= 0 && next[i] == QLatin1Char('9'))
                next[i--] = QLatin1Char('0');
            if (i < 0)
                next.prepend(QLatin1Char('1'));
            else
                next[i] = QChar(next[i].unicode() + 1);
        }
        // emptyItem is true when only whitespace follows the marker, as in "2. " or "2.   ".
        return ListContinuation{indent + next + m.captured(2) + QLatin1Char(' '),
                                rest.mid(m.capturedLength(0)).trimmed().isEmpty()};
    }
    if (const auto m = bullet.match(rest); m.hasMatch()) {
        return ListContinuation{indent + m.captured(1) + QLatin1Char(' '),
                                rest.mid(m.capturedLength(0)).trimmed().isEmpty()};
    }
    return std::nullopt;
}

std::optional<ListContinuation::Result> ListContinuation::afterEnter(const QString &prev, const QString &text,
                                                                     int selectionStart, int selectionEnd)
{
    const int c = selectionStart;
    // Only a bare caret counts; a selection or a negative position means the edit was not a plain
    // keystroke.
    if (selectionStart < 0 || selectionEnd < 0 || selectionStart != selectionEnd)
        return std::nullopt;
    // Exactly one character longer, so pastes of more text and deletions drop out here.
    if (text.size() != prev.size() + 1)
        return std::nullopt;
    // The character just before the caret must be the typed line feed; c <= 0 leaves no room for
    // it.
    if (c <= 0 || c > text.size() || text.at(c - 1) != QLatin1Char('\n'))
        return std::nullopt;
    // The only edit was one line feed typed at the caret.
    if (QStringView(text).left(c - 1) != QStringView(prev).left(c - 1) ||
        QStringView(text).mid(c) != QStringView(prev).mid(c - 1))
        return std::nullopt;

    // The finished line runs from after the previous line feed, searched back from c - 2, up to c
    // - 1. For "- a\n" with c = 4 no earlier feed exists, so lineStart is 0 and the line is "- a".
    int lineStart = 0;
    if (c - 2 >= 0) {
        const qsizetype lastFeed = text.lastIndexOf(QLatin1Char('\n'), c - 2);
        lineStart = lastFeed < 0 ? 0 : int(lastFeed) + 1;
    }
    const auto k = of(text.mid(lineStart, c - 1 - lineStart));
    if (!k)
        return std::nullopt;
    Result r;
    if (k->emptyItem) {
        // The empty item and the new line feed both go.
        r.text = text.left(lineStart) + text.mid(c);
        r.caret = lineStart;
        r.position = lineStart;
        r.removed = c - lineStart;
    } else {
        // For "1. a\n" with c = 5 this gives "1. a\n2. " with caret 8, position 5 and inserted "2.
        // ".
        r.text = text.left(c) + k->prefix + text.mid(c);
        r.caret = c + int(k->prefix.size());
        r.position = c;
        r.inserted = k->prefix;
    }
    return r;
}

} // namespace tallowick
