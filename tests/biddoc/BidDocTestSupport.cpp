/*
 * Helpers for the bid style tests: finding the installed style library, typing a sample bid into a
 * template, and flattening text for comparison with PDF output.
 */
#include "BidDocTestSupport.h"

#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTablesOfContents.h"

#include <QDir>

namespace BidDocTest {

QString ShippedStyleFolder()
{
    // Taken from TENDRIX_SHARE; when it is unset the path is relative to the working folder.
    return QDir(qEnvironmentVariable("TENDRIX_SHARE")).filePath(QStringLiteral(u"标书样式库")) + u'/';
}

void WriteSample(TWordApplication &app, const QString &templatePath, const QString &docxPath)
{
    TWordDocumentPtr doc = app.Documents().Add(templatePath);
    TWordSelection &sel = doc->selection();
    sel.EndKey(Wd::Story);
    // The style is set before typing, so the text and its paragraph mark carry it; by
    // SplitTestDocs.h's mapping, -2 to -4 are heading levels 1 to 3 and -1 is body.
    const auto line = [&](int style, const QString &text) {
        sel.SetStyle(style);
        sel.TypeText(text);
        sel.TypeParagraph();
    };
    const QString body = QStringLiteral(u"本工程位于市区东侧，总建筑面积约三万平方米，我公司将组织精干的项目管理班子，"
                                        u"确保工程质量达到合格标准，按期完成全部施工任务。");
    line(-2, QStringLiteral(u"施工组织设计"));
    line(-3, QStringLiteral(u"工程概况"));
    line(-1, body);
    line(-4, QStringLiteral(u"工程特点"));
    line(-1, body);
    line(-3, QStringLiteral(u"施工部署"));
    line(-1, body);
    line(-2, QStringLiteral(u"质量保证措施"));
    line(-3, QStringLiteral(u"质量目标"));
    line(-1, body);
    // Contents from the template are refreshed after typing so they list the new headings; items
    // are 1-based.
    TWordTablesOfContents tocs = doc->TablesOfContents();
    for (int i = 1; i <= tocs.Count(); ++i)
        tocs.Item(i)->Update();
    doc->SaveAs(docxPath);
    doc->Close();
}

QString Flat(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace BidDocTest
