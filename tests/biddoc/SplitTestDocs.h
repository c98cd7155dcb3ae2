#pragma once

#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QString>

// Word-processor documents for the split tests, written with the engine.
namespace SplitTest {

// One paragraph (or block) of a test document.
struct TPart
{
    enum Kind { Text, Table, Picture };
    int level = 0;       // 1..9: a heading of that level; 0: body text
    QString text;        // Table: cells, "|" between columns and ";" between rows
    Kind kind = Text;
};

inline TPart H(int level, const QString &text) { return {level, text, TPart::Text}; }
inline TPart P(const QString &text) { return {0, text, TPart::Text}; }
inline TPart Table(const QString &cells) { return {0, cells, TPart::Table}; }
inline TPart Picture() { return {0, QString(), TPart::Picture}; }

// A small PNG (a drawn plan) in `folder`; its path.
inline QString WritePicture(const QString &folder)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0, 90, 160), 3));
    painter.drawRect(10, 10, 100, 60);
    painter.drawLine(10, 40, 110, 40);
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("plan.png"));
    image.save(path);
    return path;
}

// Writes the parts as a document at `path`: headings in the built-in heading
// styles, body text in Normal.
inline void WriteDoc(const QString &path, const QList<TPart> &parts)
{
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    bool first = true;
    for (const TPart &part : parts) {
        sel.EndKey(Wd::Story);
        if (!first)
            sel.TypeParagraph();
        first = false;
        sel.Range()->SetStyle(part.level > 0 ? -(part.level + 1) : -1);
        switch (part.kind) {
        case TPart::Text:
            sel.TypeText(part.text);
            break;
        case TPart::Table: {
            const QStringList rows = part.text.split(u';');
            const int columns = int(rows.first().split(u'|').size());
            doc->Tables().Add(sel.Range(), int(rows.size()), columns);
            bool firstCell = true;
            for (const QString &row : rows)
                for (const QString &cell : row.split(u'|')) {
                    if (!firstCell)
                        sel.MoveRight(Wd::Cell);
                    firstCell = false;
                    sel.TypeText(cell);
                }
            break;
        }
        case TPart::Picture:
            doc->InlineShapes().AddPicture(WritePicture(QFileInfo(path).absolutePath()), false, true, sel.Range());
            break;
        }
    }
    doc->SaveAs(path);
    doc->Close();
}

} // namespace SplitTest
