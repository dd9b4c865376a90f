/*
 * Builds and runs the pairing sheet inside a scroll area. The constructor lays out both InfoCards,
 * the join-vault checkbox (only when the peer advertises a different vault), the offer-code row,
 * the code field, a hidden error line and the buttons. generate asks the identity service for an
 * offer code. confirm checks only that six digits were typed, then stores trust through trustPeer
 * or trustPeerJoinVault. Every way out goes through finish: confirm succeeding, Cancel, Escape or
 * closing the window. finish emits closed exactly once before closing the dialog.
 */
#include "settings/pairingsheet.h"

#include "services/identityerror.h"
#include "services/identityservice.h"
#include "settings/infocard.h"
#include "settings/togglestyle.h"
#include "theme/tallowicktheme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tallowick {

namespace {

// Shown in the offer label until a code is generated. offerCodeText treats it as "no code".
const QString kNoCode = QStringLiteral("——————");

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// "123456" as "1 2 3 4 5 6": large and spaced, easy to read across a desk.
QString spaced(const QString &code)
{
    // Each character becomes its own entry before joining, so an empty code gives an empty string.
    QStringList letters;
    for (const QChar c : code)
        letters.append(QString(c));
    return letters.join(u' ');
}

} // namespace

// The dialog is parented to the given widget's top-level window, not the widget itself, so
// placeAtBottom measures the whole window. Without a parent, the sheet is a free window and
// placeAtBottom leaves it where Qt puts it.
PairingSheet::PairingSheet(IdentityService &identity, const DiscoveryAdvertisement &ad, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr)
    , m_identity(identity)
    , m_ad(ad)
{
    setObjectName(QStringLiteral("pairingSheet"));
    setWindowTitle(QStringLiteral("Pair with device"));
    setModal(true);
    setStyleSheet(settingsToggleStyle());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    m_content = content;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto *title = new QLabel(QStringLiteral("Pair with device"), content);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setFont(TallowickTheme::current().font(TallowickTheme::TextStyle::TitleLarge));
    layout->addWidget(title);
    layout->addWidget(wrapped(QStringLiteral("Discovery is not access. Confirm fingerprints on both screens, "
                                             "then trust only if this is your device."),
                              content));

    const VaultIdentity &vault = identity.vault();
    const DeviceIdentity &device = identity.device();
    // Built in order: fingerprint, vault (an empty vault id reads "unknown"), then role with host
    // and port joined as "desk:8742" for host desk and port 8742.
    QStringList theirs{QStringLiteral("Fingerprint · ") + ad.fingerprint,
                       QStringLiteral("Vault · ") +
                           (ad.vaultId.isEmpty() ? QStringLiteral("unknown") : ad.vaultId),
                       QStringLiteral("Role · ") + ad.role + QStringLiteral(" · ") + ad.host + u':' +
                           QString::number(ad.port)};
    // The user line is added only when the peer advertises a display name, so the peer's card has
    // three or four lines.
    if (!ad.displayName.isEmpty())
        theirs.append(QStringLiteral("User · ") + ad.displayName);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    auto *theirCard = new InfoCard(ad.deviceName, theirs, false, content);
    theirCard->setObjectName(QStringLiteral("peerCard"));
    auto *ownCard = new InfoCard(QStringLiteral("This device"),
                                 {device.deviceName + QStringLiteral(" · ") + device.fingerprint(),
                                  QStringLiteral("Vault · ") + vault.vaultId},
                                 true, content);
    ownCard->setObjectName(QStringLiteral("ownCard"));
    cards->addWidget(theirCard, 1);
    cards->addWidget(ownCard, 1);
    layout->addLayout(cards);

    // Offered only when the peer names a vault and that vault is not ours. Otherwise m_join stays
    // null, which setJoinVault, isJoinVaultOffered and confirm all check before touching it.
    if (!ad.vaultId.isEmpty() && ad.vaultId != vault.vaultId) {
        m_join = new QCheckBox(QStringLiteral("Join their vault (same person, new device)"), content);
        m_join->setObjectName(QStringLiteral("joinVault"));
        layout->addWidget(m_join);
        auto *note = wrapped(QStringLiteral("Only if this is your other device. Different people must keep "
                                            "separate vaults."),
                             content);
        // The 28-pixel left margin lines the note up under the checkbox's text rather than its
        // box.
        note->setContentsMargins(28, 0, 0, 0);
        QPalette pal = note->palette();
        pal.setColor(QPalette::WindowText, TallowickTheme::current().mutedText);
        note->setPalette(pal);
        layout->addWidget(note);
    }

    layout->addWidget(wrapped(QStringLiteral("Your offer code"), content));
    auto *offerRow = new QHBoxLayout;
    m_offer = new QLabel(kNoCode, content);
    m_offer->setObjectName(QStringLiteral("offerCode"));
    m_offer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big(QStringLiteral("monospace"));
    big.setStyleHint(QFont::Monospace);
    big.setPixelSize(30);
    big.setBold(true);
    m_offer->setFont(big);
    m_generate = new QPushButton(QStringLiteral("Generate"), content);
    m_generate->setObjectName(QStringLiteral("generateCode"));
    m_generate->setProperty("tallowickOutlined", true);
    offerRow->addWidget(m_offer, 1);
    offerRow->addWidget(m_generate);
    layout->addLayout(offerRow);

    m_code = new QLineEdit(content);
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->setPlaceholderText(QStringLiteral("Code shown on the other device"));
    m_code->setToolTip(QStringLiteral("Code shown on the other device"));
    // The length limit and the validator together admit at most six digits. A partial code such as
    // "123" can be typed, but confirm rejects it.
    m_code->setMaxLength(6);
    m_code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_code));
    layout->addWidget(m_code);

    m_error = wrapped(QString(), content);
    m_error->setObjectName(QStringLiteral("pairingError"));
    QPalette errorPal = m_error->palette();
    errorPal.setColor(QPalette::WindowText, TallowickTheme::current().error);
    m_error->setPalette(errorPal);
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Cancel"), content);
    m_cancel->setObjectName(QStringLiteral("cancelPairing"));
    m_cancel->setProperty("tallowickOutlined", true);
    m_confirm = new QPushButton(QStringLiteral("Confirm fingerprints && pair"), content);
    m_confirm->setObjectName(QStringLiteral("confirmPairing"));
    m_confirm->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(m_generate, &QPushButton::clicked, this, &PairingSheet::generate);
    connect(m_confirm, &QPushButton::clicked, this, &PairingSheet::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &PairingSheet::cancel);
    // Escape and closing the window reject the dialog without calling cancel, so this routes them
    // through finish too. When finish itself calls done(Rejected), the rejected signal arrives
    // here again and finish's guard returns at once.
    connect(this, &QDialog::rejected, this, [this] { finish(false); });
}

void PairingSheet::generate()
{
    // On failure, the previous code (or the placeholder) stays shown and the exception text
    // appears in the error line until the next confirm clears it.
    try {
        m_offer->setText(spaced(m_identity.beginPairingOffer()));
    } catch (const std::exception &e) {
        m_error->setText(QString::fromUtf8(e.what()));
        m_error->show();
    }
}

void PairingSheet::setCode(const QString &code)
{
    m_code->setText(code);
}

void PairingSheet::setJoinVault(bool join)
{
    if (m_join)
        m_join->setChecked(join);
}

bool PairingSheet::isJoinVaultOffered() const
{
    return m_join != nullptr;
}

QString PairingSheet::offerCodeText() const
{
    // Undoes spaced: "1 2 3 4 5 6" comes back as "123456", and the placeholder comes back as an
    // empty string.
    return m_offer->text() == kNoCode ? QString() : QString(m_offer->text()).remove(u' ');
}

QString PairingSheet::errorText() const
{
    // A hidden error reads as empty, even though its old text may still be set.
    return m_error->isHidden() ? QString() : m_error->text();
}

void PairingSheet::confirm()
{
    // After finish, or while confirm is disabled by setBusy, another click or Enter does nothing.
    if (m_finished || !m_confirm->isEnabled())
        return;
    // Confirm and Generate are disabled and confirm is relabelled while trust is stored. A failure
    // re-enables them at the end; success closes the sheet instead.
    setBusy(true);
    m_error->hide();
    m_error->clear();
    QString failure;
    // The validator already allows only digits, so only the length is checked here. An empty field
    // or five digits fail before the identity service is called, and nothing is stored.
    if (m_code->text().trimmed().size() != 6) {
        failure = QStringLiteral("Enter the 6-digit code from the other screen");
    } else {
        // Joining also requires that the vaults still differ when confirming. If our vault now
        // matches the advertised one, plain trustPeer is used even with the box ticked.
        try {
            // The advertised fingerprint stands as the expected one: the
            // comparison is the user's, across the two screens.
            if (m_join && m_join->isChecked() && m_ad.vaultId != m_identity.vault().vaultId)
                m_identity.trustPeerJoinVault(m_ad.fingerprint, m_ad);
            else
                m_identity.trustPeer(m_ad.fingerprint, m_ad);
        } catch (const std::exception &e) {
            // Any std::exception from the identity service becomes the shown error, and the sheet
            // stays open for another try.
            failure = QString::fromUtf8(e.what());
        }
    }
    if (failure.isEmpty()) {
        finish(true);
        return;
    }
    m_error->setText(failure);
    m_error->show();
    setBusy(false);
}

void PairingSheet::cancel()
{
    finish(false);
}

void PairingSheet::finish(bool paired)
{
    // Guards against a second close: for example, the rejected signal that done(Rejected) raises
    // below.
    if (m_finished)
        return;
    // Set before emitting, so a slot reacting to closed cannot run finish again.
    m_finished = true;
    Q_EMIT closed(paired);
    // Accepted only when a pairing was stored. Otherwise the dialog ends as rejected.
    done(paired ? QDialog::Accepted : QDialog::Rejected);
}

void PairingSheet::setBusy(bool busy)
{
    m_confirm->setEnabled(!busy);
    m_generate->setEnabled(!busy);
    m_confirm->setText(busy ? QStringLiteral("Pairing…") : QStringLiteral("Confirm fingerprints && pair"));
}

void PairingSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The sheet is placed on every show, after the base class has handled the event, using the
    // window's geometry at that moment.
    placeAtBottom();
    // The focus starts in the code field, so the other device's code can be typed straight away.
    m_code->setFocus();
}

void PairingSheet::keyPressEvent(QKeyEvent *event)
{
    // Enter in the code field confirms; elsewhere it must not close the sheet
    // as an accepted dialog without a pairing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Every Return or Enter that reaches the sheet goes to confirm, so QDialog's own
        // default-button handling never runs. confirm's checks decide whether anything happens.
        confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PairingSheet::placeAtBottom()
{
    // The host is the top-level window chosen in the constructor.
    QWidget *host = parentWidget();
    if (!host)
        return;
    const QRect area = host->geometry();
    // The sheet is 16 pixels narrower than the window on each side, capped at 760. A 1000-pixel
    // window gives 760; a 600-pixel window gives 568.
    const int width = qMin(area.width() - 32, 760);
    // Tall enough for the whole content where the window allows; it scrolls
    // otherwise.
    const int content =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    // Eight pixels of slack on top of the content, capped at 90% of the window's height. Content
    // of 500 in a 700-pixel window gives 508; content of 700 gives 630, and the scroll area then
    // scrolls.
    const int height = qMin(content + 8, int(area.height() * 0.9));
    // Centred horizontally, with its bottom edge on the window's bottom edge.
    setGeometry(area.x() + (area.width() - width) / 2, area.y() + area.height() - height, width, height);
}

} // namespace tallowick
