#pragma once

#include "knowledge/deepnotechrome.h"
#include "models/note.h"

#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tallowick {

class KnowledgeDialogs;

// A chip: a rounded button that tells a tap from a long press (a right
// click counts as a long press too).
class ChipButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ChipButton(const QString &text, QWidget *parent = nullptr);
    static constexpr int kLongPressMs = 500;
    void setSelectedLook(bool selected);

Q_SIGNALS:
    void tapped();
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QTimer *m_timer;
    bool m_fired = false;
};

// The common frame of the three panes: a bar (with a back arrow when the
// pane is a nested page) over a scrolling body that refresh() refills.
class KnowledgePane : public QWidget
{
    Q_OBJECT

public:
    KnowledgePane(NotePtr note, bool nested, QWidget *parent);

    const NotePtr &note() const { return m_note; }
    void setNote(const NotePtr &note);
    bool isNested() const { return m_nested; }
    virtual void refresh() = 0;

protected:
    void setBarTitle(const QString &title);
    void addBarAction(QWidget *action);
    // A fresh, empty body to fill; the previous one goes on the next turn.
    QVBoxLayout *newBody();

    NotePtr m_note;

private:
    bool m_nested;
    QLabel *m_title;
    QWidget *m_bar;
    QScrollArea *m_scroll;
};

class KnowledgeFieldsPage : public KnowledgePane
{
    Q_OBJECT

public:
    KnowledgeFieldsPage(NotePtr note, std::function<void()> onChange, KnowledgeDialogs *dialogs, bool nested,
                        QWidget *parent = nullptr);
    void refresh() override;
    void addField();
    void editField(const QString &key);

private:
    std::function<void()> m_onChange;
    KnowledgeDialogs *m_dialogs;
};

class KnowledgeLinksPage : public KnowledgePane
{
    Q_OBJECT

public:
    KnowledgeLinksPage(NotePtr note, std::function<NotePtr(const QString &)> resolve,
                       std::function<void(const NotePtr &)> select, bool nested, QWidget *parent = nullptr);
    void refresh() override;

private:
    std::function<NotePtr(const QString &)> m_resolve;
    std::function<void(const NotePtr &)> m_select;
};

class KnowledgeMetaPage : public KnowledgePane
{
    Q_OBJECT

public:
    KnowledgeMetaPage(NotePtr note, std::function<void(const QString &)> message, bool nested,
                      QWidget *parent = nullptr);
    void refresh() override;
    // The fourteen rows as label → value, in order.
    static QList<std::pair<QString, QString>> rows(const Note &note);

private:
    std::function<void(const QString &)> m_message;
};

// The node page's dock under the body: nothing for `None`, otherwise the
// chosen pane on a raised dark panel whose height is the window height × the
// fraction, held to 120…320.
class DeepNoteChromeDock : public QWidget
{
    Q_OBJECT

public:
    explicit DeepNoteChromeDock(double fraction = kDeepNoteDockFraction, QWidget *parent = nullptr);

    DeepNoteChromeTab tab() const { return m_tab; }
    // Shows `pane` (taking it) for `tab`; None hides the dock.
    void show(DeepNoteChromeTab tab, KnowledgePane *pane);
    KnowledgePane *pane() const { return m_pane; }
    void updateHeight();
    int dockHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    DeepNoteChromeTab m_tab = DeepNoteChromeTab::None;
    KnowledgePane *m_pane = nullptr;
    QVBoxLayout *m_layout;
};

} // namespace tallowick
