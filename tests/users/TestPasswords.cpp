/*
 * Tests the two password formats: the legacy scramble, which turns a password into its GB18030
 * bytes and subtracts each byte's 1-based position modulo 256, and the salted argon2id hash from
 * PasswordHash. They also test how Matches, NeedsUpgrade and NeedsRehash treat empty, null, legacy
 * and hashed stored values. The last test builds a weak hash with libsodium directly, so the
 * rehash check is exercised on a real hash.
 */
#include "users/PasswordHash.h"

#include "platform/core/TextCodec.h"

#include <gtest/gtest.h>

#include <sodium.h>

namespace {

// Builds a byte array from integer byte values; the cast through quint8 keeps values from 0x80 to
// 0xFF as their bit pattern in a plain char.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(char(quint8(v)));
    return result;
}

} // namespace

TEST(LegacyPassword, ScramblesEachByteByItsPosition)
{
    // "abc": 0x61 0x62 0x63 less 1, 2, 3.
    EXPECT_EQ(EncodePassword(QStringLiteral("abc")), bytes({0x60, 0x60, 0x60}));
    // Decoding adds the positions back: 0x60+1, 0x60+2, 0x60+3 give "abc" again.
    EXPECT_EQ(DecodePassword(bytes({0x60, 0x60, 0x60})), QStringLiteral("abc"));
    EXPECT_TRUE(EncodePassword(QString()).isEmpty());
    EXPECT_TRUE(DecodePassword(QByteArray()).isEmpty());
}

TEST(LegacyPassword, WrapsAroundBelowZeroAndAboveFF)
{
    // Byte 0x01 at position 3 goes below zero; decoding goes back above 0xFF.
    const QString text = QString::fromLatin1("\x02\x01\x01");
    // 0x02-1 gives 0x01, 0x01-2 wraps to 0xFF and 0x01-3 wraps to 0xFE, so the subtraction is
    // taken modulo 256.
    EXPECT_EQ(EncodePassword(text), bytes({0x01, 0xFF, 0xFE}));
    EXPECT_EQ(DecodePassword(bytes({0x01, 0xFF, 0xFE})), text);
}

TEST(LegacyPassword, ChinesePasswordsWorkOnTheirGbBytes)
{
    const QString password = QStringLiteral(u"密码12");
    // The scramble works on the GB18030 encoding, so a Chinese character becomes more than one
    // byte and each byte gets its own position.
    const QByteArray gb = TextCodec::toGb18030(password);
    const QByteArray scrambled = EncodePassword(password);
    ASSERT_EQ(scrambled.size(), gb.size());
    for (qsizetype i = 0; i < gb.size(); ++i)
        EXPECT_EQ(quint8(scrambled[i]), quint8(quint8(gb[i]) - quint8(i + 1))) << i;
    EXPECT_EQ(DecodePassword(scrambled), password);
}

TEST(PasswordHash, StoredFormIsAnArgon2idHashOrEmpty)
{
    EXPECT_TRUE(PasswordHash::StoredForm(QString()).isEmpty());
    // A null QString would be stored as SQL NULL, so the empty result must be an empty but
    // non-null string.
    EXPECT_FALSE(PasswordHash::StoredForm(QString()).isNull()); // bound as text, never as NULL
    const QString hash = PasswordHash::StoredForm(QStringLiteral(u"密码Ab"));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(PasswordHash::IsHash(hash));
    EXPECT_FALSE(hash.contains(QStringLiteral(u"密码Ab")));
    // Hashing the same password twice gives different strings, so the tests never compare hashes
    // directly and always go through Verify or Matches.
    EXPECT_NE(hash, PasswordHash::StoredForm(QStringLiteral(u"密码Ab"))); // salted
    EXPECT_FALSE(PasswordHash::NeedsRehash(hash));
}

TEST(PasswordHash, MatchesIsExactForEveryStoredForm)
{
    const QString hash = PasswordHash::StoredForm(QStringLiteral("Abc1"));
    // The legacy bytes read back as Latin-1 text, the form a text column from an earlier
    // installation holds.
    const QString legacyText = QString::fromLatin1(EncodePassword(QStringLiteral("Abc1")));
    struct Case
    {
        const char *name;
        QVariant stored;
        QString typed;
        bool matches;
    };
    const Case cases[] = {
        {"empty stored, empty typed", QString(), QString(), true},
        {"null stored, empty typed", QVariant(QMetaType(QMetaType::QString)), QString(), true},
        {"empty stored, something typed", QString(), QStringLiteral(" "), false},
        {"hash, exact", hash, QStringLiteral("Abc1"), true},
        {"hash, other case", hash, QStringLiteral("abc1"), false},
        {"hash, trailing blank", hash, QStringLiteral("Abc1 "), false},
        {"hash, empty typed", hash, QString(), false},
        {"legacy text, exact", legacyText, QStringLiteral("Abc1"), true},
        {"legacy text, other case", legacyText, QStringLiteral("ABC1"), false},
        {"legacy blob, exact", EncodePassword(QStringLiteral(u"中文")), QStringLiteral(u"中文"), true},
        {"legacy blob, leading blank", EncodePassword(QStringLiteral(u"中文")), QStringLiteral(u" 中文"), false},
    };
    // Matching is exact: no case folding and no trimming of the typed text for any stored form.
    for (const Case &c : cases)
        EXPECT_EQ(PasswordHash::Matches(c.stored, c.typed), c.matches) << c.name;

    // Only the legacy form asks for an upgrade; an empty value and a current hash do not.
    EXPECT_FALSE(PasswordHash::NeedsUpgrade(QString()));
    EXPECT_FALSE(PasswordHash::NeedsUpgrade(hash));
    EXPECT_TRUE(PasswordHash::NeedsUpgrade(legacyText));
}

TEST(PasswordHash, HashWithWeakerParametersNeedsRehash)
{
    // libsodium must be initialised before crypto_pwhash_str_alg is called directly.
    ASSERT_GE(sodium_init(), 0);
    char weak[crypto_pwhash_STRBYTES];
    // Uses the minimum operation and memory limits, which are weaker than the current settings, so
    // the result still verifies but counts as outdated.
    ASSERT_EQ(crypto_pwhash_str_alg(weak, "pw", 2, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    const QString hash = QString::fromLatin1(weak);
    EXPECT_TRUE(PasswordHash::Verify(hash, QStringLiteral("pw")));
    EXPECT_TRUE(PasswordHash::NeedsRehash(hash));
    EXPECT_TRUE(PasswordHash::NeedsUpgrade(hash));
    // A string with the argon2id prefix but no valid body verifies as false instead of raising an
    // error.
    EXPECT_FALSE(PasswordHash::Verify(QStringLiteral("$argon2id$broken"), QStringLiteral("pw")));
}
