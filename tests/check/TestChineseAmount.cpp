// Amounts in Chinese capitals and in figures.
#include "check/ChineseAmount.h"

#include <gtest/gtest.h>

using namespace ChineseAmount;

TEST(ChineseAmount, CapitalsParse)
{
    // ParseCapital returns an amount in fen, a hundredth of a yuan. For example,
    // 壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分 is 1,234,567.89 yuan, which is 123456789 fen. A leading 人民币, 圆 in place
    // of 元, a closing 整 or 正, and 零 for skipped places are all accepted.
    const struct
    {
        const char16_t *text;
        qint64 fen;
    } cases[] = {
        {u"壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分", 123456789},
        {u"人民币壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分", 123456789},
        {u"叁拾万圆整", 30000000},
        {u"拾伍元整", 1500},
        {u"壹仟零伍元", 100500},
        {u"壹万零伍拾元零捌分", 1005008},
        {u"伍角", 50},
        {u"零元伍分", 5},
        {u"贰亿零叁佰万元整", 2'0300'0000'00},
        {u"壹拾贰万元正", 12000000},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(ParseCapital(text), std::optional<qint64>(c.fen)) << text.toStdString();
    }
}

TEST(ChineseAmount, BadlyWrittenCapitalsDoNotParse)
{
    // Each text is rejected: a unit repeated or out of order, digits with no unit between them, a
    // skipped place without 零, units with no digit, or a trailing 零.
    for (const char16_t *text : {u"壹佰佰元", u"贰拾叁拾元", u"壹贰元", u"壹仟伍拾元", u"元整", u"捌角玖角", u"壹佰元零", u"叁万万元"})
        EXPECT_FALSE(ParseCapital(QString::fromUtf16(text)).has_value()) << QString::fromUtf16(text).toStdString();
}

TEST(ChineseAmount, CapitalsAreWrittenAsTheyAreRead)
{
    const struct
    {
        qint64 fen;
        const char16_t *text;
    } cases[] = {
        {123456789, u"壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {30000000, u"叁拾万元整"},
        {1005008, u"壹万零伍拾元零捌分"},
        {100500, u"壹仟零伍元整"},
        {50, u"伍角"},
        {2'0300'0000'00, u"贰亿零叁佰万元整"},
    };
    // FormatCapital adds 整 only when there are no jiao or fen. Its output must parse back to the
    // same fen. The loop below repeats that round trip over 14 amounts (1, 10, 73, 514, … up to
    // 145,333,515,610 fen), which spread across every unit up to 亿.
    for (const auto &c : cases) {
        EXPECT_EQ(FormatCapital(c.fen), QString::fromUtf16(c.text));
        EXPECT_EQ(ParseCapital(FormatCapital(c.fen)), std::optional<qint64>(c.fen));
    }
    // Every amount written comes back as itself.
    for (qint64 fen = 1; fen < 5'000'000'000'00; fen = fen * 7 + 3)
        EXPECT_EQ(ParseCapital(FormatCapital(fen)), std::optional<qint64>(fen)) << FormatCapital(fen).toStdString();
}

TEST(ChineseAmount, FiguresParse)
{
    // Group commas, a leading ￥ and a trailing 元 are stripped before parsing.
    EXPECT_EQ(ParseFigures(QStringLiteral("1,234,567.89")), std::optional<qint64>(123456789));
    EXPECT_EQ(ParseFigures(QStringLiteral(u"￥1234567.89元")), std::optional<qint64>(123456789));
    // 万元 scales by ten thousand, so 123.456789 × 10,000 = 1,234,567.89 yuan = 123456789 fen.
    EXPECT_EQ(ParseFigures(QStringLiteral(u"123.456789万元")), std::optional<qint64>(123456789));
    EXPECT_EQ(ParseFigures(QStringLiteral("300000")), std::optional<qint64>(30000000));
    // A third decimal place is below one fen and makes the whole figure fail to parse.
    EXPECT_FALSE(ParseFigures(QStringLiteral("12.345")).has_value()); // below a fen
    // Group commas in the wrong places make the figure fail to parse.
    EXPECT_FALSE(ParseFigures(QStringLiteral("1,23,4")).has_value());
    EXPECT_EQ(FormatFigures(123456789), QStringLiteral("1,234,567.89"));
}
