#pragma once

#include "moving/movingpackage.h"

#include <boost/json.hpp>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace tallowick {

class NotePushTarget;
class TallowickDatabase;

// The only code that queries and changes moving vessels. Keeps no cache:
// every query reads the vault afresh and returns vessels over the vault's
// live notes. Every write stores through the vault (which raises the
// revision) and then hands the note to the push target, if any; a failing
// push never fails the write.
class MovingRepository
{
public:
    static inline const QString kImportOrigin = QStringLiteral("import:pi4b");

    // The push target is borrowed and must outlive the repository.
    explicit MovingRepository(TallowickDatabase &database, NotePushTarget *sync = nullptr);
    NotePushTarget *sync() const { return m_sync; }

    std::optional<MovingPackage> byUuid(const QString &uuid) const;
    QList<MovingPackage> allRoots() const;
    QList<MovingPackage> childrenOf(const QString &uuid) const;
    QList<MovingPackage> search(const QString &query) const;
    qint64 nextFreeNumber(const QString &kind) const;
    int rootCount() const;
    int nestCount() const;
    // The number of live children of every vessel that has any, by uuid, in
    // one pass over the vault (what childrenOf(uuid).size() gives for each).
    QHash<QString, int> childCounts() const;
    // The live children of every vessel that has any, by parent uuid, each
    // list in childrenOf order, in one pass over the vault.
    QHash<QString, QList<MovingPackage>> childrenByParent() const;

    MovingPackage createRoot(const QString &kind, std::optional<qint64> number = std::nullopt,
                             const QString &room = QString());
    // Raises MovingError "parent package not found" when no note has that uuid.
    MovingPackage addNest(const QString &kind, const QString &parentUuid, const QString &name = QString());

    // Item writes ignore unknown uuids, indexes out of range and empty texts.
    void addItem(const QString &uuid, const QString &text);
    void updateItem(const QString &uuid, qsizetype index, const QString &text);
    void removeItem(const QString &uuid, qsizetype index);
    void moveItem(const QString &uuid, qsizetype from, qsizetype to);
    void setItems(const QString &uuid, const QStringList &items);

    void seal(const QString &uuid);
    void unseal(const QString &uuid);

    struct MetaOptions
    {
        std::optional<QString> batch;
        std::optional<QString> packageKind;
    };
    // Only this vessel changes: the stored paths of the vessels inside keep
    // their old prefix.
    void updateMeta(const QString &uuid, const QString &pathIndex, const QString &room, const QString &tag,
                    const MetaOptions &options = {});

    // The vessel and everything inside it, each stored after all it holds.
    int softDeletePackage(const QString &uuid);
    int seedTwelve();
    // Boxes as the Pi desk service lists them; a box imported before (same
    // id) is not touched, but new boxes nested in it are added under it.
    int importPiBoxes(const QList<boost::json::object> &boxes);

private:
    int softDeleteTree(const QString &uuid, QSet<QString> &inProgress);
    int importPiNode(const boost::json::object &box, const std::optional<QString> &parentUuid);
    void store(const NotePtr &note);
    template<class F>
    auto writing(F &&fn) -> std::invoke_result_t<F &>;
    void flushPushes();

    TallowickDatabase &m_database;
    NotePushTarget *m_sync = nullptr;
    int m_writeDepth = 0;
    // Stored notes waiting for their write to commit before they are pushed.
    QList<NotePtr> m_pushes;
};

} // namespace tallowick
