#pragma once

#include <QString>

#include <optional>

// Amounts of money written in Chinese capitals (大写金额) and in figures,
// both held as a whole number of fen (分).
namespace ChineseAmount {

// The amount of a capital form such as "人民币壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"
// or "叁拾万圆整"; nothing when the form is not a well-made amount.
std::optional<qint64> ParseCapital(const QString &text);
// The capital form of an amount ("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分", "叁拾万元整").
QString FormatCapital(qint64 fen);
// The amount of figures such as "1,234,567.89", "￥1234567.89" or "123.45万元".
std::optional<qint64> ParseFigures(const QString &text);
// "1,234,567.89".
QString FormatFigures(qint64 fen);

// Characters that make up a capital amount.
bool IsCapitalChar(QChar c);

} // namespace ChineseAmount
