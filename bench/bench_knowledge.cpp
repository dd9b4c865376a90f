// The knowledge screen over a generated tree of 10,000 nodes in four levels
// (10 atlases × 9 flowers × 10 distills × 10 sections, fixed seed): building
// the tree model, one quiet reload after one node changes, and selecting a
// node with its page shown, each beside a same-run reference (a bare
// QStandardItemModel of the same shape, with a bare QTreeView where a view
// is involved).

#include "benchtext.h"
#include "database/noterepository.h"
#include "database/tallowickdatabase.h"
#include "knowledge/knowledgescreen.h"
#include "knowledge/knowledgetreemodel.h"
#include "knowledge/knowledgetreeview.h"
#include "registry/serviceregistry.h"
#include "shared/pagestack.h"
#include "theme/tallowickfonts.h"
#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tallowick;

namespace {

constexpr int kRounds = 9;
constexpr int kAtlases = 10, kFlowers = 9, kDistills = 10, kSections = 10;
constexpr int kNodes = kAtlases * (1 + kFlowers * (1 + kDistills * (1 + kSections)));

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void line(const char *name, double value, const QString &detail)
{
    std::printf("%s %.3f ms (n=%d, %s)\n", name, value, kNodes, qPrintable(detail));
    std::fflush(stdout);
}

QString reference(double ref, double ours, const char *what)
{
    return QStringLiteral("%1 %2 ms, ratio %3x")
        .arg(QLatin1String(what))
        .arg(ref, 0, 'f', 3)
        .arg(ours / ref, 0, 'f', 2);
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The bare reference: one item per node, same shape.
QStandardItemModel *standardModel(const QList<NotePtr> &roots, const KnowledgeTreeModel::ChildMap &children)
{
    auto *model = new QStandardItemModel;
    std::function<void(QStandardItem *, const NotePtr &)> add = [&](QStandardItem *parent, const NotePtr &n) {
        auto *item = new QStandardItem(n->title);
        item->setData(n->uuid, Qt::UserRole + 1);
        parent->appendRow(item);
        for (const NotePtr &c : children.value(n->uuid))
            add(item, c);
    };
    for (const NotePtr &r : roots)
        add(model->invisibleRootItem(), r);
    return model;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TallowickFonts::loadAll();
    TallowickTheme::dark().apply(app);

    QTemporaryDir dir;
    auto db = TallowickDatabase::open(dir.path());
    QRandomGenerator rng(20261216);
    QList<NotePtr> all;
    QList<NotePtr> roots;
    KnowledgeTreeModel::ChildMap children;
    auto make = [&](NoteKind kind, const NotePtr &parent, int order) {
        NoteCreateOptions o;
        o.kind = kind;
        o.sortOrder = order;
        if (parent)
            o.parentNoteId = parent->uuid;
        if (rng.bounded(4) == 0)
            o.tagIds = {benchWords(rng, 6).trimmed(), benchWords(rng, 5).trimmed()};
        auto n = std::make_shared<Note>(Note::create(benchWords(rng, 22), benchWords(rng, 400), o));
        all.append(n);
        if (parent)
            children[parent->uuid].append(n);
        else
            roots.append(n);
        return n;
    };
    for (int a = 0; a < kAtlases; ++a) {
        auto atlas = make(NoteKind::Atlas, nullptr, a);
        for (int f = 0; f < kFlowers; ++f) {
            auto flower = make(NoteKind::Flower, atlas, f);
            for (int d = 0; d < kDistills; ++d) {
                auto distill = make(NoteKind::Distill, flower, d);
                for (int s = 0; s < kSections; ++s)
                    make(NoteKind::Section, distill, s);
            }
        }
    }
    db->putNotesBulk(all);

    // 1. Building the tree model from the screen's roots and child lists.
    std::vector<double> buildMs, buildRefMs;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer t;
        t.start();
        {
            KnowledgeTreeModel model;
            model.setTree(roots, children);
            if (model.nodeCount() != kNodes)
                std::fprintf(stderr, "unexpected node count %lld\n", qlonglong(model.nodeCount()));
        }
        buildMs.push_back(ms(t));
        t.restart();
        delete standardModel(roots, children);
        buildRefMs.push_back(ms(t));
    }
    line("knowledge_tree_model_build", median(buildMs),
         reference(median(buildRefMs), median(buildMs), "bare QStandardItemModel build"));

    // The screen over the vault, everything expanded, a node selected.
    ServiceRegistry registry(*db);
    NoteRepository other(*db);
    KnowledgeScreen screen(registry);
    screen.resize(1280, 820);
    screen.show();
    screen.expandAll();
    screen.select(children.value(children.value(roots.first()->uuid).first()->uuid).first());
    QCoreApplication::processEvents();
    screen.grab();

    QTreeView bareView;
    std::unique_ptr<QStandardItemModel> bare(standardModel(roots, children));
    bareView.setModel(bare.get());
    bareView.setUniformRowHeights(true);
    bareView.resize(280, 820);
    bareView.expandAll();
    bareView.show();
    QCoreApplication::processEvents();
    bareView.grab();

    // 2. One quiet reload after another writer changes one node: the vault's
    // revision reaches the screen, which rebuilds its lists, diffs the model
    // and repaints the tree. The write itself is the vault's cost and is
    // left out.
    std::vector<double> reloadMs, reloadRefMs;
    for (int round = 0; round < kRounds; ++round) {
        const NotePtr target = all.at(37 + round * 1013);
        other.update(target->uuid, [round](Note &n) { n.title = QStringLiteral("changed %1").arg(round); });
        QElapsedTimer t;
        t.start();
        screen.reload();
        screen.treeView()->viewport()->repaint();
        reloadMs.push_back(ms(t));
        t.restart();
        // The bare way: the model rebuilt, the view expanded and repainted.
        bare.reset(standardModel(roots, children));
        bareView.setModel(bare.get());
        bareView.expandAll();
        bareView.viewport()->repaint();
        reloadRefMs.push_back(ms(t));
    }
    line("knowledge_quiet_reload_one_change", median(reloadMs),
         reference(median(reloadRefMs), median(reloadMs), "bare QStandardItemModel rebuild+expand+paint"));

    // 3. Selecting a node and showing its page (laid out and painted).
    std::vector<double> selectMs, selectRefMs;
    for (int round = 0; round < kRounds; ++round) {
        const NotePtr target = all.at(5 + round * 997);
        QElapsedTimer t;
        t.start();
        screen.select(target);
        screen.repaint();
        selectMs.push_back(ms(t));
        t.restart();
        QModelIndex found;
        const QModelIndexList hits = bare->match(bare->index(0, 0), Qt::UserRole + 1, target->uuid, 1,
                                                 Qt::MatchExactly | Qt::MatchRecursive);
        if (!hits.isEmpty())
            found = hits.first();
        bareView.setCurrentIndex(found);
        bareView.repaint();
        selectRefMs.push_back(ms(t));
    }
    line("knowledge_select_show_page", median(selectMs),
         reference(median(selectRefMs), median(selectMs), "bare QTreeView find+select+paint"));
    return 0;
}
