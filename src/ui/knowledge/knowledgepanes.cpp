/*
 * Builds the side panels of a knowledge note and the dock that holds them: a chip button that
 * tells a tap from a long press, a base pane with a title bar over a scrolling body, the Fields,
 * Links and Meta panes, and the dock. Each pane draws its content in refresh(), which gets a fresh
 * body layout from newBody(), and each constructor calls refresh() once. The Fields pane writes
 * edits straight into the note's fields, then calls its change callback, then redraws. The dock
 * holds at most one pane at a time, deletes the one it replaces, and sizes itself from the window
 * height.
 */
#include "knowledge/knowledgepanes.h"

#include "knowledge/knowledgedialogs.h"
#include "knowledge/knowledgeglyphs.h"
#include "shared/pagestack.h"
#include "theme/tallowickcolors.h"
#include "theme/tallowicktheme.h"
#include "util/isotime.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tallowick {

namespace {

// Icon-font tool button whose text is the glyph; the parent owns it under Qt's parent rules, and
// the object name lets other code find the button by name.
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

// Plain text so note content is never read as rich text; the muted colour is read from the theme
// once, when the label is made, so a theme switch only shows after the pane rebuilds.
QLabel *mutedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, TallowickTheme::current().mutedText);
    label->setPalette(pal);
    return label;
}

} // namespace

// ChipButton ------------------------------------------------------------

ChipButton::ChipButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_timer(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    setSelectedLook(false);
    // Single shot: holding past kLongPressMs fires once, and m_fired then marks the click that Qt
    // sends on release so it can be dropped.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kLongPressMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_fired = true;
        Q_EMIT longPressed();
    });
    // A click that ends a long press clears the flag and emits nothing, so one press never counts
    // as both longPressed and tapped.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_fired) {
            m_fired = false;
            return;
        }
        Q_EMIT tapped();
    });
}

void ChipButton::setSelectedLook(bool selected)
{
    // Unselected chips take the outlined look; a selected chip is filled.
    setProperty("tallowickOutlined", !selected);
    setProperty("knowledgeChip", true);
    // Styled by the node page's sheet; a changed look needs a fresh polish.
    if (testAttribute(Qt::WA_WState_Polished)) {
        style()->unpolish(this);
        style()->polish(this);
    }
}

void ChipButton::mousePressEvent(QMouseEvent *event)
{
    // Cleared on every press, so a flag left by a long press whose click never came (released
    // outside the button) cannot swallow the next tap.
    m_fired = false;
    if (event->button() == Qt::LeftButton)
        m_timer->start();
    QPushButton::mousePressEvent(event);
}

void ChipButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing before the interval ends stops the timer, so a short press only ever reaches
    // tapped.
    m_timer->stop();
    QPushButton::mouseReleaseEvent(event);
}

void ChipButton::contextMenuEvent(QContextMenuEvent *event)
{
    // Right-click, or the platform's context gesture, is a second route to longPressed; it is
    // accepted so parent widgets don't also open a menu.
    event->accept();
    Q_EMIT longPressed();
}

// KnowledgePane ---------------------------------------------------------

KnowledgePane::KnowledgePane(NotePtr note, bool nested, QWidget *parent)
    : QWidget(parent)
    , m_note(std::move(note))
    , m_nested(nested)
{
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("paneBar"));
    auto *bar = new QHBoxLayout(m_bar);
    // A nested pane has a back button at its left edge, so its left margin shrinks from 12 to 4.
    bar->setContentsMargins(nested ? 4 : 12, 4, 8, 4);
    if (nested) {
        auto *back = glyphButton(kglyphs::kArrowBack, QStringLiteral("Back"), QStringLiteral("paneBack"), m_bar);
        // Pops this pane from the nearest enclosing page stack; with no stack above it, the click
        // does nothing.
        connect(back, &QToolButton::clicked, this, [this] {
            if (PageStack *stack = PageStack::of(this))
                stack->popPage(this);
        });
        bar->addWidget(back);
    }
    m_title = new QLabel(m_bar);
    m_title->setObjectName(QStringLiteral("paneTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleMedium));
    // The title takes all spare width, so actions added later by addBarAction sit at the right end
    // of the bar.
    bar->addWidget(m_title, 1);
    layout->addWidget(m_bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget and no horizontal bar, the body always matches the viewport width,
    // and wrapped labels wrap instead of scrolling sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
}

void KnowledgePane::setNote(const NotePtr &note)
{
    m_note = note;
    refresh();
}

void KnowledgePane::setBarTitle(const QString &title)
{
    m_title->setText(title);
}

void KnowledgePane::addBarAction(QWidget *action)
{
    // Relies on the bar's layout being the QHBoxLayout made in the constructor; each action is
    // appended after the title and any earlier actions.
    static_cast<QHBoxLayout *>(m_bar->layout())->addWidget(action);
}

QVBoxLayout *KnowledgePane::newBody()
{
    // The old body is hidden now but deleted later: refresh can run from a click on a button
    // inside that body, and deleting it at once would destroy the sender while its signal is still
    // running.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // No parent yet; setWidget reparents the body into the scroll area's viewport.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("paneBody"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(6);
    m_scroll->setWidget(body);
    return layout;
}

// Fields ----------------------------------------------------------------

KnowledgeFieldsPage::KnowledgeFieldsPage(NotePtr note, std::function<void()> onChange, KnowledgeDialogs *dialogs,
                                         bool nested, QWidget *parent)
    : KnowledgePane(std::move(note), nested, parent)
    , m_onChange(std::move(onChange))
    , m_dialogs(dialogs ? dialogs : &KnowledgeDialogs::standard())
{
    setObjectName(nested ? QStringLiteral("knowledgeFieldsPage") : QStringLiteral("knowledgeFieldsPane"));
    setBarTitle(QStringLiteral("Fields"));
    auto *add = glyphButton(kglyphs::kAdd, QStringLiteral("Add field"), QStringLiteral("addFieldButton"), this);
    connect(add, &QToolButton::clicked, this, &KnowledgeFieldsPage::addField);
    addBarAction(add);
    refresh();
}

void KnowledgeFieldsPage::refresh()
{
    QVBoxLayout *layout = newBody();
    QWidget *body = layout->parentWidget();
    // A missing note and a note with no fields show the same placeholder.
    if (!m_note || m_note->fields.isEmpty()) {
        auto *empty = mutedLabel(
            QStringLiteral("No fields yet.\nKey/value chrome lives here — body stays on the node page."), body);
        empty->setObjectName(QStringLiteral("fieldsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty);
        layout->addStretch(1);
        return;
    }
    // Rows are sorted by key, so the order does not depend on the field container; for example,
    // keys "zeta" and "alpha" show "alpha" first.
    QList<std::pair<QString, QString>> entries(m_note->fields.begin(), m_note->fields.end());
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[key, value] : std::as_const(entries)) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("fieldRow"));
        row->setProperty("fieldKey", key);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *k = new QLabel(key, row);
        k->setTextFormat(Qt::PlainText);
        QFont bold = k->font();
        bold.setWeight(QFont::DemiBold);
        k->setFont(bold);
        k->setMinimumWidth(110);
        // An empty value shows as a dash, so the row never looks blank.
        auto *v = mutedLabel(value.isEmpty() ? QStringLiteral("—") : value, row);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *edit = glyphButton(kglyphs::kEdit, QStringLiteral("Edit field"), QStringLiteral("editFieldButton"), row);
        // The key is copied into the lambda because the loop binding refers to entries, which is
        // gone once refresh returns.
        const QString keyCopy = key;
        connect(edit, &QToolButton::clicked, this, [this, keyCopy] { editField(keyCopy); });
        h->addWidget(k);
        h->addWidget(v, 1);
        h->addWidget(edit);
        layout->addWidget(row);
    }
    layout->addStretch(1);
}

void KnowledgeFieldsPage::addField()
{
    QPointer<KnowledgeFieldsPage> self(this);
    // The dialog answers through a callback, so the page may be gone by then; the QPointer guard
    // and the null checks make a cancelled dialog (no entry) or a missing note a no-op.
    m_dialogs->addField(this, [self](std::optional<KnowledgeDialogs::FieldEntry> entry) {
        if (!self || !entry || !self->m_note)
            return;
        // Keys are trimmed and a key that trims to empty is dropped; the value is stored exactly
        // as typed.
        const QString key = entry->key.trimmed();
        if (key.isEmpty())
            return;
        self->m_note->fields.set(key, entry->value);
        if (self->m_onChange)
            self->m_onChange();
        // Checked again because m_onChange may have deleted or rebuilt the page.
        if (self)
            self->refresh();
    });
}

void KnowledgeFieldsPage::editField(const QString &key)
{
    if (!m_note)
        return;
    QPointer<KnowledgeFieldsPage> self(this);
    m_dialogs->editField(this, key, m_note->fields.value(key),
                         [self, key](KnowledgeDialogs::EditChoice choice, const QString &value) {
                             if (!self || !self->m_note)
                                 return;
                             if (choice == KnowledgeDialogs::EditChoice::Cancel)
                                 return;
                             if (choice == KnowledgeDialogs::EditChoice::Save) {
                                 // Save only rewrites a key that still exists, so saving a field
                                 // that was removed elsewhere while the dialog was open cannot
                                 // bring it back.
                                 if (!self->m_note->fields.contains(key))
                                     return;
                                 self->m_note->fields.set(key, value);
                             } else {
                                 self->m_note->fields.remove(key);
                             }
                             if (self->m_onChange)
                                 self->m_onChange();
                             if (self)
                                 self->refresh();
                         });
}

// Links -----------------------------------------------------------------

KnowledgeLinksPage::KnowledgeLinksPage(NotePtr note, std::function<NotePtr(const QString &)> resolve,
                                       std::function<void(const NotePtr &)> select, bool nested, QWidget *parent)
    : KnowledgePane(std::move(note), nested, parent)
    , m_resolve(std::move(resolve))
    , m_select(std::move(select))
{
    setObjectName(nested ? QStringLiteral("knowledgeLinksPage") : QStringLiteral("knowledgeLinksPane"));
    refresh();
}

void KnowledgeLinksPage::refresh()
{
    // The bar shows the count even when it is zero, e.g. "Links (3)" or "Links (0)"; a missing
    // note counts as no links.
    const qsizetype count = m_note ? m_note->links.size() : 0;
    setBarTitle(QStringLiteral("Links (%1)").arg(count));
    QVBoxLayout *layout = newBody();
    QWidget *body = layout->parentWidget();
    if (count == 0) {
        auto *empty = mutedLabel(
            QStringLiteral("No typed links yet.\nRelated · cites · weave edges live on this page."), body);
        empty->setObjectName(QStringLiteral("linksEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty);
        layout->addStretch(1);
        return;
    }
    for (const NoteLink &link : std::as_const(m_note->links)) {
        // When the id does not resolve (or there is no resolver), the row shows the raw target id
        // and is disabled, so only resolved links navigate.
        const NotePtr target = m_resolve ? m_resolve(link.targetNoteId) : nullptr;
        const QString title = target ? target->displayTitle() : link.targetNoteId;
        // Two-line button: the target's title, then the relation name.
        auto *row = new QPushButton(title + QStringLiteral("\n") + link.rel, body);
        row->setObjectName(QStringLiteral("linkRow"));
        row->setFlat(true);
        row->setProperty("tallowickOutlined", true);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 12px; border-radius: 10px;"));
        row->setEnabled(bool(target));
        if (target) {
            row->setCursor(Qt::PointingHandCursor);
            // The resolved NotePtr is captured by value, so the row keeps pointing at the same
            // note after the pane redraws.
            connect(row, &QPushButton::clicked, this, [this, target] {
                if (m_select)
                    m_select(target);
            });
        }
        layout->addWidget(row);
    }
    layout->addStretch(1);
}

// Meta ------------------------------------------------------------------

KnowledgeMetaPage::KnowledgeMetaPage(NotePtr note, std::function<void(const QString &)> message, bool nested,
                                     QWidget *parent)
    : KnowledgePane(std::move(note), nested, parent)
    , m_message(std::move(message))
{
    setObjectName(nested ? QStringLiteral("knowledgeMetaPage") : QStringLiteral("knowledgeMetaPane"));
    setBarTitle(QStringLiteral("Meta"));
    refresh();
}

QList<std::pair<QString, QString>> KnowledgeMetaPage::rows(const Note &n)
{
    // Rows in fixed display order; absent optional values, and an empty origin, show as a dash,
    // and a note with no parent shows as root.
    const QString dash = QStringLiteral("—");
    auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    return {
        {QStringLiteral("Kind"), notekind::name(n.noteKind())},
        {QStringLiteral("UUID"), n.uuid},
        {QStringLiteral("Parent"), n.parentNoteId ? *n.parentNoteId : QStringLiteral("— (root)")},
        {QStringLiteral("Sort"), QString::number(n.sortOrder)},
        {QStringLiteral("Version"), QString::number(n.version)},
        {QStringLiteral("Dirty"), n.dirty ? QStringLiteral("yes (awaiting catch-up)") : QStringLiteral("clean")},
        {QStringLiteral("Tombstone"), yesNo(n.tombstone)},
        {QStringLiteral("Origin"), n.origin && !n.origin->isEmpty() ? *n.origin : dash},
        {QStringLiteral("Created"), QString::fromStdString(isotime::format(n.createdAt))},
        {QStringLiteral("Modified"), QString::fromStdString(isotime::format(n.modifiedAt))},
        {QStringLiteral("Tags"), n.tagIds.isEmpty() ? dash : n.tagIds.join(QStringLiteral(", "))},
        {QStringLiteral("Folder"), n.folderId ? *n.folderId : dash},
        {QStringLiteral("Pinned"), yesNo(n.isPinned)},
        {QStringLiteral("Locked"), yesNo(n.isLocked)},
    };
}

void KnowledgeMetaPage::refresh()
{
    QVBoxLayout *layout = newBody();
    QWidget *body = layout->parentWidget();
    // Without a note the body stays empty and the bar keeps its "Meta" title.
    if (!m_note)
        return;
    auto *header = new QWidget(body);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 6);
    auto *icon = new QLabel(kglyphs::kindGlyph(m_note->noteKind()), header);
    icon->setFont(TallowickTheme::iconFont(20));
    QPalette pal = icon->palette();
    pal.setColor(QPalette::WindowText, kglyphs::kindColor(m_note->noteKind()));
    icon->setPalette(pal);
    auto *title = new QLabel(m_note->displayTitle(), header);
    title->setObjectName(QStringLiteral("metaTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleMedium));
    h->addWidget(icon);
    h->addWidget(title, 1);
    layout->addWidget(header);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    int r = 0;
    for (const auto &[label, value] : rows(*m_note)) {
        auto *l = mutedLabel(label, body);
        l->setWordWrap(false);
        auto *v = new QLabel(value, body);
        // Each value label is named after its row, e.g. "meta_UUID", so one value can be looked up
        // by name.
        v->setObjectName(QStringLiteral("meta_") + label);
        v->setTextFormat(Qt::PlainText);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setWordWrap(true);
        grid->addWidget(l, r, 0, Qt::AlignTop);
        grid->addWidget(v, r, 1);
        // Only the UUID row gets a third column, holding a copy button.
        if (label == QLatin1String("UUID")) {
            auto *copy = glyphButton(kglyphs::kContentCopy, QStringLiteral("Copy UUID"),
                                     QStringLiteral("copyUuidButton"), body);
            copy->setFont(TallowickTheme::iconFont(16));
            // Captured by value, so the button copies the UUID shown when this body was built.
            const QString uuid = value;
            connect(copy, &QToolButton::clicked, this, [this, uuid] {
                QGuiApplication::clipboard()->setText(uuid);
                if (m_message)
                    m_message(QStringLiteral("UUID copied"));
            });
            grid->addWidget(copy, r, 2);
        }
        ++r;
    }
    // The value column takes the spare width; labels and the copy button keep their natural size.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
}

// Dock ------------------------------------------------------------------

DeepNoteChromeDock::DeepNoteChromeDock(double fraction, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("deepNoteChromeDock"));
    m_layout->setContentsMargins(6, 6, 6, 6);
    // Starts hidden at zero height, so it takes no room in the page until a pane is shown.
    setVisible(false);
    setFixedHeight(0);
}

int DeepNoteChromeDock::dockHeight() const
{
    const QWidget *w = window();
    // The height comes from the open tab and the window height through deepNoteDockHeight; with no
    // window it is given a height of 0.
    return int(deepNoteDockHeight(m_tab, w ? w->height() : 0, m_fraction));
}

void DeepNoteChromeDock::show(DeepNoteChromeTab tab, KnowledgePane *pane)
{
    // The previous pane is hidden at once but deleted later, because show may be reached from a
    // handler running inside that pane.
    if (m_pane) {
        m_pane->hide();
        m_pane->deleteLater();
        m_pane = nullptr;
    }
    m_tab = tab;
    // None or a null pane closes the dock; a pane passed with None is deleted here, since the dock
    // owns whatever it is handed.
    if (tab == DeepNoteChromeTab::None || !pane) {
        m_tab = DeepNoteChromeTab::None;
        delete pane;
        setVisible(false);
        setFixedHeight(0);
        return;
    }
    m_pane = pane;
    // Adding it to the layout reparents the pane into the dock, which then owns it until the next
    // show.
    m_layout->addWidget(pane);
    // The height is fixed before the dock becomes visible, so it does not first appear at its old
    // height.
    updateHeight();
    setVisible(true);
}

void DeepNoteChromeDock::updateHeight()
{
    setFixedHeight(dockHeight());
}

void DeepNoteChromeDock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by one pixel so the antialiased border stroke is not clipped at the widget edge.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    const bool dark = TallowickTheme::current().isDark();
    // Raised and dark in the dark theme; in the light one a raised paper
    // panel, so the theme's ink stays readable on it.
    p.fillPath(path, dark ? QColor(0x14, 0x12, 0x1C, 235) : QColor(0xFF, 0xFF, 0xFF, 245));
    // A violet border at 35% opacity, drawn over the fill in both themes.
    p.setPen(TallowickColors::withOpacity(TallowickColors::violet(), 0.35));
    p.drawPath(path);
}

} // namespace tallowick
