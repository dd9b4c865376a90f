/*
 * Shows the stored widget configurations as a scrollable list of rows, or a hint label when there
 * are none, with a floating add button, a back arrow, and Esc and Ctrl+N shortcuts. reload
 * rebuilds every row from the service. It runs at construction, whenever the service emits
 * changed, and after each create or delete. Creating goes through a modal dialog whose accepted
 * handler upserts a new config. Deleting is deferred to the event loop because it destroys the row
 * that holds the clicked button. A std::exception thrown by the service in either case becomes a
 * snackBarRequested message rather than escaping.
 */
#include "widgets/widgetconfigscreen.h"

#include "services/widgetconfigservice.h"
#include "shared/glyphs.h"
#include "shared/pagestack.h"
#include "shared/tallowickappbar.h"
#include "theme/tallowicktheme.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallowick {

namespace {

constexpr char16_t kAdd = 0xe145;

// A floating button in the lower right corner of its parent.
class CornerFilter : public QObject
{
public:
    // Parented to the button, so the filter is destroyed with it; it watches the parent page, not
    // the button.
    CornerFilter(QWidget *button, QWidget *parent)
        : QObject(button)
        , m_button(button)
    {
        parent->installEventFilter(this);
    }
    // On each resize of the watched page the button is placed 24 pixels in from the right and
    // bottom edges: a 400 by 300 page and a 56 pixel button put it at (320, 220). raise keeps it
    // above siblings such as the list. Returning false lets the page still handle its own resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *w = static_cast<QWidget *>(watched);
            m_button->move(w->width() - m_button->width() - 24, w->height() - m_button->height() - 24);
            m_button->raise();
        }
        return false;
    }

private:
    QWidget *m_button;
};

} // namespace

WidgetConfigScreen::WidgetConfigScreen(WidgetConfigService &service, QWidget *parent)
    : StackPage(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("widgetConfigScreen"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TallowickAppBar(QStringLiteral("Widgets"), {}, false, this);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFont(TallowickTheme::iconFont(22));
    back->setText(glyphs::text(glyphs::kArrowBack));
    back->setToolTip(QStringLiteral("Back (Esc)"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, &WidgetConfigScreen::goBack);
    // The back arrow goes first in the app bar's row only when the bar is laid out by a
    // QHBoxLayout; otherwise it is not inserted into any layout.
    if (auto *row = qobject_cast<QHBoxLayout *>(bar->layout()))
        row->insertWidget(0, back, 0, Qt::AlignVCenter);
    layout->addWidget(bar);

    // Index 0 is the hint label and index 1 the scroll area; reload chooses between them by these
    // indexes.
    m_body = new QStackedWidget(this);
    m_empty =
        new QLabel(QStringLiteral("No widget configs yet.\n\nModes: Normal, Live Sprint, Folder, Pinned, "
                                  "Custom selection, Polymorphic (time-based).\nWidgets are glance + "
                                  "quick actions only."),
                   m_body);
    m_empty->setObjectName(QStringLiteral("noWidgetConfigs"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(24, 24, 24, 24);
    m_body->addWidget(m_empty);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("widgetConfigList"));
    scroll->setWidgetResizable(true);
    m_rows = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(m_rows);
    // The 88 pixel bottom margin leaves room under the last row for the 56 pixel add button plus
    // its 24 pixel corner gap (80 pixels), so at the end of the scroll the button need not cover a
    // row.
    m_rowLayout->setContentsMargins(8, 8, 8, 88);
    m_rowLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    m_body->addWidget(scroll);
    layout->addWidget(m_body, 1);

    m_add = new QPushButton(glyphs::text(kAdd), this);
    m_add->setObjectName(QStringLiteral("newWidgetConfig"));
    m_add->setToolTip(QStringLiteral("New widget config (Ctrl+N)"));
    m_add->setFont(TallowickTheme::iconFont(24));
    m_add->setFixedSize(56, 56);
    m_add->setStyleSheet(QStringLiteral("padding: 0px; border-radius: 16px;"));
    m_add->setCursor(Qt::PointingHandCursor);
    // The button sits outside every layout; this filter alone positions it, on each resize of this
    // page.
    new CornerFilter(m_add, this);
    connect(m_add, &QPushButton::clicked, this, &WidgetConfigScreen::createConfig);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // WidgetWithChildrenShortcut limits Esc and Ctrl+N to when focus is on this page or one of its
    // children, so other pages do not trigger them.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &WidgetConfigScreen::goBack);
    auto *create = new QShortcut(QKeySequence::New, this);
    create->setContext(Qt::WidgetWithChildrenShortcut);
    connect(create, &QShortcut::activated, this, &WidgetConfigScreen::createConfig);

    // Any change in the service, made here or elsewhere, rebuilds the list.
    connect(&m_service, &WidgetConfigService::changed, this, &WidgetConfigScreen::reload);
    reload();
}

void WidgetConfigScreen::goBack()
{
    // When PageStack::of finds no stack, going back does nothing.
    if (PageStack *stack = PageStack::of(this))
        stack->popPage(this);
}

bool WidgetConfigScreen::isEmptyShown() const
{
    // True exactly while the hint label, not the list, is the stacked widget's current page.
    return m_body->currentWidget() == m_empty;
}

QStringList WidgetConfigScreen::shownTitles() const
{
    QStringList out;
    // findChildren searches the row container recursively by object name; reload deletes old rows
    // outright, so only the current rows' labels are found.
    for (auto *label : m_rows->findChildren<QLabel *>(QStringLiteral("widgetConfigTitle")))
        out.append(label->text());
    return out;
}

void WidgetConfigScreen::reload()
{
    // Empties the layout of rows, dividers and the trailing stretch; the stretch item has no
    // widget, so delete receives null for it, which does nothing.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<WidgetConfig> configs = m_service.configs();
    const QColor muted = TallowickTheme::current().mutedText;
    for (qsizetype i = 0; i < configs.size(); ++i) {
        const WidgetConfig &config = configs.at(i);
        // A divider goes before every row but the first, so n configs give n−1 dividers.
        if (i > 0) {
            auto *divider = new QFrame(m_rows);
            divider->setFrameShape(QFrame::HLine);
            m_rowLayout->addWidget(divider);
        }
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("widgetConfigRow"));
        row->setMinimumHeight(60);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 6, 8, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(config.title, row);
        title->setObjectName(QStringLiteral("widgetConfigTitle"));
        title->setTextFormat(Qt::PlainText);
        auto *mode = new QLabel(widgetmode::label(config.mode), row);
        mode->setObjectName(QStringLiteral("widgetConfigMode"));
        QPalette pal = mode->palette();
        pal.setColor(QPalette::WindowText, muted);
        mode->setPalette(pal);
        texts->addWidget(title);
        texts->addWidget(mode);
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("deleteWidgetConfig"));
        remove->setText(glyphs::text(glyphs::kDelete));
        remove->setFont(TallowickTheme::iconFont(20));
        remove->setToolTip(QStringLiteral("Delete"));
        remove->setCursor(Qt::PointingHandCursor);
        // The uuid is copied by value into the lambdas, because config refers into a local list
        // that is gone by the time a click is handled.
        const QString uuid = config.uuid;
        // Deferred: deleting rebuilds the rows, this button among them.
        connect(remove, &QToolButton::clicked, this,
                [this, uuid] { QTimer::singleShot(0, this, [this, uuid] { deleteConfig(uuid); }); });
        h->addLayout(texts, 1);
        h->addWidget(remove);
        m_rowLayout->addWidget(row);
    }
    m_rowLayout->addStretch(1);
    // 0 shows the hint label and 1 the list, matching the order in which they were added to
    // m_body.
    m_body->setCurrentIndex(configs.isEmpty() ? 0 : 1);
}

void WidgetConfigScreen::deleteConfig(const QString &uuid)
{
    // A failed remove is reported through the snack bar; the list is rebuilt either way, so it
    // matches whatever the service now holds.
    try {
        m_service.remove(uuid);
    } catch (const std::exception &e) {
        Q_EMIT snackBarRequested(QStringLiteral("Delete failed: ") + QString::fromUtf8(e.what()));
    }
    reload();
}

void WidgetConfigScreen::createConfig()
{
    // Parented to the top-level window rather than to this page, and deleted on close; open()
    // below returns at once, so the result arrives through accepted.
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("newWidgetConfigDialog"));
    dialog->setWindowTitle(QStringLiteral("New widget config"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMinimumWidth(380);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = new QLabel(QStringLiteral("New widget config"), dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge));
    layout->addWidget(heading);
    auto *form = new QFormLayout;
    auto *title = new QLineEdit(kDefaultTitle, dialog);
    title->setObjectName(QStringLiteral("widgetTitleField"));
    auto *mode = new QComboBox(dialog);
    mode->setObjectName(QStringLiteral("widgetModeField"));
    // Each item carries its mode as an int, which is read back and cast to WidgetMode on accept.
    for (WidgetMode m : widgetmode::kAll)
        mode->addItem(widgetmode::label(m), int(m));
    form->addRow(QStringLiteral("Title"), title);
    form->addRow(QStringLiteral("Mode"), mode);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("tallowickOutlined", true);
    auto *ok = new QPushButton(QStringLiteral("Create"), dialog);
    ok->setObjectName(QStringLiteral("create"));
    ok->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The dialog is not a child of this page, so the handler checks that the screen still exists
    // before touching it.
    QPointer<WidgetConfigScreen> self(this);
    connect(dialog, &QDialog::accepted, this, [self, title, mode] {
        if (!self)
            return;
        // A title left blank, or holding only spaces, falls back to kDefaultTitle.
        const QString text = title->text().trimmed();
        const auto chosen = WidgetMode(mode->currentData().toInt());
        try {
            self->m_service.upsert(WidgetConfig::create(chosen, text.isEmpty() ? kDefaultTitle : text));
        } catch (const std::exception &e) {
            Q_EMIT self->snackBarRequested(QStringLiteral("Create failed: ") + QString::fromUtf8(e.what()));
        }
        self->reload();
    });
    dialog->open();
    // Selecting the default title lets the first keystroke replace it.
    title->selectAll();
    title->setFocus();
}

} // namespace tallowick
