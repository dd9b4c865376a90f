#pragma once

#include "knowledge/deepnotechrome.h"
#include "knowledge/facecontext.h"
#include "knowledge/knowledgetemplate.h"
#include "models/note.h"
#include "shared/stackpage.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tallowick {

class ChipButton;
class DeepNoteChromeDock;
class DialogRunner;
class KnowledgeDialogs;
class KnowledgePane;
class TextController;

// Everything the knowledge screen hands the node page. The page
// writes nothing itself: every change goes through these callbacks.
struct KnowledgeNodeInputs
{
    NotePtr note;
    TextController *title = nullptr;
    TextController *body = nullptr;
    std::function<void()> save;
    std::function<void(NoteKind)> addChild;
    std::function<void(const QString &)> faceAction;
    std::function<NotePtr(const QString &)> resolve;
    std::function<void(const NotePtr &)> select;
    std::function<void()> back;
    std::function<void()> toggleFocus;
    std::function<void()> addSibling;
    std::function<void(const NotePtr &, bool)> move;
    std::function<void(const KnowledgeTemplate &)> applyTemplate;
    std::function<void()> saveAsTemplate;
    std::function<void(const QString &)> toggleTag;
    // Short confirmations ("UUID copied"); a snack bar on the screen.
    std::function<void(const QString &)> message;
    bool showBack = false;
    bool focusMode = false;
    FaceContext context;
    QList<NotePtr> children;
    QList<NotePtr> siblings;
    QList<KnowledgeTemplate> templates;
    DialogRunner *dialogs = nullptr;
    KnowledgeDialogs *knowledgeDialogs = nullptr;
};

// The scroll map under the tags: children with their move menus, quick-add
// chips, the other siblings and, below a parent, "Add sibling".
class HierarchyStrip : public QWidget
{
    Q_OBJECT

public:
    HierarchyStrip(const NotePtr &note, const QList<NotePtr> &children, const QList<NotePtr> &siblings,
                   std::function<void(const NotePtr &)> select, std::function<void(NoteKind)> addChild,
                   std::function<void()> addSibling, std::function<void(const NotePtr &, bool)> move,
                   QWidget *parent = nullptr);

    static const QList<NoteKind> &quickAddKinds();
};

// The workspace page of one selected node: face header and menus, Save,
// the Fields/Links/Meta/Focus chips, title, tags, hierarchy strip, body and
// the dock. Fields, links and meta open in the dock or as nested pages on
// the workspace's own page stack.
class KnowledgeNodePage : public StackPage
{
    Q_OBJECT

public:
    explicit KnowledgeNodePage(KnowledgeNodeInputs inputs, QWidget *parent = nullptr);
    ~KnowledgeNodePage() override;

    // New inputs for the same page (a quiet reload, a layout change): the
    // parts that show the note are rebuilt; the typed text stays.
    void setInputs(KnowledgeNodeInputs inputs);
    // The hierarchy strip now shown (an old one may linger until deleted).
    QWidget *hierarchyStrip() const { return m_strip; }
    // Stops following the title and body controllers: a page about to be
    // replaced must not lay out the next node's text for nothing.
    void detachControllers();
    const KnowledgeNodeInputs &inputs() const { return m_in; }

    bool isReadOnly() const;
    bool isDirty() const { return m_dirty; }
    bool isDirtyNow() const;
    void syncDirty();
    void saveIfDirty();

    void openFields(bool nested);
    void openLinks(bool nested);
    void openMeta(bool nested);
    void pushNested(QWidget *page);
    void chooseFocus();
    void askTag();
    // Puts the caret in the title with its text selected.
    void focusTitle();

    DeepNoteChromeTab dockTab() const { return m_dockTab; }
    DeepNoteChromeDock *dock() const { return m_dock; }
    QLineEdit *titleField() const { return m_titleEdit; }
    QPlainTextEdit *bodyField() const { return m_bodyEdit; }
    QPushButton *saveButton() const { return m_save; }
    // Chip label texts, for tests and the screenshot tour.
    QString fieldsChipText() const;
    QString linksChipText() const;
    QStringList tagChipTexts() const;
    QString tagOverflowText() const;

    static QString tagLabel(const QString &tag);
    static QString fieldsChipLabel(const Note &note);
    static QString linksChipLabel(const Note &note);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void bindControllers();
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildChips();
    QWidget *buildTags();
    void replace(QPointer<QWidget> &slot, QWidget *fresh, int position);
    void toggleDock(DeepNoteChromeTab tab);
    KnowledgePane *makePane(DeepNoteChromeTab tab, bool nested);
    void onFieldsChanged();
    void popNested();

    KnowledgeNodeInputs m_in;
    QString m_signature;
    bool m_dirty = false;
    bool m_syncing = false;
    DeepNoteChromeTab m_dockTab = DeepNoteChromeTab::None;

    QVBoxLayout *m_layout;
    QWidget *m_backRow;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_chips;
    QPointer<QWidget> m_tags;
    QPointer<QWidget> m_strip;
    QWidget *m_stripHost;
    QLineEdit *m_titleEdit;
    QPlainTextEdit *m_bodyEdit;
    QPushButton *m_save = nullptr;
    DeepNoteChromeDock *m_dock;
    QList<QPointer<KnowledgePane>> m_nestedPages;
};

} // namespace tallowick
