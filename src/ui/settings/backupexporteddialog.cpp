#include "settings/backupexporteddialog.h"

#include "theme/tallowicktheme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallowick {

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

    // A plain-text view lays out lazily, so a backup of many megabytes opens
    // at once; it stays selectable but not editable.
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
    m_view->setPlainText(m_text);
    layout->addWidget(m_view);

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
