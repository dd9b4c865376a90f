#pragma once

#include "models/note.h"

#include <QFrame>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace tallowick {

class NoteRepository;

// The sticky editor card: a colour swatch, the unsaved mark, a close button,
// the title and the body on the note's own colour, always in a light look.
// Saves go through the repository onto the note as stored (another process
// may have changed it since), and change the shown note in place.
//
// Nothing typed is lost: besides finishing the title, cycling the colour and
// the close button, a save follows shortly after typing stops, and a card
// that is taken down while dirty saves before it goes.
class StickyNoteWindow : public QFrame
{
    Q_OBJECT

public:
    static inline const QStringList kPalette = {QStringLiteral("#FFF9C4"), QStringLiteral("#F8BBD9"),
                                                QStringLiteral("#BBDEFB"), QStringLiteral("#C8E6C9"),
                                                QStringLiteral("#E1BEE7"), QStringLiteral("#FFE0B2")};
    static constexpr int kCardWidth = 300;
    static constexpr int kCardHeight = 360;
    // Quiet time after the last keystroke before the card saves by itself.
    static constexpr int kTypingSaveMs = 400;

    StickyNoteWindow(NotePtr note, NoteRepository &notes, std::function<void()> onClose = {},
                     QWidget *parent = nullptr);
    ~StickyNoteWindow() override;

    // The next palette entry after `color` (the first for a colour outside it).
    static QString nextColor(const QString &color);

    void save();
    void saveIfDirty();
    void cycleColor();
    // Saves when dirty, then runs the close action.
    void closeCard();
    // Takes in the stored note's text when nothing here is unsaved.
    void refreshFromNote();

    bool isDirty() const { return m_dirty; }
    QString color() const { return m_color; }
    NotePtr note() const { return m_note; }
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *bodyField() const { return m_body; }

Q_SIGNALS:
    void saved();

private:
    void markDirty();
    void restyle();

    NotePtr m_note;
    NoteRepository &m_notes;
    std::function<void()> m_onClose;
    QString m_color;
    bool m_dirty = false;
    bool m_saving = false;
    bool m_filling = false;
    QTimer m_typingSave;

    QToolButton *m_swatch;
    QLabel *m_unsaved;
    QToolButton *m_close;
    QLineEdit *m_title;
    QPlainTextEdit *m_body;
};

} // namespace tallowick
