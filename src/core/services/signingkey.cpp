/*
 * Derives an Ed25519 key pair with libsodium from 64 hex digits of seed. It then signs and
 * verifies messages as hex text and turns public keys into a short comparison code. Each object
 * holds its own secret buffer, and wipe() zeroes that buffer on destruction and before assignment.
 * Every hex input is checked for exact length first, so libsodium only reads buffers of the sizes
 * it expects.
 */
#include "signingkey.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <stdexcept>

namespace tallowick {

// The hex length checks use these constants, so they must match libsodium's sizes; a mismatch
// stops the build.
static_assert(SigningKey::kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(SigningKey::kSignatureBytes == crypto_sign_BYTES);
static_assert(SigningKey::kSeedBytes == crypto_sign_SEEDBYTES);

namespace {

void ensureSodium()
{
    // Idempotent and thread-safe; negative only when the library cannot run.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// True only for exactly digits ASCII hex characters in either case, e.g. "0aF9" for 4; a space,
// sign or other letter fails.
bool isLowerOrUpperHex(const QString &text, int digits)
{
    if (text.size() != digits)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

QByteArray fromHex(const QString &text)
{
    // Callers pass only text that passed the hex check, so this decodes to exactly half as many
    // bytes.
    return QByteArray::fromHex(text.toLatin1());
}

const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

} // namespace

std::optional<SigningKey> SigningKey::fromSeedHex(const QString &privateKeyHex)
{
    if (!isLowerOrUpperHex(privateKeyHex, 2 * kSeedBytes))
        return std::nullopt;
    ensureSodium();
    QByteArray seed = fromHex(privateKeyHex);
    SigningKey key;
    key.m_publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    key.m_secretKey.resize(crypto_sign_SECRETKEYBYTES);
    // Deterministic: the same seed always yields the same key pair.
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(key.m_publicKey.data()),
                             reinterpret_cast<unsigned char *>(key.m_secretKey.data()), bytes(seed));
    // The decoded seed copy is zeroed as soon as the pair exists.
    sodium_memzero(seed.data(), size_t(seed.size()));
    return key;
}

// Building from raw data gives a separate buffer, so wiping one key never zeroes the other's
// secret.
SigningKey::SigningKey(const SigningKey &other)
    : m_publicKey(other.m_publicKey)
    , m_secretKey(other.m_secretKey.constData(), other.m_secretKey.size())
{}

SigningKey &SigningKey::operator=(const SigningKey &other)
{
    if (this != &other) {
        // The old secret is zeroed before its buffer is replaced.
        wipe();
        m_publicKey = other.m_publicKey;
        // A deep copy: a shared buffer would be wiped under the other key.
        m_secretKey = QByteArray(other.m_secretKey.constData(), other.m_secretKey.size());
    }
    return *this;
}

SigningKey::~SigningKey()
{
    wipe();
}

void SigningKey::wipe()
{
    if (!m_secretKey.isEmpty())
        sodium_memzero(m_secretKey.data(), size_t(m_secretKey.size()));
}

QString SigningKey::publicKeyHex() const
{
    return QString::fromLatin1(m_publicKey.toHex());
}

QString SigningKey::signHex(const QByteArray &message) const
{
    // libsodium fills these 64 bytes; their hex is 128 lower-case digits.
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytes(message),
                         (unsigned long long)message.size(), bytes(m_secretKey));
    return QString::fromLatin1(signature.toHex());
}

bool SigningKey::verifyHex(const QString &publicKeyHex, const QByteArray &message,
                           const QString &signatureHex)
{
    // Malformed text is refused before decoding, so libsodium never reads a short key or
    // signature.
    if (!isPublicKeyHex(publicKeyHex) || !isLowerOrUpperHex(signatureHex, 2 * kSignatureBytes))
        return false;
    ensureSodium();
    const QByteArray key = fromHex(publicKeyHex);
    const QByteArray signature = fromHex(signatureHex);
    return crypto_sign_verify_detached(bytes(signature), bytes(message), (unsigned long long)message.size(),
                                       bytes(key)) == 0;
}

bool SigningKey::isPublicKeyHex(const QString &text)
{
    return isLowerOrUpperHex(text, 2 * kPublicKeyBytes);
}

QString SigningKey::shortCode(const QString &publicKeyHex)
{
    if (!isPublicKeyHex(publicKeyHex))
        return QString();
    // 64 upper-case digits of the SHA-256 of the raw key bytes; the first 16 are split by spaces
    // into four groups.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(fromHex(publicKeyHex), QCryptographicHash::Sha256).toHex().toUpper());
    return digest.mid(0, 4) + QLatin1Char(' ') + digest.mid(4, 4) + QLatin1Char(' ') + digest.mid(8, 4) +
           QLatin1Char(' ') + digest.mid(12, 4);
}

} // namespace tallowick
