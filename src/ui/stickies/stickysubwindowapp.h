#pragma once

#include "stickies/stickynotewindow.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QStackedLayout;

namespace tallowick {

class NoteRepository;

class TallowickDatabase;

// The root of a sticky window instance: one always-on-top window showing one
// note's card on a white page, or "Note not found". The instance has its own
// vault copy and registry; it saves into the shared store, where the main
// window picks the change up. Whenever the window closes (its own controls,
// the main window asking, the main window gone) unsaved edits are saved
// before the process ends.
class StickySubwindowApp : public QWidget
{
    Q_OBJECT

public:
    struct Arguments
    {
        QString uuid;
        double width = 320;
        double height = 280;

        // Malformed or empty text counts as "{}".
        static Arguments parse(const QString &text);
    };

    static constexpr int kMinWidth = 200;
    static constexpr int kMinHeight = 160;

    explicit StickySubwindowApp(const QString &uuid, QWidget *parent = nullptr);
    ~StickySubwindowApp() override;

    // Looks the note up and shows it. `database` is watched so text saved
    // elsewhere shows while this card has nothing unsaved.
    void attach(NoteRepository &notes, TallowickDatabase *database);

    QString uuid() const { return m_uuid; }
    StickyNoteWindow *card() const { return m_card; }
    bool isNoteFound() const { return m_card != nullptr; }

    // The whole life of the instance after the entry made the application:
    // window, vault (from `dataDir`), registry, control channel, event loop.
    static int bootstrapAndRun(const QString &argumentsText, const QString &dataDir);

Q_SIGNALS:
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_uuid;
    QStackedLayout *m_stack;
    QLabel *m_notFound;
    QPointer<StickyNoteWindow> m_card;
    bool m_painted = false;
};

} // namespace tallowick
