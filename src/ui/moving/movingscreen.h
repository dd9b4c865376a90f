#pragma once

#include "moving/movingpackage.h"
#include "moving/vessellistmodel.h"

#include <QFuture>
#include <QList>
#include <QPageSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;

namespace tallowick {

class DialogRunner;
class MovingRepository;
class PiHostSetting;
class ServiceRegistry;
class SyncService;
class TallowickDatabase;
class VesselRowDelegate;

// The Moving tab: the packed roots with a summary each, "Where is it?" over
// every vessel, the packing wizard, the per-root actions, seeding the twelve
// bins and totes, Easy LAN sync, the Pi desk import and printed box labels.
// It follows the vault revision, so vessels written elsewhere (a peer, the
// programmer API, the wizard) show at once.
class MovingScreen : public QWidget
{
    Q_OBJECT

public:
    // What each row of the list belongs to.
    enum Section { HitRow = 1, RootRow, OtherRow };

    static inline const QString kPiExample = QStringLiteral("http://192.168.1.50:8080");

    explicit MovingScreen(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~MovingScreen() override;

    void setDialogRunner(DialogRunner *runner);
    // Replaces the sync service's catch-up (tests hold it open).
    void setEasyLanRunner(std::function<QFuture<QString>()> run);
    // Where printed label sheets go, and how they are opened; a temporary
    // folder and the desktop's viewer unless set.
    void setLabelOutput(const QString &directory, std::function<void(const QString &)> open);

    void loadPiHost();
    void setPiHost(const QString &text);
    void probePi();
    void importPi();
    void easyLan();
    void seed();
    void openWizard(const std::optional<QString> &rootUuid = std::nullopt);
    void editPackageMeta(const MovingPackage &vessel);
    void deletePackage(const MovingPackage &vessel);
    void confirmDelete(const QString &title, const QString &message, std::function<void(bool)> done);
    // Opens the wizard where a search hit lives: at the hit when it is a
    // root, else at the vessel directly holding it.
    void openHit(const MovingPackage &hit);
    void toggleSeal(const MovingPackage &root);
    // Writes one label per root (the search hits' roots while searching)
    // and opens the sheet; returns the file written, empty when none.
    QString printLabels(QPageSize::PageSizeId size = QPageSize::A4);

    // The menu of a root card; the caller shows or triggers it.
    QMenu *rootMenu(const MovingPackage &root, QWidget *parent);

    void rebuild();

    std::optional<QString> piHost() const { return m_piHost; }
    std::optional<QString> piStatus() const { return m_piStatus; }
    std::optional<QString> easyLanStatus() const { return m_lanStatus; }
    bool isSyncing() const { return m_syncing; }
    QString searchText() const { return m_searchText; }
    QString packagesCountText() const;

    QLineEdit *searchField() const { return m_search; }
    QListView *listView() const { return m_list; }
    VesselListModel *model() const { return m_model; }
    QPushButton *easyLanButton() const { return m_lanButton; }
    QLabel *lanTitleLabel() const { return m_lanTitle; }
    QLabel *lanMessageLabel() const { return m_lanMessage; }
    QLineEdit *piHostField() const { return m_piField; }
    QLabel *piStatusLabel() const { return m_piStatusLabel; }

Q_SIGNALS:
    void snackBarRequested(const QString &message);
    void wizardOpened(QWidget *wizard);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct PiImportRun;
    void importNextPiBox(std::shared_ptr<PiImportRun> run);
    void finishPiImport(const std::shared_ptr<PiImportRun> &run, const QString &status);
    void rebuildRoots();
    void rebuildRows();
    void refreshLanCard();
    void refreshPi();
    void setPiStatus(const QString &status);
    void activateRow(const QModelIndex &index);
    void showRowMenu(const QModelIndex &index, const QPoint &globalPos);
    void restyle();

    ServiceRegistry &m_registry;
    TallowickDatabase &m_database;
    // The registry's repository, or one of the screen's own without live
    // push when the registry cannot make a sync service (no identity).
    std::unique_ptr<MovingRepository> m_ownRepository;
    MovingRepository *m_repository = nullptr;
    SyncService *m_sync = nullptr;
    std::unique_ptr<PiHostSetting> m_piSetting;
    DialogRunner *m_dialogs;
    std::function<QFuture<QString>()> m_easyLanRunner;
    QString m_labelDir;
    std::function<void(const QString &)> m_openFile;

    QString m_searchText;
    std::optional<QString> m_piHost;
    std::optional<QString> m_piStatus;
    std::optional<QString> m_lanStatus;
    bool m_syncing = false;
    bool m_piBusy = false;
    int m_rootCount = 0;
    int m_nestCount = 0;
    // The root cards as of the last vault revision; keystrokes reuse them.
    QList<VesselListModel::Row> m_rootRows;

    QLabel *m_subtitle;
    QLabel *m_lanIcon;
    QLabel *m_lanTitle;
    QLabel *m_lanMessage;
    QLabel *m_lanStatusLabel;
    QPushButton *m_lanButton;
    QPushButton *m_wizardButton;
    QLineEdit *m_search;
    QPushButton *m_labelsButton;
    QListView *m_list;
    VesselListModel *m_model;
    VesselRowDelegate *m_delegate;
    QToolButton *m_piToggle;
    QLabel *m_piSubtitle;
    QWidget *m_piBody;
    QLineEdit *m_piField;
    QPushButton *m_probeButton;
    QPushButton *m_importButton;
    QLabel *m_piStatusLabel;
    QPushButton *m_seedButton;
};

} // namespace tallowick
