#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tallowick {

// This device's Ed25519 signing key. It is derived from the device's
// existing 32 bytes of private key material, so no further secret is ever
// stored: the same private key always gives the same signing key. The
// secret half stays in this object and is wiped when it goes.
class SigningKey
{
public:
    static constexpr int kSeedBytes = 32;
    static constexpr int kPublicKeyBytes = 32;
    static constexpr int kSignatureBytes = 64;

    // The key for this private key material (64 hex digits); none when the
    // text is not exactly that.
    static std::optional<SigningKey> fromSeedHex(const QString &privateKeyHex);

    SigningKey(const SigningKey &other);
    SigningKey &operator=(const SigningKey &other);
    ~SigningKey();

    // Lower-case hex of the public key (64 digits).
    QString publicKeyHex() const;
    // Lower-case hex of the detached signature of message (128 digits).
    QString signHex(const QByteArray &message) const;

    // Whether signatureHex is a valid signature of message by the key
    // publicKeyHex. Any malformed text is simply not valid.
    static bool verifyHex(const QString &publicKeyHex, const QByteArray &message,
                          const QString &signatureHex);
    // Whether text is the hex form of a public key (64 hex digits).
    static bool isPublicKeyHex(const QString &text);
    // What people compare for a public key: the first 16 hex digits of its
    // SHA-256, upper case, in four groups of four ("1A2B 3C4D 5E6F 7081");
    // empty for an empty or malformed key.
    static QString shortCode(const QString &publicKeyHex);

private:
    SigningKey() = default;
    void wipe();

    QByteArray m_publicKey;
    QByteArray m_secretKey;
};

} // namespace tallowick
