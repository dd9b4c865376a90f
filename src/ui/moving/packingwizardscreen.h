#pragma once

#include "moving/movingpackage.h"
#include "moving/movingrepository.h"
#include "shared/stackpage.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <optional>

class QBoxLayout;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

class QStackedWidget;
class QTimer;
class QToolButton;

namespace tallowick {

class DialogRunner;
class FlowLayout;
class NotePushTarget;
class TallowickAppBar;
class TallowickDatabase;
class VesselListModel;
class VesselRowDelegate;

// The full page in which a root is packed: choose or open a bin or tote,
// type in what goes into the vessel in focus, nest bags and boxes to any
// depth, move about the root's tree, edit labels, seal and remove. Every
// change goes through the repository at once, so nothing but the text being
// typed is ever unsaved; the page follows the vault revision, so changes
// made elsewhere show at once. It closes itself after sealing its root and
// after removing it.
class PackingWizardScreen : public StackPage
{
    Q_OBJECT

public:
    static inline const QStringList kRootKinds = {QStringLiteral("bin"), QStringLiteral("tote"),
                                                  QStringLiteral("misc")};
    static inline const QStringList kNestKinds = {
        QStringLiteral("ziplock"), QStringLiteral("bag"),  QStringLiteral("box"),   QStringLiteral("file"),
        QStringLiteral("custom"),  QStringLiteral("misc"), QStringLiteral("pouch"), QStringLiteral("sleeve")};
    // From this width on the tree sits beside the main pane, else above it.
    static constexpr int kSideBySideWidth = 720;
    static constexpr int kTreeWidth = 188;
    static constexpr int kTreeHeight = 120;
    static constexpr int kLongPressMs = 600;

    // The push target is borrowed and must outlive the page.
    PackingWizardScreen(TallowickDatabase &database, NotePushTarget *sync,
                        const std::optional<QString> &rootUuid, QWidget *parent = nullptr);
    ~PackingWizardScreen() override;

    void setDialogRunner(DialogRunner *runner);

    // Root picker.
    void setNewRootKind(const QString &kind);
    QString newRootKind() const { return m_newRootKind; }
    void openOrCreateRoot();
    void openRoot(const QString &uuid);

    // Packing.
    void focusOn(const QString &uuid);
    void addItem();
    void nest(const QString &kind);
    void nestWithName(const QString &kind);
    void editItem(const QString &vesselUuid, int index, const QString &text);
    void clearItems();
    void removePackage(const MovingPackage &vessel);
    void seal();
    void unseal();
    void editMeta(const MovingPackage &vessel);
    void goBack();
    void closePage() override;

    void rebuild();

    // The menus the page offers; the caller shows or triggers them.
    QMenu *packageMenu(QWidget *parent);
    QMenu *focusMenu(QWidget *parent);
    QMenu *itemMenu(int index, QWidget *parent);
    QMenu *childMenu(const MovingPackage &child, QWidget *parent);
    QMenu *pickerMenu(const MovingPackage &root, QWidget *parent);

    std::optional<QString> rootUuid() const { return m_rootUuid; }
    // The vessel the main pane shows: the focus, or the root without one.
    std::optional<MovingPackage> root() const;
    std::optional<MovingPackage> focus() const;
    bool isPickerShown() const;
    bool isTreeBeside() const;
    QString title() const;
    QStringList chipTexts() const;
    // "Items", "Nests here", "In package", "Room" values in that order.
    QStringList statTexts() const;
    QString photoLine() const;
    QString existingRootsCount() const;
    QString treeCount() const;

    MovingRepository &repository() { return m_repository; }
    QLineEdit *itemField() const { return m_itemField; }
    QWidget *treePane() const { return m_treePane; }
    QWidget *mainPane() const { return m_mainScroll; }
    QToolButton *sealButton() const { return m_sealButton; }
    QToolButton *packageMenuButton() const { return m_packageMenuButton; }
    QPushButton *openNextButton() const { return m_openNext; }
    QPushButton *clearButton() const { return m_clearButton; }
    VesselListModel *treeModel() const { return m_treeModel; }
    VesselListModel *itemsModel() const { return m_itemsModel; }
    VesselListModel *childrenModel() const { return m_childrenModel; }
    VesselListModel *rootsModel() const { return m_rootsModel; }
    QListView *itemsView() const { return m_itemsView; }
    QListView *treeView() const { return m_treeView; }

Q_SIGNALS:
    void snackBarRequested(const QString &message);
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildPicker();
    void buildPack();
    void rebuildPicker();
    void rebuildPack(const MovingPackage &root, const MovingPackage &focus);
    void applySplit();
    void closeWizard();
    void showMenu(QMenu *menu, const QPoint &globalPos);
    void fitListHeight(QListView *view);
    QWidget *makeChip(const QString &text, const QColor &color, char16_t glyph = 0);
    void restyle();

    MovingRepository m_repository;
    TallowickDatabase &m_database;
    DialogRunner *m_dialogs;
    std::optional<QString> m_rootUuid;
    std::optional<QString> m_focusUuid;
    QString m_newRootKind = QStringLiteral("bin");
    bool m_closed = false;
    QStringList m_chipTexts;

    TallowickAppBar *m_bar;
    QToolButton *m_packageMenuButton;
    QToolButton *m_sealButton;
    QStackedWidget *m_pages;

    // Picker.
    QWidget *m_picker;
    QButtonGroup *m_kindGroup;
    QPushButton *m_openNext;
    QLabel *m_rootsCount;
    QStackedWidget *m_rootsBody;
    QListView *m_rootsView;
    VesselListModel *m_rootsModel;
    VesselRowDelegate *m_rootsDelegate;
    QLabel *m_noRoots;

    // Pack.
    QWidget *m_pack;
    QBoxLayout *m_split;
    QWidget *m_treePane;
    QLabel *m_treeCount;
    QListView *m_treeView;
    VesselListModel *m_treeModel;
    VesselRowDelegate *m_treeDelegate;
    QScrollArea *m_mainScroll;
    QLabel *m_focusTitle;
    QWidget *m_chipBox;
    FlowLayout *m_chipFlow;
    QToolButton *m_focusMenuButton;
    QList<QLabel *> m_stats;
    QLabel *m_itemsBadge;
    QPushButton *m_clearButton;
    QLineEdit *m_itemField;
    QPushButton *m_addButton;
    QListView *m_itemsView;
    VesselListModel *m_itemsModel;
    VesselRowDelegate *m_itemsDelegate;
    QWidget *m_noItems;
    QLabel *m_nestsBadge;
    QList<QPushButton *> m_kindChips;
    QTimer *m_chipPress;
    QString m_pressedKind;
    bool m_chipLongPressed = false;
    QListView *m_childrenView;
    VesselListModel *m_childrenModel;
    VesselRowDelegate *m_childrenDelegate;
    QLabel *m_noChildren;
    QLabel *m_photos;
};

} // namespace tallowick
