#include "settings/backupexporteddialog.h"

#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tallowick {

namespace {
// How long one turn of the loop may spend adding slices: under a frame.
constexpr qint64 kFillTurnMs = 12;
} // namespace

BackupExportedDialog::BackupExportedDialog(const QString &backupText, QWidget *parent)
    : QDialog(parent)
    , m_text(backupText)
{
    setObjectName(QStringLiteral("backupExportedDialog"));
    setWindowTitle(QStringLiteral("Backup exported"));
    setModal(true);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Backup exported"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge));
    layout->addWidget(title);
    auto *body =
        new QLabel(QStringLiteral("Copied to your clipboard. Save it somewhere you own — email it to "
                                  "your phone, drop it in a note, or a file. To move your notes to "
                                  "another device, open Tallowick there and tap Import."),
                   this);
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    layout->addWidget(body);

    // Selectable but not editable.
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("backupText"));
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_view->setFont(mono);
    m_view->setMaximumHeight(kMaxTextHeight);
    // Nobody edits this text: filling it records no undo steps.
    m_view->document()->setUndoRedoEnabled(false);
    layout->addWidget(m_view);

    m_fillProgress = new QProgressBar(this);
    m_fillProgress->setObjectName(QStringLiteral("fillProgress"));
    m_fillProgress->setRange(0, 1000);
    m_fillProgress->setTextVisible(false);
    m_fillProgress->setMaximumHeight(4);
    // Its place stays when it hides, so the dialog does not jump at the end.
    QSizePolicy keep = m_fillProgress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_fillProgress->setSizePolicy(keep);
    layout->addWidget(m_fillProgress);

    m_fillTimer = new QTimer(this);
    m_fillTimer->setInterval(0);
    connect(m_fillTimer, &QTimer::timeout, this, &BackupExportedDialog::fillTurn);
    // The top of the text shows with the dialog; the rest follows. The
    // view's cursor sat where the first slice went in and was pushed to its
    // end: back to the start, where later slices leave it alone.
    showSlice();
    m_view->moveCursor(QTextCursor::Start);
    if (isTextShown())
        m_fillProgress->hide();
    else
        m_fillTimer->start();

    m_outcome = new QLabel(this);
    m_outcome->setObjectName(QStringLiteral("saveOutcome"));
    m_outcome->setWordWrap(true);
    m_outcome->setTextFormat(Qt::PlainText);
    m_outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_outcome->hide();
    layout->addWidget(m_outcome);

    auto *row = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("Save to file…"), this);
    save->setObjectName(QStringLiteral("saveToFile"));
    save->setProperty("tallowickOutlined", true);
    auto *copy = new QPushButton(QStringLiteral("Copy again"), this);
    copy->setObjectName(QStringLiteral("copyAgain"));
    copy->setProperty("tallowickOutlined", true);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    row->addWidget(save);
    row->addStretch(1);
    row->addWidget(copy);
    row->addWidget(done);
    layout->addLayout(row);
    connect(save, &QPushButton::clicked, this, &BackupExportedDialog::saveRequested);
    connect(copy, &QPushButton::clicked, this, &BackupExportedDialog::copyAgain);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

void BackupExportedDialog::showSlice()
{
    qsizetype end = std::min(m_shown + kFillSlice, m_text.size());
    // A surrogate pair stays in one slice.
    if (end < m_text.size() && m_text.at(end - 1).isHighSurrogate())
        --end;
    // At the document's end through a cursor of its own, so the view's own
    // cursor and scroll position stay where the reader left them.
    QTextCursor cursor(m_view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_text.mid(m_shown, end - m_shown));
    m_shown = end;
    m_fillProgress->setValue(int(m_shown * 1000 / std::max<qsizetype>(m_text.size(), 1)));
}

void BackupExportedDialog::fillTurn()
{
    QElapsedTimer turn;
    turn.start();
    do
        showSlice();
    while (!isTextShown() && turn.elapsed() < kFillTurnMs);
    if (!isTextShown())
        return;
    m_fillTimer->stop();
    m_fillProgress->hide();
    Q_EMIT textShown();
}

void BackupExportedDialog::copyAgain()
{
    QGuiApplication::clipboard()->setText(m_text);
}

void BackupExportedDialog::showOutcome(const QString &line, bool failed)
{
    m_outcome->setText(line);
    QPalette pal = m_outcome->palette();
    pal.setColor(QPalette::WindowText,
                 failed ? TallowickTheme::current().error : TallowickTheme::current().mutedText);
    m_outcome->setPalette(pal);
    m_outcome->show();
}

QString BackupExportedDialog::outcome() const
{
    return m_outcome->isHidden() ? QString() : m_outcome->text();
}

} // namespace tallowick
