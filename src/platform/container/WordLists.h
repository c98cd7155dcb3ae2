#pragma once

#include <QString>

class TDocxDocument;

// The lists the editor's toolbar makes: numbered lists in the forms bid text
// uses ("一、", "（一）", "1.", "（1）") and bulleted lists ("●", "■", "◆").
// Each is a real list definition in the document's numbering part (an
// abstract list with its nine levels and a list instance naming it), so that
// every word processor shows and continues the numbers.
namespace WordLists {

enum Kind {
    ChineseComma,      // 一、 → （一） → 1. → （1） → …
    ChineseParen,      // （一） → 1. → （1） → …
    Decimal,           // 1. → （1） → 1) → …
    DecimalParen,      // （1） → 1) → a) → …
    BulletDot,         // ●
    BulletSquare,      // ■
    BulletDiamond,     // ◆
};

constexpr int KindCount = BulletDiamond + 1;

bool isBullet(Kind kind);
// The caption of the kind in the toolbar's menus ("1. 2. 3.", "● 圆点", …).
QString caption(Kind kind);
// The level-0 form of a kind: its numFmt and lvlText.
QString levelFormat(Kind kind, int level);
QString levelText(Kind kind, int level);
// Left indent and hanging indent of a level, in twips.
int levelLeft(Kind kind, int level);
int levelHanging(Kind kind, int level);

// Adds a new list of `kind` to the document's numbering part (made when the
// document has none) and returns its numId.
int addList(TDocxDocument &document, Kind kind);
// Whether the list `numId` of the document is of `kind` (its level 0 has that form).
bool isKind(TDocxDocument &document, int numId, Kind kind);

} // namespace WordLists
