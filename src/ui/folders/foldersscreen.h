#pragma once

#include "models/folder.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tallowick {

class DialogRunner;
class FolderRepository;
class ServiceRegistry;
class TallowickDatabase;

// The Folders tab: the vault's folders, flat, with New Folder, rename and
// delete. Deleting a folder leaves its notes where they are; they keep the
// folder's uuid and show under "All" only.
class FoldersScreen : public QWidget
{
    Q_OBJECT

public:
    explicit FoldersScreen(ServiceRegistry &registry, QWidget *parent = nullptr);

    void setDialogRunner(DialogRunner *runner);

    void load();
    void onDbChanged();
    void createFolder();
    void renameFolder(const FolderPtr &folder);
    void deleteFolder(const FolderPtr &folder);

    const QList<FolderPtr> &folders() const { return m_folderList; }
    bool isEmptyShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildRows();

    FolderRepository &m_folders;
    TallowickDatabase &m_database;
    DialogRunner *m_dialogs;
    QList<FolderPtr> m_folderList;
    bool m_loading = true;

    QStackedWidget *m_body;
    QLabel *m_loadingLabel;
    QLabel *m_emptyLabel;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
    QPushButton *m_add;
};

} // namespace tallowick
