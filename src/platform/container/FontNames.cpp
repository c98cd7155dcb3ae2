/*
 * Maps the font and size names of Chinese documents onto what this machine has. installSubstitutes
 * registers, once per process, Qt substitution lists that send each Windows Song, Fang Song, Hei,
 * Kai and Latin family name to installed fonts tried in order. documentFonts and sizeNames fill
 * the font and size boxes, while pointsOf and nameOf convert between a size's text and its points
 * through the shared Sizes table, so pointsOf(nameOf(12)) goes through "小四" and returns 12.
 */
#include "FontNames.h"

#include <QFont>
#include <QFontDatabase>

#include <cmath>

namespace FontNames {

namespace {

struct Size
{
    const char16_t *name;
    double points;
};

// Named sizes from largest to smallest; nameOf searches this before falling back to a number, so a
// value in both tables, such as 10.5, is shown by its name.
const Size Sizes[] = {{u"初号", 42},  {u"小初", 36},  {u"一号", 26},  {u"小一", 24}, {u"二号", 22}, {u"小二", 18},
                      {u"三号", 16},  {u"小三", 15},  {u"四号", 14},  {u"小四", 12}, {u"五号", 10.5}, {u"小五", 9},
                      {u"六号", 7.5}, {u"小六", 6.5}, {u"七号", 5.5}, {u"八号", 5}};

// Plain point sizes offered after the named ones, smallest first.
const double Points[] = {5, 5.5, 6.5, 7.5, 8, 9, 10, 10.5, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

} // namespace

void installSubstitutes()
{
    // The flag keeps the lists from being registered again on later calls.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The CJK lists end with faces of another style, so Chinese text still shows when only such a
    // face is installed.
    const QStringList serifCjk = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                                  QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                                  QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList sansCjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                 QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                                 QStringLiteral("Noto Serif CJK SC")};
    const QStringList kai = {QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")};
    const QStringList serif = {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"), QStringLiteral("DejaVu Serif")};
    const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    for (const char16_t *n : {u"宋体", u"SimSun", u"新宋体", u"NSimSun", u"仿宋", u"仿宋_GB2312", u"FangSong",
                              u"FangSong_GB2312", u"华文宋体", u"STSong", u"华文中宋", u"STZhongsong", u"华文仿宋",
                              u"STFangsong", u"方正小标宋简体", u"方正书宋简体", u"宋体-方正超大字符集"})
        QFont::insertSubstitutions(QString::fromUtf16(n), serifCjk);
    for (const char16_t *n : {u"黑体", u"SimHei", u"微软雅黑", u"Microsoft YaHei", u"等线", u"DengXian", u"华文黑体",
                              u"STHeiti", u"幼圆", u"YouYuan", u"华文细黑", u"STXihei", u"方正黑体简体"})
        QFont::insertSubstitutions(QString::fromUtf16(n), sansCjk);
    for (const char16_t *n : {u"楷体", u"楷体_GB2312", u"KaiTi", u"KaiTi_GB2312", u"华文楷体", u"STKaiti", u"方正楷体简体"})
        QFont::insertSubstitutions(QString::fromUtf16(n), kai);
    for (const char *n : {"Times New Roman", "Cambria", "Georgia", "Book Antiqua", "Garamond"})
        QFont::insertSubstitutions(QString::fromLatin1(n), serif);
    for (const char *n : {"Arial", "Calibri", "Tahoma", "Verdana", "Helvetica", "Segoe UI", "Calibri Light"})
        QFont::insertSubstitutions(QString::fromLatin1(n), sans);
}

QStringList documentFonts()
{
    QStringList out;
    for (const char16_t *n : {u"宋体", u"黑体", u"楷体", u"仿宋", u"微软雅黑", u"等线", u"华文中宋", u"方正小标宋简体"})
        out << QString::fromUtf16(n);
    for (const char *n : {"Times New Roman", "Arial", "Calibri"})
        out << QString::fromLatin1(n);
    // Installed families follow, skipping names already listed and private families; a listed name
    // need not be installed, since its substitutes show it.
    for (const QString &f : QFontDatabase::families())
        if (!out.contains(f) && !QFontDatabase::isPrivateFamily(f))
            out << f;
    return out;
}

QStringList sizeNames()
{
    QStringList out;
    for (const Size &s : Sizes)
        out << QString::fromUtf16(s.name);
    for (double p : Points)
        out << QString::number(p);
    return out;
}

double pointsOf(const QString &name)
{
    const QString t = name.trimmed();
    for (const Size &s : Sizes)
        if (t == QString::fromUtf16(s.name))
            return s.points;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A number counts only from 1 to 1638 and is rounded to the nearest half point: "10.3" gives
    // 10.5, "10.2" gives 10, "2000" or "abc" gives 0.
    return ok && v >= 1 && v <= 1638 ? std::round(v * 2) / 2 : 0;
}

QString nameOf(double points)
{
    for (const Size &s : Sizes)
        if (std::fabs(s.points - points) < 0.01)
            return QString::fromUtf16(s.name);
    return QString::number(points);
}

} // namespace FontNames
