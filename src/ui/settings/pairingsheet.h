#pragma once

#include "models/discoveryadvertisement.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tallowick {

class IdentityService;

// The careful way to trust one nearby device: both identities side by side
// so the user can compare fingerprints, a six-digit offer code to show here,
// the code shown on the other device, and the pairing stored on confirm
// (optionally joining the other device's vault). The typed code is not
// compared with anything: a code never leaves the device that made it, and
// the fingerprints on both screens are the user's check. Finishes with
// `closed(true)` when a pairing was stored, `closed(false)` when cancelled.
// Shown as a modal sheet along the bottom of its window.
class PairingSheet : public QDialog
{
    Q_OBJECT

public:
    PairingSheet(IdentityService &identity, const DiscoveryAdvertisement &ad, QWidget *parent = nullptr);

    const DiscoveryAdvertisement &advertisement() const { return m_ad; }

    // Shows a new offer code (valid ten minutes, one pairing).
    void generate();
    void setCode(const QString &code);
    void setJoinVault(bool join);
    bool isJoinVaultOffered() const;
    void confirm();
    void cancel();

    QString offerCodeText() const;
    QString errorText() const;

Q_SIGNALS:
    void closed(bool paired);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(bool paired);
    void setBusy(bool busy);
    void placeAtBottom();

    IdentityService &m_identity;
    DiscoveryAdvertisement m_ad;
    bool m_finished = false;
    QLabel *m_offer;
    QPushButton *m_generate;
    QLineEdit *m_code;
    QCheckBox *m_join = nullptr;
    QLabel *m_error;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
    QWidget *m_content;
};

} // namespace tallowick
