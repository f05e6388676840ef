/*
 * Hashes and checks the typed codes, derives a sensor's PIN and spaces out repeated entries.
 * `hash_access_code` writes a text that names its own round count and salt, and
 * `access_code_matches` reads both back to repeat the derivation on the typed text.
 * `access_level_of` tries the text against each secret in rising order of level. `EntryThrottle`
 * only keeps the count and the time: its caller has to ask `wait_ms` before a try and call
 * `record` after it.
 */
#include "core/settings/access_codes.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace {

constexpr const char *scheme = "pbkdf2-sha256";
constexpr int iterations = 4096;
constexpr int salt_bytes = 16;
constexpr int hash_bytes = 32;

QByteArray pbkdf2_sha256(const QByteArray &password, const QByteArray &salt, int rounds)
{
    // One block of PBKDF2 (RFC 8018) is the whole 32-byte key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // The block number, 1, as four big-endian bytes; it follows the salt in the first round only.
    mac.addData(QByteArray::fromHex("00000001"));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < rounds; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        // The key is the XOR of all rounds' results, while `u` alone feeds the next round.
        for (int k = 0; k < t.size(); ++k)
            t[k] = char(t[k] ^ u[k]);
    }
    return t;
}

bool equal_in_constant_time(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered over all bytes with no early exit, so the time does not tell where
    // the first one lies.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hash_access_code(const QString &clear)
{
    QByteArray salt(salt_bytes, '\0');
    // The fill works in 32-bit words: 16 / 4 = 4 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt_bytes / 4);
    const QByteArray hash = pbkdf2_sha256(clear.toUtf8(), salt, iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QString::fromLatin1(scheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

bool is_hashed_access_code(const QString &stored)
{
    // Exactly three separators guarantee the four parts that access_code_matches indexes.
    return stored.startsWith(QString::fromLatin1(scheme) + "$") && stored.count(QLatin1Char('$')) == 3;
}

std::optional<int> access_code_rounds(const QString &stored)
{
    if (!is_hashed_access_code(stored))
        return std::nullopt;
    bool ok = false;
    const int rounds = stored.section(QLatin1Char('$'), 1, 1).toInt(&ok);
    return ok ? std::optional<int>(rounds) : std::nullopt;
}

bool access_code_matches(const QString &stored, const QString &typed)
{
    if (!is_hashed_access_code(stored))
        return false;
    const std::optional<int> rounds = access_code_rounds(stored);
    // Checked before the derivation, whose time grows with the count.
    if (!rounds || *rounds < access_code_rounds_min || *rounds > access_code_rounds_max)
        return false;
    const QStringList parts = stored.split(QLatin1Char('$'));
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray hash = QByteArray::fromHex(parts[3].toLatin1());
    // fromHex skips characters that are not hex digits, so a damaged hash shows up as a wrong
    // length.
    if (hash.size() != hash_bytes)
        return false;
    return equal_in_constant_time(pbkdf2_sha256(typed.toUtf8(), salt, *rounds), hash);
}

QString stored_access_code(const QString &from_file)
{
    return is_hashed_access_code(from_file) ? from_file : hash_access_code(from_file);
}

QString generate_pin(const QString &serial, const QString &pin_key)
{
    if (pin_key.isEmpty() || serial.trimmed().isEmpty())
        return {};
    // No 0/O or 1/I: the PIN is read off a screen and typed in.
    static const char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    // Pads a short serial number with spaces and cuts a long one, so the MAC always covers 12
    // characters.
    const QByteArray text = serial.leftJustified(12, QLatin1Char(' '), true).toUtf8();
    const QByteArray mac = QMessageAuthenticationCode::hash(text, pin_key.toUtf8(), QCryptographicHash::Sha256);
    QString pin;
    // The alphabet has 32 characters and 256 is a multiple of 32, so each is equally likely for a
    // random byte.
    for (int i = 0; i < 6; ++i)
        pin += QLatin1Char(alphabet[static_cast<unsigned char>(mac[i]) % 32]);
    return pin;
}

AccessMatch access_level_of(const QString &pass, const AccessSecrets &s, const QString &serial_label)
{
    AccessMatch m;
    if (access_code_matches(s.param_password, pass))
        m.level = 1;
    if (access_code_matches(s.service_code, pass))
        m.level = 2;
    if (s.allow_supervisor_code == 1 && access_code_matches(s.supervisor_code, pass)) {
        m.level = 3;
        m.supervisor_code = true;
    }
    const QString pin = serial_label.isEmpty() ? QString() : generate_pin(serial_label, s.pin_key);
    // The supervisor flag stays as set above, so a PIN alone gives level 3 without it.
    if (!pin.isEmpty() && pass == pin)
        m.level = 3;
    return m;
}

int64_t EntryThrottle::wait_ms() const { return std::max<int64_t>(0, next_try_ms_ - clock_->now_ms()); }

void EntryThrottle::record(bool wrong)
{
    if (!wrong) {
        wrong_ = 0;
        next_try_ms_ = 0;
        return;
    }
    ++wrong_;
    if (wrong_ < 3)
        return;
    constexpr int64_t longest = 300'000;
    // The third wrong entry gives 1000 << 0 = 1 s, the eleventh 256 s; the twelfth would give 512
    // s and is held at 300 s. The limit of 20 keeps the shift in range however long the row of
    // errors.
    const int doublings = std::min(wrong_ - 3, 20);
    next_try_ms_ = clock_->now_ms() + std::min<int64_t>(longest, int64_t(1000) << doublings);
}
