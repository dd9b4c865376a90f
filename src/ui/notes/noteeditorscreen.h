#pragma once

#include "models/folder.h"
#include "models/note.h"
#include "models/tag.h"
#include "shared/stackpage.h"

#include <QList>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace tallowick {

class DialogRunner;
class FlowLayout;
class FolderRepository;
class NoteRepository;
class TallowickDatabase;

// Edits one note's title, body, pin, folder and tags, and saves by itself:
// 1.5 s after the last change, on Save (Ctrl+S) and when the page closes
// (back, Esc). The draft lives in the widgets until a save puts all of it on
// the stored record in one write, so a change another process made to the
// note meanwhile is never written back from a stale copy.
class NoteEditorScreen : public StackPage
{
    Q_OBJECT

public:
    NoteEditorScreen(NoteRepository &notes, FolderRepository &folders, TallowickDatabase &database,
                     NotePtr note, QWidget *parent = nullptr);
    ~NoteEditorScreen() override;

    static constexpr int kAutosaveMs = 1500;
    static inline const QString kUnsaved = QStringLiteral("Unsaved changes");
    static inline const QString kSaving = QStringLiteral("Saving...");
    static inline const QString kSaved = QStringLiteral("Saved");

    void setDialogRunner(DialogRunner *runner);

    // Returns false when it was dropped because another save is under way.
    bool save(bool silent = false);
    void onChanged();
    void toggleTag(const TagPtr &tag);
    void togglePin();
    void pickFolder();
    void loadMeta();
    QString folderLabel() const;
    // Leaves the page through the stack it is on (the closing save runs).
    void goBack();
    void closePage() override;

    NotePtr note() const { return m_note; }
    bool isDirty() const { return m_dirty; }
    bool isSaving() const { return m_saving; }
    bool isPinned() const { return m_pinned; }
    std::optional<QString> folder() const { return m_folder; }
    QStringList tagIds() const { return m_tagIds; }
    QString statusText() const { return m_status; }
    bool isAutosavePending() const;
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *bodyField() const { return m_body; }

Q_SIGNALS:
    void closed();
    void statusChanged(const QString &status);

protected:
    bool event(QEvent *event) override;

private:
    void markDirty(bool startTimer);
    void setStatus(const QString &status);
    void maybeContinueList();
    void rebuildTags();
    void refreshPin();
    void refreshSaveButton();
    void restyle();

    NoteRepository &m_notes;
    FolderRepository &m_folders;
    TallowickDatabase &m_database;
    DialogRunner *m_dialogs;
    NotePtr m_note;

    bool m_pinned;
    std::optional<QString> m_folder;
    QStringList m_tagIds;
    QList<FolderPtr> m_folderList;
    QList<TagPtr> m_tags;
    bool m_saving = false;
    bool m_dirty = false;
    bool m_editedDuringSave = false;
    bool m_closed = false;
    bool m_closeSavePending = false;
    QString m_status;
    QString m_previousBody;
    bool m_applyingContinuation = false;

    QTimer *m_autosave;
    QLabel *m_statusLabel;
    QToolButton *m_pin;
    QPushButton *m_save;
    QPushButton *m_folderRow;
    QLabel *m_folderLabel;
    QWidget *m_tagBox;
    QWidget *m_tagDivider;
    FlowLayout *m_tagFlow;
    QLineEdit *m_title;
    QPlainTextEdit *m_body;
};

} // namespace tallowick
