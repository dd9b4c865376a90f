#pragma once

#include <QString>

#include <optional>

namespace tallowick {

// How Enter continues a Markdown list in the note body. A line "  3) milk"
// continues with "  4) ", "- x" with "- ". A line that holds only a marker
// is an empty item: Enter there ends the list instead.
struct ListContinuation
{
    QString prefix;
    bool emptyItem = false;

    // The continuation of one line (without its line feed), or none.
    static std::optional<ListContinuation> of(const QString &line);

    // The body and caret after Enter, when the only edit from `before` to
    // `after` is one line feed typed at `caret` on a list line; none
    // otherwise (pastes, deletions, typing elsewhere, lines without a list).
    struct Result
    {
        QString text;
        int caret = 0;
        // Where the change starts and what it removes and inserts there, so
        // an editor can apply it as one undoable step.
        int position = 0;
        int removed = 0;
        QString inserted;
    };
    static std::optional<Result> afterEnter(const QString &before, const QString &after, int selectionStart,
                                            int selectionEnd);
};

} // namespace tallowick
