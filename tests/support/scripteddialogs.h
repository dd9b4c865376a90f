#pragma once

#include "shared/dialogrunner.h"

#include <QList>
#include <QStringList>
#include <QVariant>

// Answers the screens' questions from a script instead of showing dialogs,
// and keeps what was asked. A QVariant() answer dismisses the dialog.
struct ScriptedDialogs : tallowick::DialogRunner
{
    QList<QVariant> answers;
    QStringList titles;
    QStringList texts;
    QList<QStringList> options;
    // The fields each form was opened with.
    QList<QList<tallowick::DialogRunner::FormField>> forms;
    // The tone of each confirmation, in order.
    QList<Tone> tones;

    QVariant next() { return answers.isEmpty() ? QVariant() : answers.takeFirst(); }

    void confirm(QWidget *, const QString &title, const QString &text, const QString &, const QString &,
                 std::function<void(bool)> done, Tone tone = Tone::Plain) override
    {
        tones.append(tone);
        titles.append(title);
        texts.append(text);
        const QVariant a = next();
        done(a.isValid() && a.toBool());
    }
    void askText(QWidget *, const QString &title, const QString &, const QString &initial, const QString &,
                 std::function<void(std::optional<QString>)> done) override
    {
        titles.append(title);
        texts.append(initial);
        const QVariant a = next();
        done(a.isValid() ? std::optional<QString>(a.toString()) : std::nullopt);
    }
    void choose(QWidget *, const QString &title, const QStringList &opts,
                std::function<void(int)> done) override
    {
        titles.append(title);
        options.append(opts);
        const QVariant a = next();
        done(a.isValid() ? a.toInt() : -1);
    }
    // Answer a form with a QStringList of values.
    void askForm(QWidget *, const QString &title, const QList<FormField> &fields, const QString &,
                 std::function<void(std::optional<QStringList>)> done) override
    {
        titles.append(title);
        forms.append(fields);
        const QVariant a = next();
        done(a.isValid() ? std::optional<QStringList>(a.toStringList()) : std::nullopt);
    }
    void askNumber(QWidget *, const QString &title, const QString &, const QString &, const QString &initial,
                   const QString &, std::function<void(std::optional<QString>)> done) override
    {
        titles.append(title);
        texts.append(initial);
        const QVariant a = next();
        done(a.isValid() ? std::optional<QString>(a.toString()) : std::nullopt);
    }
    // Records the rows as "title | subtitle" with "(disabled)" after those
    // that may not be chosen.
    void chooseEntry(QWidget *, const QString &title, const QList<tallowick::DialogChoice> &entries,
                     std::function<void(int)> done) override
    {
        titles.append(title);
        QStringList rows;
        for (const auto &e : entries)
            rows.append(e.title + QStringLiteral(" | ") + e.subtitle +
                        (e.enabled ? QString() : QStringLiteral(" (disabled)")));
        options.append(rows);
        const QVariant a = next();
        done(a.isValid() ? a.toInt() : -1);
    }
};
