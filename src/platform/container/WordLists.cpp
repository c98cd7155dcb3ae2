/*
 * Writes the toolbar's list definitions into a document's numbering XML and recognises them again.
 * Each numbered Kind picks a starting row of Forms, and each bullet Kind picks a glyph. The level
 * functions derive every level's numFmt, lvlText and indents from that row plus the level. addList
 * writes an abstractNum with nine such levels, plus a num that names it, and marks the part
 * changed. isKind compares a num's level 0 against the same derived form.
 */
#include "WordLists.h"

#include "platform/word/DocxDocument.h"
#include "platform/word/XmlPart.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace WordLists {

namespace {

// The numbered forms, from the outermost down, the way bid text nests them.
struct Form
{
    const char *format;
    const char16_t *text; // %L stands for the level's own number
    int hanging;          // twips: room for the number
};

// Kinds start at different rows and move down one row per level; any level past the end takes the
// last row.
const Form Forms[] = {
    {"chineseCounting", u"%L、", 420},
    {"chineseCounting", u"（%L）", 630},
    {"decimal", u"%L.", 420},
    {"decimal", u"（%L）", 630},
    {"decimal", u"%L)", 420},
    {"lowerLetter", u"%L)", 420},
    {"lowerLetter", u"%L.", 420},
    {"lowerRoman", u"%L.", 420},
    {"decimal", u"%L.", 420},
};
constexpr int FormCount = int(sizeof(Forms) / sizeof(Forms[0]));

int firstForm(Kind kind)
{
    switch (kind) {
    // The default also covers the bullet kinds, which never read Forms.
    case ChineseComma: return 0;
    case ChineseParen: return 1;
    case Decimal: return 2;
    case DecimalParen: return 3;
    default: return 0;
    }
}

QString bulletOf(Kind kind, int level)
{
    static const char16_t *deeper[] = {u"○", u"■", u"◆"};
    // Deeper bullet levels cycle through three glyphs (level 1 ○, 2 ■, 3 ◆, 4 ○ again); only level
    // 0 depends on the kind.
    if (level > 0)
        return QString::fromUtf16(deeper[(level - 1) % 3]);
    switch (kind) {
    case BulletSquare: return QStringLiteral(u"■");
    case BulletDiamond: return QStringLiteral(u"◆");
    default: return QStringLiteral(u"●");
    }
}

const Form &formOf(Kind kind, int level)
{
    // Decimal (row 2) at level 8 would be row 10 and is clamped to row 8; DecimalParen at level 2
    // is row 5, lowerLetter "%L)".
    return Forms[std::min(firstForm(kind) + level, FormCount - 1)];
}

QByteArray u8(const QString &s) { return s.toUtf8(); }

} // namespace

bool isBullet(Kind kind)
{
    return kind == BulletDot || kind == BulletSquare || kind == BulletDiamond;
}

QString caption(Kind kind)
{
    switch (kind) {
    case ChineseComma: return QStringLiteral(u"一、二、三、");
    case ChineseParen: return QStringLiteral(u"（一）（二）（三）");
    case Decimal: return QStringLiteral(u"1.  2.  3.");
    case DecimalParen: return QStringLiteral(u"（1）（2）（3）");
    case BulletDot: return QStringLiteral(u"●  圆点");
    case BulletSquare: return QStringLiteral(u"■  方块");
    case BulletDiamond: return QStringLiteral(u"◆  菱形");
    }
    return {};
}

QString levelFormat(Kind kind, int level)
{
    return isBullet(kind) ? QStringLiteral("bullet") : QString::fromLatin1(formOf(kind, level).format);
}

QString levelText(Kind kind, int level)
{
    if (isBullet(kind))
        return bulletOf(kind, level);
    // %L becomes the level's 1-based placeholder: ChineseParen at level 1 is row 2, "%L.", which
    // gives "%2.".
    return QString::fromUtf16(formOf(kind, level).text).replace(QStringLiteral("%L"), u'%' + QString::number(level + 1));
}

int levelHanging(Kind kind, int level)
{
    return isBullet(kind) ? 420 : formOf(kind, level).hanging;
}

int levelLeft(Kind kind, int level)
{
    // Each level moves right by 420 twips plus its hanging indent: Decimal at level 1 is row 3,
    // hanging 630, so left is 420 + 630 = 1050.
    return 420 * level + levelHanging(kind, level);
}

int addList(TDocxDocument &document, Kind kind)
{
    TXmlPart &part = document.numbering(true);
    pugi::xml_node root = part.root();
    // The new abstractNumId is one past the largest present (0 when there are none); atoi reads a
    // missing or non-numeric id as 0.
    int abstractId = 0, numId = 0;
    for (pugi::xml_node a = root.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum"))
        abstractId = std::max(abstractId, std::atoi(a.attribute("w:abstractNumId").value()) + 1);
    pugi::xml_node lastNum;
    for (pugi::xml_node n = root.child("w:num"); n; n = n.next_sibling("w:num")) {
        // numId likewise becomes one past the largest num; the last num is kept so the new one can
        // follow it.
        numId = std::max(numId, std::atoi(n.attribute("w:numId").value()));
        lastNum = n;
    }
    ++numId;

    // Every list definition comes before the first list instance.
    pugi::xml_node firstNum = root.child("w:num");
    // When there are no nums, the new abstractNum goes ahead of numIdMacAtCleanup if that element
    // exists, otherwise at the end.
    pugi::xml_node cleanup = root.child("w:numIdMacAtCleanup");
    pugi::xml_node before = firstNum ? firstNum : cleanup;
    pugi::xml_node abstract = before ? root.insert_child_before("w:abstractNum", before) : root.append_child("w:abstractNum");
    abstract.append_attribute("w:abstractNumId") = abstractId;
    // A fresh identity, so that the list never joins another one when documents are merged.
    const QByteArray nsid = QByteArray::number(QRandomGenerator::global()->bounded(0x10000000u, 0x7FFFFFFFu), 16).toUpper();
    abstract.append_child("w:nsid").append_attribute("w:val") = nsid.constData();
    abstract.append_child("w:multiLevelType").append_attribute("w:val") = "hybridMultilevel";
    // All nine levels are written, even for bullets, whose deeper levels cycle glyphs.
    for (int level = 0; level < 9; ++level) {
        pugi::xml_node lvl = abstract.append_child("w:lvl");
        lvl.append_attribute("w:ilvl") = level;
        lvl.append_child("w:start").append_attribute("w:val") = 1;
        lvl.append_child("w:numFmt").append_attribute("w:val") = u8(levelFormat(kind, level)).constData();
        lvl.append_child("w:lvlText").append_attribute("w:val") = u8(levelText(kind, level)).constData();
        lvl.append_child("w:lvlJc").append_attribute("w:val") = "left";
        pugi::xml_node ind = lvl.append_child("w:pPr").append_child("w:ind");
        ind.append_attribute("w:left") = levelLeft(kind, level);
        ind.append_attribute("w:hanging") = levelHanging(kind, level);
    }

    // The instance goes after the last existing num, otherwise ahead of the cleanup element,
    // otherwise at the end.
    pugi::xml_node num = lastNum ? root.insert_child_after("w:num", lastNum)
                         : cleanup ? root.insert_child_before("w:num", cleanup)
                                   : root.append_child("w:num");
    num.append_attribute("w:numId") = numId;
    num.append_child("w:abstractNumId").append_attribute("w:val") = abstractId;
    part.dirty = true;
    return numId;
}

bool isKind(TDocxDocument &document, int numId, Kind kind)
{
    // Passing false does not create the part; a null part or a non-positive numId matches no kind.
    TXmlPart &part = document.numbering(false);
    if (part.isNull() || numId <= 0)
        return false;
    const pugi::xml_node root = part.root();
    pugi::xml_node num;
    for (pugi::xml_node n = root.child("w:num"); n && !num; n = n.next_sibling("w:num"))
        if (std::atoi(n.attribute("w:numId").value()) == numId)
            num = n;
    if (!num)
        return false;
    // The abstractNumId is compared as raw text, so "01" and "1" do not match.
    const char *abstractId = num.child("w:abstractNumId").attribute("w:val").value();
    for (pugi::xml_node a = root.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum")) {
        if (std::strcmp(a.attribute("w:abstractNumId").value(), abstractId))
            continue;
        // Only the first abstractNum with a matching id is examined, and only its level 0 decides
        // the result.
        for (pugi::xml_node lvl = a.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl"))
            if (std::atoi(lvl.attribute("w:ilvl").value()) == 0)
                return QString::fromUtf8(lvl.child("w:numFmt").attribute("w:val").value()) == levelFormat(kind, 0)
                    && QString::fromUtf8(lvl.child("w:lvlText").attribute("w:val").value()) == levelText(kind, 0);
        return false;
    }
    return false;
}

} // namespace WordLists
