/*
 * Shows one knowledge note as a stacked page. It holds a back row, a face header with action menus
 * and a save button, a chip row, the title, tags, a scrollable hierarchy strip, the body and a
 * dock for a fields, links or meta pane. All data and actions arrive in a KnowledgeNodeInputs
 * value; the page calls its callbacks and mirrors the title and body TextControllers both ways.
 * setInputs compares a text signature of what is displayed and rebuilds the header, chips, tags
 * and strip only when it changed. Edits are saved on Return in the title, when either field loses
 * focus, before a nested pane is pushed, and from the save button.
 */
#include "knowledge/knowledgenodepage.h"

#include "knowledge/faceregistry.h"
#include "knowledge/kindstyle.h"
#include "knowledge/knowledgedialogs.h"
#include "knowledge/knowledgeglyphs.h"
#include "knowledge/knowledgepanes.h"
#include "knowledge/textcontroller.h"
#include "shared/dialogrunner.h"
#include "shared/flowlayout.h"
#include "shared/pagestack.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// Tags beyond this count are folded into one "+N" label, which lists the rest in its tooltip.
constexpr int kTagChipsShown = 6;
// Longer tag names are cut to this many characters plus an ellipsis.
constexpr int kTagLabelLimit = 18;
// A long press on the Fields or Links chip opens a nested page only when the note has more entries
// than this; otherwise it toggles the dock.
constexpr int kNestedFieldThreshold = 6;

QToolButton *glyphButton(char16_t glyph, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(kglyphs::text(glyph));
    button->setFont(TallowickTheme::iconFont(20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// InstantPopup opens the menu on a plain click; the page style sheet hides the arrow indicator.
QToolButton *menuButton(const QString &glyph, const QString &tip, const QString &name, QMenu *menu,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setFont(TallowickTheme::iconFont(20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    return button;
}

// Plain text, so note titles and tags never render as rich text. Muted labels take the theme's
// muted colour through the palette.
QLabel *plainLabel(const QString &text, QWidget *parent, bool muted = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (muted) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, TallowickTheme::current().mutedText);
        label->setPalette(pal);
    }
    return label;
}

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text, parent);
    label->setFont(TallowickTheme::sectionLabel());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, TallowickTheme::sectionLabelColor());
    label->setPalette(pal);
    return label;
}

// A node chip: the kind's icon in its colour, the title on one line and the
// kind's name; with a move menu for children.
QWidget *nodeChip(const NotePtr &note, std::function<void(const NotePtr &)> select,
                  std::function<void(const NotePtr &, bool)> move, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    // Only children get a move callback, so the object name, and with it the style, tells child
    // chips from sibling chips.
    chip->setObjectName(move ? QStringLiteral("childChip") : QStringLiteral("siblingChip"));
    chip->setProperty("noteUuid", note->uuid);
    const QColor color = kglyphs::kindColor(note->noteKind());
    auto *h = new QHBoxLayout(chip);
    h->setContentsMargins(6, 2, 2, 2);
    h->setSpacing(4);
    auto *open = new QPushButton(chip);
    open->setObjectName(QStringLiteral("chipOpen"));
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    QString title = note->displayTitle();
    // A 40-character title shows as its first 32 characters plus an ellipsis; the tooltip keeps
    // the full title.
    if (title.size() > 32)
        title = title.left(32) + QStringLiteral("…");
    open->setText(title + QStringLiteral("  · ") + notekind::name(note->noteKind()));
    open->setToolTip(note->displayTitle());
    auto *icon = new QLabel(kglyphs::kindGlyph(note->noteKind()), chip);
    icon->setFont(TallowickTheme::iconFont(16));
    QPalette pal = icon->palette();
    pal.setColor(QPalette::WindowText, color);
    icon->setPalette(pal);
    h->addWidget(icon);
    h->addWidget(open);
    // select may be empty; it is checked when clicked, not when the chip is built.
    QObject::connect(open, &QPushButton::clicked, chip, [select, note] {
        if (select)
            select(note);
    });
    if (move) {
        auto *menu = new QMenu(chip);
        menu->addAction(QStringLiteral("Move up"), chip, [move, note] { move(note, true); });
        menu->addAction(QStringLiteral("Move down"), chip, [move, note] { move(note, false); });
        auto *more = menuButton(kglyphs::text(kglyphs::kMoreVert), QStringLiteral("Move"),
                                QStringLiteral("chipMenu"), menu, chip);
        more->setFont(TallowickTheme::iconFont(16));
        h->addWidget(more);
    }
    return chip;
}

QString pageStyleSheet()
{
    // Violet at half opacity as #AARRGGBB, used for both the node chip and tag chip borders.
    const QString edge = TallowickColors::withOpacity(TallowickColors::violet(), 0.5).name(QColor::HexArgb);
    return QStringLiteral(
               "QToolButton::menu-indicator { image: none; width: 0px; }\n"
               "QFrame#childChip, QFrame#siblingChip { border: 1px solid %1; border-radius: 12px; }\n"
               "QPushButton#chipOpen { background: transparent; padding: 2px 4px; color: "
               "palette(window-text);"
               " font-weight: 500; text-align: left; }\n"
               "QPushButton[quickAdd=\"true\"] { padding: 3px 10px; border-radius: 11px; font-weight: 500; "
               "}\n"
               "QPushButton#addSiblingButton { padding: 4px 12px; border-radius: 11px; }\n"
               "QPushButton#saveButton { padding: 5px 16px; border-radius: 12px; }\n"
               "QFrame#tagChip { border: 1px solid %1; border-radius: 11px; }\n"
               "QToolButton#tagRemove { padding: 2px; }\n"
               "QPushButton#addTagChip { padding: 2px 10px; border-radius: 11px; }\n"
               "QPushButton[knowledgeChip=\"true\"] { padding: 4px 12px; border-radius: 13px; font-weight: "
               "500; }\n")
        .arg(edge);
}

// What the rebuilt parts of the page show; equal texts need no rebuild.
QString signatureOf(const KnowledgeNodeInputs &in)
{
    // A page without a note has an empty signature.
    if (!in.note)
        return QString();
    const Note &n = *in.note;
    QString sig;
    sig.reserve(512);
    // Every part ends with the 0x1F separator, so neighbouring parts cannot run together: "ab"
    // then "c" differs from "a" then "bc".
    auto add = [&sig](const QString &part) {
        sig += part;
        sig += QChar(0x1F);
    };
    auto addNode = [&add](const NotePtr &node) {
        add(node->uuid);
        add(node->displayTitle());
        add(node->kind);
    };
    addNode(in.note);
    add(n.parentNoteId.value_or(QString()));
    // All tags share one part, joined by 0x1E so the tag list stays distinct from the parts around
    // it.
    add(n.tagIds.join(QChar(0x1E)));
    for (const auto &[k, v] : n.fields) {
        add(k);
        add(v);
    }
    for (const NoteLink &l : n.links) {
        add(l.targetNoteId);
        add(l.rel);
    }
    // The version is part of the text, so a version change alone forces a rebuild.
    add(QString::number(n.version));
    // The back-row and focus flags and the surface are covered, since they change what the header
    // and chips show.
    add(QStringLiteral("%1%2%3").arg(in.showBack).arg(in.focusMode).arg(int(in.context.surface)));
    // Each list's count comes before its nodes, so a note moving from children to siblings changes
    // the text even though the same node parts appear.
    add(QStringLiteral("c%1").arg(in.children.size()));
    for (const NotePtr &c : in.children)
        addNode(c);
    add(QStringLiteral("s%1").arg(in.siblings.size()));
    for (const NotePtr &c : in.siblings)
        addNode(c);
    // Templates are covered because the header's template menu is built from them.
    for (const KnowledgeTemplate &t : in.templates) {
        add(t.id);
        add(t.name);
        add(t.description);
    }
    return sig;
}

} // namespace

// HierarchyStrip --------------------------------------------------------

const QList<NoteKind> &HierarchyStrip::quickAddKinds()
{
    // The order of this list is the order of the quick-add chips.
    static const QList<NoteKind> kinds{NoteKind::Flower, NoteKind::Distill, NoteKind::Section,
                                       NoteKind::Capture, NoteKind::Checklist};
    return kinds;
}

HierarchyStrip::HierarchyStrip(const NotePtr &note, const QList<NotePtr> &children,
                               const QList<NotePtr> &siblings, std::function<void(const NotePtr &)> select,
                               std::function<void(NoteKind)> addChild, std::function<void()> addSibling,
                               std::function<void(const NotePtr &, bool)> move, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("hierarchyStrip"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 4, 0, 4);
    v->setSpacing(4);
    // The siblings list may contain the note itself; it is left out of both the count and the
    // chips.
    qsizetype otherSiblings = 0;
    for (const NotePtr &s : siblings)
        if (s->uuid != note->uuid)
            ++otherSiblings;

    auto *head = new QWidget(this);
    auto *hh = new QHBoxLayout(head);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->addWidget(sectionLabel(QStringLiteral("SCROLL MAP"), head));
    hh->addStretch(1);
    // With 3 children and a siblings list of 4 that includes this note, this reads "3 child · 3
    // sibling".
    auto *counts = plainLabel(QStringLiteral("%1 child · %2 sibling").arg(children.size()).arg(otherSiblings),
                              head, true);
    counts->setObjectName(QStringLiteral("stripCounts"));
    hh->addWidget(counts);
    v->addWidget(head);

    auto *childrenLabel = plainLabel(QStringLiteral("Children (%1)").arg(children.size()), this);
    childrenLabel->setObjectName(QStringLiteral("childrenLabel"));
    v->addWidget(childrenLabel);
    if (children.isEmpty()) {
        auto *none =
            plainLabel(QStringLiteral("No children yet — use + Child or templates below."), this, true);
        none->setObjectName(QStringLiteral("noChildren"));
        v->addWidget(none);
    } else {
        auto *flow = new QWidget(this);
        auto *fl = new FlowLayout(flow);
        fl->setContentsMargins(0, 0, 0, 0);
        for (const NotePtr &child : children)
            fl->addWidget(nodeChip(child, select, move, flow));
        v->addWidget(flow);
    }

    auto *quick = new QWidget(this);
    auto *ql = new FlowLayout(quick);
    ql->setContentsMargins(0, 2, 0, 2);
    // Each chip reports its own kind. addChild may be empty and is checked at click time.
    for (NoteKind kind : quickAddKinds()) {
        auto *chip = new QPushButton(quick);
        chip->setObjectName(QStringLiteral("quickAdd_") + notekind::name(kind));
        chip->setText(QStringLiteral("+ ") + notekind::name(kind));
        chip->setProperty("tallowickOutlined", true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("quickAdd", true);
        chip->setToolTip(QStringLiteral("Add a %1 child").arg(notekind::name(kind)));
        connect(chip, &QPushButton::clicked, this, [addChild, kind] {
            if (addChild)
                addChild(kind);
        });
        ql->addWidget(chip);
    }
    v->addWidget(quick);

    auto *siblingsLabel = plainLabel(QStringLiteral("Siblings (same parent) (%1)").arg(otherSiblings), this);
    siblingsLabel->setObjectName(QStringLiteral("siblingsLabel"));
    v->addWidget(siblingsLabel);
    if (otherSiblings == 0) {
        // The empty-siblings text depends on whether the note has a parent.
        auto *none =
            plainLabel(note->parentNoteId
                           ? QStringLiteral("Only child under this parent — add a sibling to branch topics.")
                           : QStringLiteral("Root node — peers are other atlas roots in the tree."),
                       this, true);
        none->setObjectName(QStringLiteral("noSiblings"));
        v->addWidget(none);
    } else {
        auto *flow = new QWidget(this);
        auto *fl = new FlowLayout(flow);
        fl->setContentsMargins(0, 0, 0, 0);
        // Sibling chips get no move callback, so they have no move menu and take the "siblingChip"
        // style.
        for (const NotePtr &s : siblings)
            if (s->uuid != note->uuid)
                fl->addWidget(nodeChip(s, select, {}, flow));
        v->addWidget(flow);
    }
    // Only a note with a parent offers Add sibling.
    if (note->parentNoteId) {
        auto *add = new QPushButton(QStringLiteral("Add sibling"), this);
        add->setObjectName(QStringLiteral("addSiblingButton"));
        add->setProperty("tallowickOutlined", true);
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QPushButton::clicked, this, [addSibling] {
            if (addSibling)
                addSibling();
        });
        auto *row = new QHBoxLayout;
        row->addWidget(add);
        row->addStretch(1);
        v->addLayout(row);
    }
}

// KnowledgeNodePage -----------------------------------------------------

KnowledgeNodePage::KnowledgeNodePage(KnowledgeNodeInputs inputs, QWidget *parent)
    : StackPage(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("knowledgeNodePage"));
    // One sheet is set on the page for every chip and button it holds.
    setAttribute(Qt::WA_NoSystemBackground);
    // One style sheet for every chip and button of the page: a sheet per
    // widget would be parsed again for each one of them.
    setStyleSheet(pageStyleSheet());
    // A click on the page's own background takes the focus from the fields.
    setFocusPolicy(Qt::ClickFocus);
    // replace() relies on fixed layout positions: 1 for the header, 2 for the chips and 4 for the
    // tags. The order of the addWidget calls below must stay as numbered.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 10, 16, 12);
    m_layout->setSpacing(8);

    m_backRow = new QWidget(this);
    m_backRow->setObjectName(QStringLiteral("backRow"));
    auto *br = new QHBoxLayout(m_backRow);
    br->setContentsMargins(0, 0, 0, 0);
    auto *back =
        glyphButton(kglyphs::kArrowBack, QStringLiteral("Back"), QStringLiteral("backButton"), m_backRow);
    connect(back, &QToolButton::clicked, this, [this] {
        if (m_in.back)
            m_in.back();
    });
    br->addWidget(back);
    br->addWidget(plainLabel(QStringLiteral("Knowledge tree"), m_backRow));
    br->addStretch(1);
    m_layout->addWidget(m_backRow); // 0

    // Empty placeholders hold positions 1 and 2 until the first rebuild() swaps in the real header
    // and chips.
    m_layout->addWidget(new QWidget(this)); // 1 header
    m_layout->addWidget(new QWidget(this)); // 2 chips
    // The placeholders are stored in the slots, so replace() removes and deletes them on the first
    // rebuild.
    m_header = m_layout->itemAt(1)->widget();
    m_chips = m_layout->itemAt(2)->widget();

    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName(QStringLiteral("nodeTitleField"));
    m_titleEdit->setPlaceholderText(QStringLiteral("Title (never empty dots)"));
    QFont tf = TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge);
    tf.setWeight(QFont::Bold);
    m_titleEdit->setFont(tf);
    m_layout->addWidget(m_titleEdit); // 3

    m_layout->addWidget(new QWidget(this)); // 4 tags
    m_tags = m_layout->itemAt(4)->widget();

    auto *stripScroll = new QScrollArea(this);
    stripScroll->setObjectName(QStringLiteral("stripScroll"));
    stripScroll->setWidgetResizable(true);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setMaximumHeight(230);
    // The strip is rebuilt inside a host that stays: a strip taken out of the
    // scroll area would be reparented to nothing and restyled for nothing.
    m_stripHost = new QWidget;
    m_stripHost->setObjectName(QStringLiteral("stripHost"));
    auto *hostLayout = new QVBoxLayout(m_stripHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(0);
    stripScroll->setWidget(m_stripHost);
    m_layout->addWidget(stripScroll); // 5

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    m_layout->addWidget(line); // 6

    m_bodyEdit = new QPlainTextEdit(this);
    m_bodyEdit->setObjectName(QStringLiteral("nodeBodyField"));
    // Stretch 1 gives the body all the spare height.
    m_layout->addWidget(m_bodyEdit, 1); // 7

    m_dock = new DeepNoteChromeDock(kDeepNoteDockFraction, this);
    m_layout->addWidget(m_dock); // 8

    // The filters catch FocusOut on both fields to save unsaved edits.
    m_titleEdit->installEventFilter(this);
    m_bodyEdit->installEventFilter(this);
    // textEdited fires only for user typing, not for the setText in pullTitle, so controller and
    // field cannot echo each other.
    connect(m_titleEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_in.title)
            m_in.title->setText(text);
    });
    // Return in the title saves, then moves on to the body.
    connect(m_titleEdit, &QLineEdit::returnPressed, this, [this] {
        saveIfDirty();
        m_bodyEdit->setFocus(Qt::TabFocusReason);
    });
    // textChanged also fires for the programmatic setPlainText in pullBody; m_syncing keeps that
    // copy from being written back.
    connect(m_bodyEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing || !m_in.body)
            return;
        m_in.body->setText(m_bodyEdit->toPlainText());
    });
    // Binding first pulls the controllers' text into the fields, and then the signature is taken,
    // before the first rebuild.
    bindControllers();
    // Storing the signature now means a later setInputs with the same content rebuilds nothing.
    m_signature = signatureOf(m_in);
    rebuild();
}

KnowledgeNodePage::~KnowledgeNodePage()
{
    // Removing the filters stops eventFilter, and with it saveIfDirty, from running for events the
    // fields receive after this point.
    m_titleEdit->removeEventFilter(this);
    m_bodyEdit->removeEventFilter(this);
}

void KnowledgeNodePage::bindControllers()
{
    auto pullTitle = [this] {
        // The text is copied only when it differs, so an unchanged field keeps its cursor and
        // selection.
        if (m_in.title && m_titleEdit->text() != m_in.title->text())
            m_titleEdit->setText(m_in.title->text());
        syncDirty();
    };
    auto pullBody = [this] {
        if (m_in.body && m_bodyEdit->toPlainText() != m_in.body->text()) {
            m_syncing = true;
            m_bodyEdit->setPlainText(m_in.body->text());
            m_syncing = false;
        }
        syncDirty();
    };
    if (m_in.title)
        connect(m_in.title, &TextController::textChanged, this, pullTitle);
    if (m_in.body)
        connect(m_in.body, &TextController::textChanged, this, pullBody);
    pullTitle();
    pullBody();
    m_dirty = isDirtyNow();
}

// Drops every connection from both controllers to this page and clears the pointers. After that,
// isDirtyNow reports false.
void KnowledgeNodePage::detachControllers()
{
    if (m_in.title)
        disconnect(m_in.title, nullptr, this, nullptr);
    if (m_in.body)
        disconnect(m_in.body, nullptr, this, nullptr);
    m_in.title = nullptr;
    m_in.body = nullptr;
}

void KnowledgeNodePage::setInputs(KnowledgeNodeInputs inputs)
{
    // The same controller pointers keep their connections. New ones are disconnected here and
    // bound again after m_in is replaced.
    const bool sameControllers = inputs.title == m_in.title && inputs.body == m_in.body;
    if (!sameControllers) {
        if (m_in.title)
            disconnect(m_in.title, nullptr, this, nullptr);
        if (m_in.body)
            disconnect(m_in.body, nullptr, this, nullptr);
    }
    m_in = std::move(inputs);
    if (!sameControllers)
        bindControllers();
    // A quiet reload that changed nothing the page shows rebuilds nothing.
    QString signature = signatureOf(m_in);
    // Nested pages and the dock pane get the new note only when the signature changed.
    if (signature != m_signature) {
        m_signature = std::move(signature);
        rebuild();
        // The QPointers in m_nestedPages become null once their pages are gone, so each is
        // checked.
        for (const auto &pane : std::as_const(m_nestedPages))
            if (pane)
                pane->setNote(m_in.note);
        if (KnowledgePane *pane = m_dock->pane())
            pane->setNote(m_in.note);
    }
    // Dirty state is refreshed even without a rebuild, because the signature leaves out the body
    // and the saved note may now match the edits.
    syncDirty();
}

bool KnowledgeNodePage::isReadOnly() const
{
    return m_in.note && FaceRegistry::resolve(*m_in.note, m_in.context).readOnly();
}

bool KnowledgeNodePage::isDirtyNow() const
{
    // Without a note or either controller, nothing counts as dirty.
    if (!m_in.note || !m_in.title || !m_in.body)
        return false;
    // Dirty means a controller's text differs from the stored note's title or body.
    return m_in.title->text() != m_in.note->title || m_in.body->text() != m_in.note->body;
}

void KnowledgeNodePage::syncDirty()
{
    const bool now = isDirtyNow();
    // The label is touched only when the state flips: "Save ·" marks unsaved edits.
    if (now == m_dirty)
        return;
    m_dirty = now;
    // m_save is null before the first header is built. A read-only face keeps its "Read-only"
    // label.
    if (m_save && !isReadOnly())
        m_save->setText(m_dirty ? QStringLiteral("Save ·") : QStringLiteral("Save"));
}

void KnowledgeNodePage::saveIfDirty()
{
    if (isReadOnly() || !isDirtyNow())
        return;
    // m_in.save may lead to this page being destroyed, so self is checked before members are
    // touched.
    QPointer<KnowledgeNodePage> self(this);
    if (m_in.save)
        m_in.save();
    if (self) {
        // Forcing m_dirty to true makes syncDirty rewrite the label when the save left nothing
        // dirty. If edits are still unsaved, the label stays "Save ·".
        m_dirty = true;
        syncDirty();
    }
}

// Swaps the widget at a layout position. Removing and then inserting at the same index keeps the
// other rows in place; for example, replace(m_chips, buildChips(), 2) changes only the chip row.
void KnowledgeNodePage::replace(QPointer<QWidget> &slot, QWidget *fresh, int position)
{
    if (slot) {
        m_layout->removeWidget(slot);
        // The old widget is hidden now but deleted later, because it may be the sender of the
        // signal being handled.
        slot->hide();
        slot->deleteLater();
    }
    m_layout->insertWidget(position, fresh);
    slot = fresh;
}

void KnowledgeNodePage::rebuild()
{
    // Without a note nothing is built, and the placeholders stay.
    if (!m_in.note)
        return;
    m_backRow->setVisible(m_in.showBack);
    const NoteFace &face = FaceRegistry::resolve(*m_in.note, m_in.context);
    const bool readOnly = face.readOnly();
    m_titleEdit->setReadOnly(readOnly);
    m_bodyEdit->setReadOnly(readOnly);
    m_bodyEdit->setPlaceholderText(face.bodyHint());
    // A new header also means a new m_save, which syncDirty then updates.
    replace(m_header, buildHeader(), 1);
    replace(m_chips, buildChips(), 2);
    replace(m_tags, buildTags(), 4);
    // The old strip may be the sender of the click that led here.
    if (m_strip) {
        m_stripHost->layout()->removeWidget(m_strip);
        m_strip->hide();
        m_strip->deleteLater();
    }
    // The strip is built with the current callbacks and lists and placed in the host, which stays.
    m_strip = new HierarchyStrip(m_in.note, m_in.children, m_in.siblings, m_in.select, m_in.addChild,
                                 m_in.addSibling, m_in.move, m_stripHost);
    m_stripHost->layout()->addWidget(m_strip);
}

QWidget *KnowledgeNodePage::buildHeader()
{
    // Callers reach this only through rebuild(), which has already checked for a note.
    const Note &note = *m_in.note;
    const NoteFace &face = FaceRegistry::resolve(note, m_in.context);
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("faceHeader"));
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto *icon = new QLabel(face.icon().glyph(), header);
    icon->setObjectName(QStringLiteral("faceIcon"));
    icon->setFont(TallowickTheme::iconFont(20));
    QPalette pal = icon->palette();
    pal.setColor(QPalette::WindowText, kglyphs::kindColor(note.noteKind()));
    icon->setPalette(pal);
    h->addWidget(icon);
    auto *label = sectionLabel(face.label().toUpper(), header);
    label->setObjectName(QStringLiteral("faceLabel"));
    h->addWidget(label);
    auto *kind = plainLabel(QStringLiteral("· ") + notekind::name(note.noteKind()), header, true);
    kind->setObjectName(QStringLiteral("faceKind"));
    h->addWidget(kind);
    h->addStretch(1);

    // The face actions menu appears only when the face has actions. Each action carries its id,
    // which is handed to faceAction.
    const QList<NoteAction> actions = face.actions();
    if (!actions.isEmpty()) {
        auto *menu = new QMenu(header);
        menu->setObjectName(QStringLiteral("faceActionsMenu"));
        for (const NoteAction &a : actions) {
            QAction *act = menu->addAction(
                kglyphs::icon(char16_t(a.icon.codePoint), TallowickTheme::current().text, 16), a.label);
            act->setData(a.id);
            // The id is copied, so the lambda does not refer to the loop variable.
            const QString id = a.id;
            connect(act, &QAction::triggered, this, [this, id] {
                if (m_in.faceAction)
                    m_in.faceAction(id);
            });
        }
        h->addWidget(menuButton(kglyphs::text(kglyphs::kMenu),
                                QStringLiteral("Face actions (") + face.id() + u')',
                                QStringLiteral("faceActionsButton"), menu, header));
    }
    // The add-child menu lists only the kinds the registry suggests for this note and context;
    // none means no button.
    const QList<NoteKind> suggested = FaceRegistry::suggestedChildrenFor(note, m_in.context);
    if (!suggested.isEmpty()) {
        auto *menu = new QMenu(header);
        menu->setObjectName(QStringLiteral("addChildMenu"));
        for (NoteKind kind : suggested) {
            QAction *act = menu->addAction(
                kglyphs::icon(char16_t(kindstyle::icon(kind).codePoint), kglyphs::kindColor(kind), 16),
                QStringLiteral("Child · ") + notekind::name(kind));
            act->setData(int(kind));
            connect(act, &QAction::triggered, this, [this, kind] {
                if (m_in.addChild)
                    m_in.addChild(kind);
            });
        }
        h->addWidget(menuButton(kglyphs::text(kglyphs::kAdd),
                                QStringLiteral("Add child (") + face.id() + u')',
                                QStringLiteral("addChildButton"), menu, header));
    }
    if (!m_in.templates.isEmpty()) {
        auto *menu = new QMenu(header);
        menu->setObjectName(QStringLiteral("templateMenu"));
        menu->setToolTipsVisible(true);
        for (const KnowledgeTemplate &t : std::as_const(m_in.templates)) {
            QString text = t.name + QStringLiteral(" — ") + t.description;
            if (t.isCustom)
                text += QStringLiteral("  · custom");
            QAction *act = menu->addAction(
                kglyphs::icon(char16_t(kindstyle::icon(t.kind).codePoint), kglyphs::kindColor(t.kind), 16),
                text);
            act->setData(t.id);
            act->setToolTip(t.description);
            // The template is held by value, so the action still applies it after m_in.templates
            // has been replaced.
            const KnowledgeTemplate copy = t;
            connect(act, &QAction::triggered, this, [this, copy] {
                if (m_in.applyTemplate)
                    m_in.applyTemplate(copy);
            });
        }
        h->addWidget(menuButton(kglyphs::text(kglyphs::kDashboard), QStringLiteral("From template"),
                                QStringLiteral("templateButton"), menu, header));
    }
    auto *asTemplate = glyphButton(kglyphs::kBookmarkAdd, QStringLiteral("Save this node as custom template"),
                                   QStringLiteral("saveAsTemplateButton"), header);
    connect(asTemplate, &QToolButton::clicked, this, [this] {
        if (m_in.saveAsTemplate)
            m_in.saveAsTemplate();
    });
    h->addWidget(asTemplate);
    m_save = new QPushButton(header);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setCursor(Qt::PointingHandCursor);
    // A read-only face gets a disabled button and no click handler.
    if (face.readOnly()) {
        m_save->setText(QStringLiteral("Read-only"));
        m_save->setEnabled(false);
    } else {
        m_save->setText(m_dirty ? QStringLiteral("Save ·") : QStringLiteral("Save"));
        // Unlike saveIfDirty, the button calls save even when nothing is dirty.
        connect(m_save, &QPushButton::clicked, this, [this] {
            QPointer<KnowledgeNodePage> self(this);
            if (m_in.save)
                m_in.save();
            if (self) {
                m_dirty = true;
                syncDirty();
            }
        });
    }
    h->addWidget(m_save);
    return header;
}

QString KnowledgeNodePage::fieldsChipLabel(const Note &note)
{
    // Three fields read "Fields (3)"; none reads just "Fields".
    return note.fields.isEmpty() ? QStringLiteral("Fields")
                                 : QStringLiteral("Fields (%1)").arg(note.fields.size());
}

QString KnowledgeNodePage::linksChipLabel(const Note &note)
{
    return note.links.isEmpty() ? QStringLiteral("Links")
                                : QStringLiteral("Links (%1)").arg(note.links.size());
}

QWidget *KnowledgeNodePage::buildChips()
{
    const Note &note = *m_in.note;
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("chipsRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto *fields = new ChipButton(fieldsChipLabel(note), row);
    fields->setObjectName(QStringLiteral("fieldsChip"));
    // The chip looks selected while its pane is open in the dock.
    fields->setSelectedLook(m_dockTab == DeepNoteChromeTab::Fields);
    connect(fields, &ChipButton::tapped, this, [this] { openFields(true); });
    // A tap always opens a nested page. A long press on a note with 7 fields opens one too, but
    // with 6 or fewer it toggles the dock.
    connect(fields, &ChipButton::longPressed, this,
            [this] { openFields(m_in.note && m_in.note->fields.size() > kNestedFieldThreshold); });
    auto *links = new ChipButton(linksChipLabel(note), row);
    links->setObjectName(QStringLiteral("linksChip"));
    links->setSelectedLook(m_dockTab == DeepNoteChromeTab::Links);
    connect(links, &ChipButton::tapped, this, [this] { openLinks(true); });
    connect(links, &ChipButton::longPressed, this,
            [this] { openLinks(m_in.note && m_in.note->links.size() > kNestedFieldThreshold); });
    auto *meta = new ChipButton(QStringLiteral("Meta"), row);
    meta->setObjectName(QStringLiteral("metaChip"));
    meta->setSelectedLook(m_dockTab == DeepNoteChromeTab::Meta);
    connect(meta, &ChipButton::tapped, this, [this] { openMeta(true); });
    // A long press on Meta always toggles the dock.
    connect(meta, &ChipButton::longPressed, this, [this] { openMeta(false); });
    auto *focus =
        new ChipButton(m_in.focusMode ? QStringLiteral("Show tree") : QStringLiteral("Focus body"), row);
    focus->setIcon(kglyphs::icon(m_in.focusMode ? kglyphs::kFullscreenExit : kglyphs::kFullscreen,
                                 TallowickColors::gold(), 16));
    focus->setObjectName(QStringLiteral("focusChip"));
    focus->setSelectedLook(m_in.focusMode);
    connect(focus, &ChipButton::tapped, this, &KnowledgeNodePage::chooseFocus);
    connect(focus, &ChipButton::longPressed, this, &KnowledgeNodePage::chooseFocus);
    h->addWidget(fields);
    h->addWidget(links);
    h->addWidget(meta);
    h->addWidget(focus);
    h->addStretch(1);
    return row;
}

QString KnowledgeNodePage::tagLabel(const QString &tag)
{
    // A 20-character tag shows as its first 18 characters plus an ellipsis.
    if (tag.size() > kTagLabelLimit)
        return tag.left(kTagLabelLimit) + QStringLiteral("…");
    return tag;
}

QWidget *KnowledgeNodePage::buildTags()
{
    const Note &note = *m_in.note;
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("tagsRow"));
    auto *flow = new FlowLayout(row);
    flow->setContentsMargins(0, 0, 0, 0);
    // "No tags" is shown alone, and the "+ Tag" button still follows.
    if (note.tagIds.isEmpty()) {
        auto *none = plainLabel(QStringLiteral("No tags"), row, true);
        none->setObjectName(QStringLiteral("noTags"));
        flow->addWidget(none);
    }
    for (qsizetype i = 0; i < note.tagIds.size() && i < kTagChipsShown; ++i) {
        // The tag is copied so the remove handler keeps its own value.
        const QString tag = note.tagIds.at(i);
        auto *chip = new QFrame(row);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setProperty("tag", tag);
        auto *h = new QHBoxLayout(chip);
        h->setContentsMargins(8, 0, 0, 0);
        h->setSpacing(0);
        auto *label = plainLabel(tagLabel(tag), chip);
        label->setObjectName(QStringLiteral("tagLabel"));
        label->setToolTip(tag);
        h->addWidget(label);
        auto *remove =
            glyphButton(kglyphs::kClose, QStringLiteral("Remove tag"), QStringLiteral("tagRemove"), chip);
        remove->setFont(TallowickTheme::iconFont(14));
        // Removal goes through toggleTag with a tag the note already has.
        connect(remove, &QToolButton::clicked, this, [this, tag] {
            if (m_in.toggleTag)
                m_in.toggleTag(tag);
        });
        h->addWidget(remove);
        flow->addWidget(chip);
    }
    // With 9 tags, six chips are shown plus "+3", whose tooltip lists the last three.
    if (note.tagIds.size() > kTagChipsShown) {
        auto *more = plainLabel(QStringLiteral("+%1").arg(note.tagIds.size() - kTagChipsShown), row, true);
        more->setObjectName(QStringLiteral("tagOverflow"));
        more->setToolTip(note.tagIds.mid(kTagChipsShown).join(QStringLiteral(", ")));
        flow->addWidget(more);
    }
    auto *add = new QPushButton(QStringLiteral("+ Tag"), row);
    add->setObjectName(QStringLiteral("addTagChip"));
    add->setProperty("tallowickOutlined", true);
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &KnowledgeNodePage::askTag);
    flow->addWidget(add);
    return row;
}

void KnowledgeNodePage::askTag()
{
    // Without injected dialogs, the shared standard runner is used.
    DialogRunner *dialogs = m_in.dialogs ? m_in.dialogs : &DialogRunner::standard();
    QPointer<KnowledgeNodePage> self(this);
    dialogs->askText(this, QStringLiteral("Add tag"), QStringLiteral("topic, project, …"), QString(),
                     QStringLiteral("Add"), [self](std::optional<QString> text) {
                         // The answer may come after the page is gone, or be nothing when
                         // cancelled; both are ignored.
                         if (!self || !text)
                             return;
                         // Surrounding spaces are trimmed, and a blank answer adds nothing.
                         const QString tag = text->trimmed();
                         if (tag.isEmpty())
                             return;
                         if (self->m_in.toggleTag)
                             self->m_in.toggleTag(tag);
                     });
}

QString KnowledgeNodePage::fieldsChipText() const
{
    // These readers find the rebuilt widgets by object name and return empty results when they are
    // absent.
    auto *chip = m_chips ? m_chips->findChild<ChipButton *>(QStringLiteral("fieldsChip")) : nullptr;
    return chip ? chip->text() : QString();
}

QString KnowledgeNodePage::linksChipText() const
{
    auto *chip = m_chips ? m_chips->findChild<ChipButton *>(QStringLiteral("linksChip")) : nullptr;
    return chip ? chip->text() : QString();
}

QStringList KnowledgeNodePage::tagChipTexts() const
{
    QStringList out;
    if (!m_tags)
        return out;
    for (QLabel *label : m_tags->findChildren<QLabel *>(QStringLiteral("tagLabel")))
        out.append(label->text());
    return out;
}

QString KnowledgeNodePage::tagOverflowText() const
{
    auto *label = m_tags ? m_tags->findChild<QLabel *>(QStringLiteral("tagOverflow")) : nullptr;
    return label ? label->text() : QString();
}

// Returns a new pane owned by the caller, or null for None.
KnowledgePane *KnowledgeNodePage::makePane(DeepNoteChromeTab tab, bool nested)
{
    switch (tab) {
    case DeepNoteChromeTab::Fields:
        // Each change on the fields pane runs onFieldsChanged.
        return new KnowledgeFieldsPage(
            m_in.note, [this] { onFieldsChanged(); }, m_in.knowledgeDialogs, nested);
    case DeepNoteChromeTab::Links:
        return new KnowledgeLinksPage(m_in.note, m_in.resolve, m_in.select, nested);
    case DeepNoteChromeTab::Meta:
        return new KnowledgeMetaPage(m_in.note, m_in.message, nested);
    case DeepNoteChromeTab::None:
        break;
    }
    return nullptr;
}

void KnowledgeNodePage::onFieldsChanged()
{
    QPointer<KnowledgeNodePage> self(this);
    // A change on the fields pane is stored at once, read-only face or not.
    if (m_in.save)
        m_in.save();
    // save may lead to this page being destroyed; then nothing more is touched.
    if (!self)
        return;
    // The chip row is rebuilt so the Fields count follows the change.
    replace(m_chips, buildChips(), 2);
    syncDirty();
}

void KnowledgeNodePage::toggleDock(DeepNoteChromeTab tab)
{
    // Choosing the open tab closes the dock, and choosing another one switches to it: Links while
    // Fields is open shows Links.
    m_dockTab = (m_dockTab == tab) ? DeepNoteChromeTab::None : tab;
    m_dock->show(m_dockTab, m_dockTab == DeepNoteChromeTab::None ? nullptr : makePane(m_dockTab, false));
    // The chips are rebuilt so their selected look matches the dock.
    replace(m_chips, buildChips(), 2);
}

void KnowledgeNodePage::openFields(bool nested)
{
    if (nested)
        pushNested(makePane(DeepNoteChromeTab::Fields, true));
    else
        toggleDock(DeepNoteChromeTab::Fields);
}

void KnowledgeNodePage::openLinks(bool nested)
{
    if (nested)
        pushNested(makePane(DeepNoteChromeTab::Links, true));
    else
        toggleDock(DeepNoteChromeTab::Links);
}

void KnowledgeNodePage::openMeta(bool nested)
{
    if (nested)
        pushNested(makePane(DeepNoteChromeTab::Meta, true));
    else
        toggleDock(DeepNoteChromeTab::Meta);
}

void KnowledgeNodePage::pushNested(QWidget *page)
{
    // makePane returns null for None, which is ignored here.
    if (!page)
        return;
    QPointer<KnowledgeNodePage> self(this);
    // Unsaved edits are stored before the page is covered.
    saveIfDirty();
    // Nothing else owns the unpushed pane, so it is deleted when the page is gone or there is no
    // stack.
    if (!self) {
        delete page;
        return;
    }
    PageStack *stack = PageStack::of(this);
    if (!stack) {
        delete page;
        return;
    }
    // Panes are tracked so that setInputs can pass them a new note.
    if (auto *pane = qobject_cast<KnowledgePane *>(page))
        m_nestedPages.append(pane);
    stack->push(page);
}

void KnowledgeNodePage::popNested()
{
    PageStack *stack = PageStack::of(this);
    if (!stack)
        return;
    // Pages are popped until this one is on top, but the stack's last page is never popped.
    while (stack->count() > 1 && stack->currentWidget() != this)
        stack->pop();
}

void KnowledgeNodePage::chooseFocus()
{
    // Entering or leaving focus mode first closes the dock and every nested page, then hands over
    // to toggleFocus.
    if (m_dockTab != DeepNoteChromeTab::None) {
        m_dockTab = DeepNoteChromeTab::None;
        m_dock->show(DeepNoteChromeTab::None, nullptr);
    }
    popNested();
    if (m_in.toggleFocus)
        m_in.toggleFocus();
}

void KnowledgeNodePage::focusTitle()
{
    m_titleEdit->setFocus(Qt::OtherFocusReason);
    m_titleEdit->selectAll();
}

bool KnowledgeNodePage::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving either field saves pending edits.
    if ((watched == m_titleEdit || watched == m_bodyEdit) && event->type() == QEvent::FocusOut)
        saveIfDirty();
    return StackPage::eventFilter(watched, event);
}

void KnowledgeNodePage::resizeEvent(QResizeEvent *event)
{
    StackPage::resizeEvent(event);
    // The dock's height follows the page's size only while a pane is open.
    if (m_dockTab != DeepNoteChromeTab::None)
        m_dock->updateHeight();
}

} // namespace tallowick
