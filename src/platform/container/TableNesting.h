#pragma once

class QMimeData;
class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;
class QTextFrame;

// Tables within tables in the editor's view. Laying out a table lays out each
// of its cells more than once (to measure the columns, then at their widths),
// so a table nested n deep is laid out some 2^n times on every edit near it.
// The view keeps tables at most `Limit` deep: deeper tables in a document are
// shown as placeholders (and kept as they are), deeper tables that come in
// with a paste are turned into text the way a word processor converts a table
// to text (cells separated by tabs, a paragraph for each row).
namespace TableNesting {

constexpr int Limit = 5;

// How many tables the frame lies in (a table counts itself).
int depthOf(const QTextFrame *frame);
// How many tables the cursor's position lies in.
int depthAt(const QTextCursor &cursor);
// Throws the message the user sees when a table at the cursor would lie deeper than the limit.
void checkRoomForTable(const QTextCursor &cursor);
// The deepest nesting of tables in the document (0: no tables).
int deepest(const QTextDocument *document);

// Converts every table lying more than `allowed` tables deep into text, the innermost first.
// Returns whether anything was converted.
bool flatten(QTextDocument *document, int allowed);

// The fragment with its tables kept to `allowed` levels (`allowed` 0: no tables at all);
// the fragment itself when it is within them. Sets `*flattened` when tables were turned into text.
QTextDocumentFragment limited(const QTextDocumentFragment &fragment, int allowed, bool *flattened);

} // namespace TableNesting
