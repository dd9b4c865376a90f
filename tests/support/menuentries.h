#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QTest>

// A menu as the user reads it: its entries' texts in order, a separator as
// "—"; and choosing one entry by its text.
inline QStringList actionTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out.append(a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

inline void trigger(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no menu entry ") + text));
}
