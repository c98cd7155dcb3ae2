/*
 * Builds, through the word automation layer, the test document that the container and memory
 * benchmarks open, and saves it to the given path. Each of the 100 pages gets 18 typed paragraphs,
 * every tenth page is preceded by a level-1 outline heading, and every even page ends with a
 * filled 3×4 table.
 */
#pragma once

// The 100-page node document the container and editor benchmarks open:
// headings, 18 paragraphs of Chinese text a page, a table every other page.
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QString>

inline void WriteNodeDocument(const QString &path)
{
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    for (int page = 0; page < 100; ++page) {
        // Pages 0, 10, …, 90 get headings numbered page / 10 + 1, that is 1 to 10.
        if (page % 10 == 0) {
            sel.TypeText(QStringLiteral(u"第%1章 施工部署").arg(page / 10 + 1));
            doc->Paragraphs().Last()->SetOutlineLevel(1);
            sel.TypeParagraph();
        }
        for (int i = 0; i < 18; ++i)
            sel.TypeText(QStringLiteral(u"第%1页第%2段：施工组织设计中关于混凝土浇筑、养护和质量检验的说明文字，"
                                        u"模板支设与钢筋绑扎应符合规范要求。\r").arg(page).arg(i));
        if (page % 2 == 0) {
            // The twelve cells are filled in order, moving right between them but not after the
            // last. EndKey then takes the selection to the end of the story, so the next page's
            // text comes after the table.
            doc->Tables().Add(sel.Range(), 3, 4);
            for (int c = 0; c < 12; ++c) {
                sel.TypeText(QStringLiteral(u"单元格%1").arg(c));
                if (c < 11)
                    sel.MoveRight(Wd::Cell);
            }
            sel.EndKey(Wd::Story);
        }
    }
    doc->SaveAs(path);
}
