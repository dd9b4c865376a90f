/*
 * Builds the modal import dialog: a paste field and three buttons that reject, accept with the
 * field's text, or only announce that a file should be opened. The owner answers that announcement
 * by reading a file and calling acceptFileText, which accepts at once. After that, importText
 * returns the file's text and no longer looks at the field. The dialog itself only holds the text
 * until the owner reads importText after acceptance.
 */
#include "settings/importbackupdialog.h"

#include "theme/tallowicktheme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallowick {

ImportBackupDialog::ImportBackupDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("importBackupDialog"));
    setWindowTitle(QStringLiteral("Import backup"));
    setModal(true);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Import backup"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge));
    layout->addWidget(title);
    auto *body = new QLabel(QStringLiteral("Paste your exported backup text below. Existing notes are kept; "
                                           "matching ones are updated. Nothing is ever deleted."),
                            this);
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    layout->addWidget(body);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("backupField"));
    m_field->setPlaceholderText(QStringLiteral("Paste backup JSON here…"));
    // Tab moves the focus on instead of typing a tab character, so keyboard users can reach the
    // buttons from the field.
    m_field->setTabChangesFocus(true);
    // Four to eight lines of text, plus the field's padding.
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    // The extra 28 pixels cover the field's padding. With a 17-pixel line spacing, the field can
    // be 96 to 164 pixels tall.
    m_field->setMinimumHeight(4 * line + 28);
    m_field->setMaximumHeight(8 * line + 28);
    layout->addWidget(m_field);

    auto *row = new QHBoxLayout;
    auto *open = new QPushButton(QStringLiteral("Open file…"), this);
    open->setObjectName(QStringLiteral("openFile"));
    open->setProperty("tallowickOutlined", true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("tallowickOutlined", true);
    auto *import = new QPushButton(QStringLiteral("Import"), this);
    import->setObjectName(QStringLiteral("import"));
    row->addWidget(open);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(import);
    layout->addLayout(row);
    // Nothing is opened here. The owner shows the file dialog and hands the text back through
    // acceptFileText.
    connect(open, &QPushButton::clicked, this, &ImportBackupDialog::openFileRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(import, &QPushButton::clicked, this, &QDialog::accept);
    m_field->setFocus();
}

void ImportBackupDialog::setPastedText(const QString &text)
{
    m_field->setPlainText(text);
}

QString ImportBackupDialog::importText() const
{
    // Once a file has been accepted, the field is ignored even if it still holds pasted text.
    return m_fromFile ? m_fileText : m_field->toPlainText();
}

void ImportBackupDialog::acceptFileText(const QString &text)
{
    m_fileText = text;
    // Set before accept, so anything reacting to the accepted signal already gets the file's text
    // from importText.
    m_fromFile = true;
    accept();
}

} // namespace tallowick
