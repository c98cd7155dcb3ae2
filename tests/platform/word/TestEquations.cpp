// Equations typed as EQ fields (the water tool's formulas) saved as Office
// Math: the tree read from the code, the saved file, what LibreOffice draws.
#include "WordTestSupport.h"

#include "platform/word/DocxChecker.h"
#include "platform/word/EquationWriter.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordSelection.h"
#include "platform/word/XmlNamespaces.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace WordTest;

namespace {

// Code with ‹lowered› and «raised» characters marked.
std::vector<EquationWriter::TCodeChar> code(const QString &marked)
{
    std::vector<EquationWriter::TCodeChar> out;
    int script = 0;
    for (QChar c : marked) {
        if (c == u'‹' || c == u'«')
            script = c == u'‹' ? -1 : 1;
        else if (c == u'›' || c == u'»')
            script = 0;
        else
            out.push_back({c, script});
    }
    return out;
}

// The shape of Office Math: element names without "m:", text in quotes.
QString shape(pugi::xml_node n)
{
    QString out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        const QString name = QString::fromUtf8(c.name());
        if (name == u"m:r") {
            out += u'"' + QString::fromUtf8(c.child("m:t").child_value()) + u'"';
            continue;
        }
        if (name.endsWith(u"Pr")) {
            if (c.child("m:degHide"))
                out += QStringLiteral("noDegree ");
            if (c.child("m:begChr"))
                out += QString::fromUtf8(c.child("m:begChr").attribute("m:val").value()) + QString::fromUtf8(c.child("m:endChr").attribute("m:val").value()) + u' ';
            continue;
        }
        out += name.mid(2) + u'(' + shape(c) + u')';
    }
    return out;
}

QByteArray part(const QString &path, const char *name)
{
    TOpcPackage p;
    p.readBytes(readFile(path));
    return p.part(QString::fromLatin1(name));
}

void sub(TWordSelection &sel, const QString &text)
{
    sel.Font().SetSubscript(true);
    sel.TypeText(text);
    sel.Font().SetSubscript(false);
}

} // namespace

TEST(Equations, CodeBecomesATree)
{
    struct Case
    {
        const char16_t *code;
        const char16_t *shape;
    };
    const Case cases[] = {
        {u"EQ \\F(a,b)", u"f(num(\"a\")den(\"b\"))"},
        {u"EQ \\R(,\\F(4Q,π×υ×1000))", u"rad(noDegree deg()e(f(num(\"4Q\")den(\"π×υ×1000\"))))"},
        {u"EQ \\R(3,x)", u"rad(deg(\"3\")e(\"x\"))"},
        // The water tool's first formula: subscripts typed into the code attach to the letter before them.
        {u"EQ k‹1›∑\\F(Q‹1›×N‹1›,T‹1›×t) \\F(k‹2›,8×3600)",
         u"sSub(e(\"k\")sub(\"1\"))\"∑\"f(num(sSub(e(\"Q\")sub(\"1\"))\"×\"sSub(e(\"N\")sub(\"1\")))"
         u"den(sSub(e(\"T\")sub(\"1\"))\"×t\"))\" \"f(num(sSub(e(\"k\")sub(\"2\")))den(\"8×3600\"))"},
        {u"EQ 1.10×\\F(28800.00,1.00×1)", u"\"1.10×\"f(num(\"28800.00\")den(\"1.00×1\"))"},
        {u"eq x\\s\\up8(2)+y«3»", u"sSup(e(\"x\")sup(\"2\"))\"+\"sSup(e(\"y\")sup(\"3\"))"},
        {u"EQ \\b\\lc\\[\\rc\\](a,b)", u"d([] e(\"a\"\",\"\"b\"))"},
        {u"EQ \\b(\\F(1,2))", u"d(() e(f(num(\"1\")den(\"2\"))))"},
        {u"EQ a\\,b\\(c", u"\"a,b(c\""},
        {u"EQ \\L(1,2,3)", u"\"1,2,3\""},
    };
    for (const Case &c : cases) {
        pugi::xml_document doc;
        const pugi::xml_node math = EquationWriter::write(code(QString::fromUtf16(c.code)), doc.append_child("w:p"));
        EXPECT_EQ(shape(math).toStdString(), QString::fromUtf16(c.shape).toStdString()) << QString::fromUtf16(c.code).toStdString();
    }
    EXPECT_TRUE(EquationWriter::isEquation(QStringLiteral(" EQ \\F(1,2)")));
    EXPECT_TRUE(EquationWriter::isEquation(QStringLiteral("eq\\F(1,2)")));
    EXPECT_FALSE(EquationWriter::isEquation(QStringLiteral(" EQUATION ")));
    EXPECT_FALSE(EquationWriter::isEquation(QStringLiteral(" PAGE ")));
}

// The water tool's formulas as it types them: Office Math in the saved file,
// the codes still readable, drawn as fractions and roots by LibreOffice.
TEST(Equations, WaterToolFormulasAreSavedAsOfficeMath)
{
    const QString path = tempDir() + QStringLiteral("/施工用水公式.docx");
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Add();
        TWordSelection &sel = word.Selection();
        sel.TypeText(QStringLiteral(u"计算公式： q"));
        sub(sel, QStringLiteral("1"));
        sel.TypeText(QStringLiteral(" = "));
        auto field = doc->Fields().Add(sel.Range(), Wd::FieldEmpty, QStringLiteral("  "), false);
        field->SetShowCodes(true);
        field->Code()->Select();
        sel.TypeText(QStringLiteral("EQ k"));
        sub(sel, QStringLiteral("1"));
        sel.TypeText(QStringLiteral(u"∑\\F(Q"));
        sub(sel, QStringLiteral("1"));
        sel.TypeText(QStringLiteral(u"×N"));
        sub(sel, QStringLiteral("1"));
        sel.TypeText(QStringLiteral(",T"));
        sub(sel, QStringLiteral("1"));
        sel.TypeText(QStringLiteral(u"×t) \\F(k"));
        sub(sel, QStringLiteral("2"));
        sel.TypeText(QStringLiteral(u",8×3600)"));
        field->SetShowCodes(false);
        sel.EndKey(Wd::Line);
        sel.TypeText(QStringLiteral(u"\r计算公式：d = "));
        doc->Fields().Add(sel.Range(), Wd::FieldEmpty, QStringLiteral(u"EQ \\R(,\\F(4Q,π×υ×1000))"), false);
        sel.TypeText(QStringLiteral(u"\r所以 d = "));
        doc->Fields().Add(sel.Range(), Wd::FieldEmpty, QStringLiteral(u"EQ \\R(,\\F(4×20.00,3.14×2.00×1000))"), false);
        sel.TypeText(QStringLiteral(u"\r       = 0.11284 (m) = 112.8 (mm)"));
        doc->SaveAs(path);
        EXPECT_EQ(doc->Fields().Item(1)->Code()->Text(), QStringLiteral(u"EQ k1∑\\F(Q1×N1,T1×t) \\F(k2,8×3600)"));
    }
    EXPECT_EQ(DocxChecker::check(readFile(path)), QStringList());
    auto mathIn = [](const QByteArray &xml) {
        pugi::xml_document d;
        d.load_buffer(xml.constData(), size_t(xml.size()));
        TXmlNamespaces ns;
        ns.normalize(d);
        QStringList shapes;
        for (pugi::xpath_node m : d.select_nodes("//m:oMath")) {
            // Each equation is the result of its field: after a separator, before the end.
            pugi::xml_node before = m.node().previous_sibling();
            EXPECT_STREQ(before.last_child().name(), "w:fldChar");
            EXPECT_STREQ(before.last_child().attribute("w:fldCharType").value(), "separate");
            EXPECT_STREQ(m.node().next_sibling().child("w:fldChar").attribute("w:fldCharType").value(), "end");
            shapes << shape(m.node());
        }
        return shapes;
    };
    const QStringList shapes = mathIn(part(path, "word/document.xml"));
    ASSERT_EQ(shapes.size(), 3);
    EXPECT_TRUE(shapes[0].startsWith(QStringLiteral("sSub(e(\"k\")sub(\"1\"))\"∑\"f(num(sSub(e(\"Q\")"))) << shapes[0].toStdString();
    EXPECT_EQ(shapes[2], QStringLiteral(u"rad(noDegree deg()e(f(num(\"4×20.00\")den(\"3.14×2.00×1000\"))))"));

    // Read back and saved again: the codes stay, each equation once.
    {
        TWordApplication word;
        TWordDocumentPtr doc = word.Documents().Open(path);
        ASSERT_EQ(doc->Fields().Count(), 3);
        EXPECT_EQ(doc->Fields().Item(2)->Code()->Text(), QStringLiteral(u"EQ \\R(,\\F(4Q,π×υ×1000))"));
        doc->SaveAs(path);
    }
    EXPECT_EQ(mathIn(part(path, "word/document.xml")), shapes);

    QString why;
    const QString pdf = pdfText(path, &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // A fraction puts its numerator above its denominator; a root draws its sign.
    QStringList lines = pdf.split(u'\n');
    for (QString &l : lines)
        l.remove(u' '); // the math layout puts blanks around operators
    auto lineOf = [&](const QString &t) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(t))
                return i;
        return -1;
    };
    const int numerator = lineOf(QStringLiteral(u"4×20.00"));
    const int denominator = lineOf(QStringLiteral(u"3.14×2.00×1000"));
    ASSERT_GE(numerator, 0) << pdf.toStdString();
    EXPECT_EQ(denominator, numerator + 1) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(u'√')) << pdf.toStdString();
    EXPECT_LT(lineOf(QStringLiteral(u"8×3600")), lineOf(QStringLiteral(u"所以d=")));
    EXPECT_FALSE(pdf.contains(QStringLiteral("EQ"))) << pdf.toStdString();
}
