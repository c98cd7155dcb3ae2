#include "TableNesting.h"

#include "platform/core/BidError.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace {

void collectTables(QTextFrame *frame, int depth, QList<std::pair<int, QPointer<QTextTable>>> &out)
{
    for (QTextFrame *child : frame->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(child);
        const int inner = depth + (table ? 1 : 0);
        if (table)
            out.push_back({inner, table});
        collectTables(child, inner, out);
    }
}

// Replaces the table with its text: a row is a paragraph, its cells separated by tabs; the
// paragraphs within a cell stay paragraphs. The table holds no tables any more.
void tableToText(QTextDocument *document, QTextTable *table)
{
    const int rows = table->rows(), columns = table->columns();
    QList<QList<QTextDocumentFragment>> cells(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c)
                continue; // covered by a merged cell
            QTextCursor content = cell.firstCursorPosition();
            content.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            cells[r] << content.selection();
        }
    // The table's first character is its frame's start; once it is gone the block after it starts there.
    const int at = table->firstPosition() - 1;
    QTextCursor cursor(document);
    cursor.setPosition(at);
    cursor.beginEditBlock();
    table->removeRows(0, rows);
    cursor.setPosition(at);
    // The rows go into paragraphs of their own before the block that followed the table; the last
    // one goes into that block when it is empty (as the block a table in a cell always has after it).
    const QTextBlockFormat after = cursor.blockFormat();
    const QTextCharFormat afterChars = cursor.blockCharFormat();
    const bool afterEmpty = cursor.block().length() <= 1;
    bool first = true;
    for (const QList<QTextDocumentFragment> &row : cells) {
        if (row.isEmpty())
            continue;
        if (!first)
            cursor.insertBlock(after, afterChars);
        first = false;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                cursor.insertText(QStringLiteral("\t"));
            cursor.insertFragment(row[c]);
        }
    }
    if (!first && !afterEmpty)
        cursor.insertBlock(after, afterChars);
    cursor.endEditBlock();
}

} // namespace

namespace TableNesting {

int depthOf(const QTextFrame *frame)
{
    int depth = 0;
    for (; frame; frame = frame->parentFrame())
        depth += qobject_cast<const QTextTable *>(frame) ? 1 : 0;
    return depth;
}

int depthAt(const QTextCursor &cursor) { return depthOf(cursor.currentFrame()); }

void checkRoomForTable(const QTextCursor &cursor)
{
    if (depthAt(cursor) >= Limit)
        throw TBidError(QStringLiteral(u"表格最多可以嵌套%1层，不能在此处再插入表格。").arg(Limit));
}

int deepest(const QTextDocument *document)
{
    QList<std::pair<int, QPointer<QTextTable>>> tables;
    collectTables(document->rootFrame(), 0, tables);
    int depth = 0;
    for (const auto &t : tables)
        depth = std::max(depth, t.first);
    return depth;
}

bool flatten(QTextDocument *document, int allowed)
{
    QList<std::pair<int, QPointer<QTextTable>>> tables;
    collectTables(document->rootFrame(), 0, tables);
    tables.removeIf([allowed](const auto &t) { return t.first <= allowed; });
    if (tables.isEmpty())
        return false;
    // Innermost first: the cells of a table being turned into text hold no tables by then.
    std::stable_sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &t : tables)
        if (t.second)
            tableToText(document, t.second);
    return true;
}

QTextDocumentFragment limited(const QTextDocumentFragment &fragment, int allowed, bool *flattened)
{
    if (flattened)
        *flattened = false;
    // A scratch document without a layout: nothing is laid out while the tables are looked at.
    QTextDocument scratch;
    scratch.setUndoRedoEnabled(false);
    QTextCursor(&scratch).insertFragment(fragment);
    if (!flatten(&scratch, std::max(0, allowed)))
        return fragment;
    if (flattened)
        *flattened = true;
    return QTextDocumentFragment(&scratch);
}

} // namespace TableNesting
