#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tallowick {

class DialogRunner;
class FlowLayout;
class NoteRepository;
class ServiceRegistry;
class StickyController;
class StickyNoteWindow;

// The Sticky Board tab: every open sticky as an editable tile, in opening
// order; "Close All" while any is open; "Open Sticky" to pick a note. It
// follows the sticky controller: tiles of notes still open are kept as they
// are (with their unsaved text), closed ones leave (saving first), new ones
// join. After its first frame it opens the pinned notes.
class StickyManagerScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTileWidth = 300;
    static constexpr int kTileHeight = 340;
    static constexpr int kTileSpacing = 16;

    explicit StickyManagerScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~StickyManagerScreen() override;

    void setDialogRunner(DialogRunner *runner);
    void pickAndOpen();
    void rebuild();

    QList<StickyNoteWindow *> tiles() const;
    QPushButton *closeAllButton() const { return m_closeAll; }
    bool isEmptyShown() const;

Q_SIGNALS:
    void snackBarRequested(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    StickyController &m_stickies;
    NoteRepository &m_notes;
    DialogRunner *m_dialogs;

    QPushButton *m_closeAll;
    QStackedWidget *m_body;
    QWidget *m_grid;
    FlowLayout *m_flow;
    QPushButton *m_open;
    QHash<QString, QPointer<StickyNoteWindow>> m_tiles;
};

} // namespace tallowick
