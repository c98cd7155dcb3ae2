/*
 * Keeps a searchable copy of each stored file's text in the database and answers word searches
 * over it. Text comes from inflating a stored stream, then reading a zip's document or workbook
 * part, or else decoding the bytes as plain text. IndexStale re-extracts the rows listed in
 * NodeTextStale in batches, and IndexStored re-indexes one row when it is saved. Both go through
 * Reindex, which replaces the NodeText row and, on SQLite, the matching NodeTextTri and
 * NodeTextGram rows. Find intersects per-word id lists, and Snippet cuts a marked excerpt around
 * the first word.
 */
#include "TNodeTextIndex.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/ZipEntries.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/word/XmlNamespaces.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

namespace {

// Characters of words: Chinese characters, letters and figures. The pair
// index holds every pair of them that stand side by side in the text.
bool IsWordChar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == 0x3007;
}

// Paragraph text of a document part: one line per paragraph, tabs as blanks.
QString DocumentText(const QByteArray &xml)
{
    pugi::xml_document doc;
    // XML that does not parse gives empty text rather than an error.
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8))
        return {};
    struct Walker : pugi::xml_tree_walker
    {
        std::string text;
        bool for_each(pugi::xml_node &n) override
        {
            if (n.type() != pugi::node_element)
                return true;
            const char *name = TXmlNamespaces::localName(n);
            // A paragraph starts a new line only when the text does not already end with one, so
            // empty paragraphs and a break just before a paragraph add no blank lines.
            if (!std::strcmp(name, "p")) {
                if (!text.empty() && text.back() != '\n')
                    text += '\n';
            } else if (!std::strcmp(name, "t")) {
                // Text runs are joined with nothing between them, so a word split over several
                // runs comes out whole.
                text += n.child_value();
            } else if (!std::strcmp(name, "tab")) {
                text += ' ';
            } else if (!std::strcmp(name, "br") || !std::strcmp(name, "cr")) {
                text += '\n';
            }
            return true;
        }
    } walker;
    doc.traverse(walker);
    // Trimming drops the leading and trailing newlines that paragraphs and breaks can leave.
    return QString::fromStdString(walker.text).trimmed();
}

// The strings of a workbook (its shared strings), one per line.
QString WorkbookText(const QByteArray &xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8))
        return {};
    std::string text;
    // Each child of the root element is one shared string; all its t descendants are joined, and a
    // newline follows.
    for (pugi::xml_node si : doc.document_element().children()) {
        struct Walker : pugi::xml_tree_walker
        {
            std::string *text;
            bool for_each(pugi::xml_node &n) override
            {
                if (n.type() == pugi::node_element && !std::strcmp(TXmlNamespaces::localName(n), "t"))
                    *text += n.child_value();
                return true;
            }
        } walker;
        walker.text = &text;
        si.traverse(walker);
        text += '\n';
    }
    return QString::fromStdString(text).trimmed();
}

QString PlainText(const QByteArray &bytes)
{
    // A zero byte in the first 8192 bytes marks the data as binary, which gives no text.
    const QByteArray head = bytes.left(8192);
    if (head.contains('\0'))
        return {};
    // The whole buffer is decoded as UTF-8. On any invalid sequence the bytes are decoded again as
    // GB18030, and a Qt build without that codec gives empty text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        QStringDecoder gb("GB18030");
        text = gb.isValid() ? gb.decode(bytes) : QString();
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.trimmed();
}

// An FTS5 string: in double quotes, quotes doubled.
QString Quoted(const QString &s)
{
    // For example a"b becomes "a""b", which FTS5 reads as a single string.
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

bool AllWordChars(const QString &word)
{
    if (word.isEmpty())
        return false;
    for (uint c : word.toUcs4())
        if (!IsWordChar(c))
            return false;
    return true;
}

QList<int> Ids(QSqlQuery &q)
{
    QList<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

} // namespace

TNodeTextIndex::TNodeTextIndex(const QSqlDatabase &db, int libKind) : m_db(db), m_libKind(libKind)
{
}

QString TNodeTextIndex::FileTable() const
{
    // libKind 1 reads files from the user library table; any other value reads from the resource
    // table.
    return m_libKind == 1 ? QStringLiteral("Sys_UserBidLib") : QStringLiteral("Res_ResNode");
}

QString TNodeTextIndex::ExtractText(const QByteArray &stream)
{
    try {
        // A stream that fails to inflate, or whose contents throw while being read, gives empty
        // text, and Reindex then stores nothing for the node.
        return ExtractFileText(CommonProc::Inflate(stream));
    } catch (const TBidError &) {
        return {};
    }
}

QString TNodeTextIndex::ExtractFileText(const QByteArray &bytes)
{
    // For a zip, only the document part and the shared strings are read, within a budget of 256
    // MiB. The first entry returned decides the text, and a zip with neither part, or one that
    // fails to read, gives empty text.
    if (bytes.startsWith("PK\x03\x04")) {
        ZipEntries::TLimits limits;
        limits.only = QStringList{QStringLiteral("word/document.xml"), QStringLiteral("xl/sharedStrings.xml")};
        limits.budgetBytes = qint64(256) << 20;
        try {
            for (const ZipEntries::TEntry &e : ZipEntries::Read(bytes, limits))
                return e.name.startsWith(u"word/", Qt::CaseInsensitive) ? DocumentText(e.data) : WorkbookText(e.data);
        } catch (const TBidError &) {
        }
        return {};
    }
    // Data starting with any of these signatures is taken as binary and gives no text without
    // being decoded.
    if (bytes.startsWith("\xD0\xCF\x11\xE0") || bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8")
        || bytes.startsWith("GIF8") || bytes.startsWith("BM") || bytes.startsWith("AC10") || bytes.startsWith("%PDF"))
        return {};
    return PlainText(bytes);
}

QString TNodeTextIndex::GramsOf(const QString &text)
{
    const QList<uint> chars = text.toUcs4();
    QString grams;
    grams.reserve(text.size() * 3);
    auto append = [&grams](uint c) { const char32_t u = c; grams += QString::fromUcs4(&u, 1); };
    // Each word character yields a token made of itself plus the next character when that is also
    // a word character, and tokens are separated by blanks. For example "ab-c" gives "ab b c ": a
    // pairs with b, b stands alone before the hyphen, and c is last.
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (!IsWordChar(chars[i]))
            continue;
        append(chars[i]);
        if (i + 1 < chars.size() && IsWordChar(chars[i + 1]))
            append(chars[i + 1]);
        grams += u' ';
    }
    return grams;
}

QStringList TNodeTextIndex::Words(const QString &words)
{
    // The text is split on any run of whitespace with empty pieces dropped, so an all-blank query
    // yields no words.
    return words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

bool TNodeTextIndex::Exists() const
{
    // The index counts as present when the NodeTextStale table exists.
    return Db::TableExists(m_db, QStringLiteral("NodeTextStale"));
}

void TNodeTextIndex::Create()
{
    const Db::TEngine engine = Db::EngineOf(m_db);
    Db::TWriteTransaction transaction(m_db);
    if (Exists())
        return; // made meanwhile by another program
    for (const QString &sql : Db::TextIndexDefinition(engine, FileTable()))
        Db::Exec(m_db, sql);
    if (engine == Db::TEngine::PostgreSQL) {
        // A trigram index makes the server's substring search fast; without
        // the extension the search still works, only slower.
        Db::TWriteTransaction trigrams(m_db);
        try {
            Db::Exec(m_db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
            Db::Exec(m_db, QStringLiteral("CREATE INDEX IF NOT EXISTS NodeTextBody ON NodeText USING gin (lower(Body) gin_trgm_ops)"));
            trigrams.commit();
        } catch (const TBidError &) {
        }
    }
    transaction.commit();
}

int TNodeTextIndex::StaleCount() const
{
    return Db::Scalar(m_db, QStringLiteral("SELECT count(*) FROM NodeTextStale")).toInt();
}

void TNodeTextIndex::Reindex(int nodeId, const QString &text, bool rowExists)
{
    // The server searches NodeText itself; SQLite keeps FTS5 tables beside it.
    const bool fts = Db::EngineOf(m_db) == Db::TEngine::SQLite;
    // The old body is read because the FTS5 'delete' command must be given the same values that
    // were indexed; GramsOf rebuilds the gram text from it.
    QSqlQuery old = Db::Exec(m_db, QStringLiteral("SELECT Body FROM NodeText WHERE NodeID = ?"), {nodeId});
    if (old.next()) {
        const QString body = old.value(0).toString();
        // Finishing the query releases the read before the same connection writes.
        old.finish();
        if (fts) {
        Db::Exec(m_db, QStringLiteral("INSERT INTO NodeTextTri (NodeTextTri, rowid, Body) VALUES ('delete', ?, ?)"),
                 {nodeId, body});
        Db::Exec(m_db, QStringLiteral("INSERT INTO NodeTextGram (NodeTextGram, rowid, Grams) VALUES ('delete', ?, ?)"),
                 {nodeId, GramsOf(body)});
        }
        Db::Exec(m_db, QStringLiteral("DELETE FROM NodeText WHERE NodeID = ?"), {nodeId});
    }
    // A file row that no longer exists, or empty text, leaves no NodeText row, so the node drops
    // out of searches.
    if (rowExists && !text.isEmpty()) {
        Db::Exec(m_db, QStringLiteral("INSERT INTO NodeText (NodeID, Body) VALUES (?, ?)"), {nodeId, text});
        if (fts) {
            Db::Exec(m_db, QStringLiteral("INSERT INTO NodeTextTri (rowid, Body) VALUES (?, ?)"), {nodeId, text});
            Db::Exec(m_db, QStringLiteral("INSERT INTO NodeTextGram (rowid, Grams) VALUES (?, ?)"), {nodeId, GramsOf(text)});
        }
    }
    // The stale mark is removed in every case, so a node whose file has no text is not retried.
    Db::Exec(m_db, QStringLiteral("DELETE FROM NodeTextStale WHERE NodeID = ?"), {nodeId});
}

bool TNodeTextIndex::IndexStale(const std::function<bool(int, int)> &progress)
{
    // total is read once; rows marked stale during the run can push done past it, hence the
    // std::min in the progress call.
    const int total = StaleCount();
    int done = 0;
    if (progress && !progress(0, total))
        return false;
    const QString read = QStringLiteral("SELECT FileData FROM %1 WHERE NodeID = ?").arg(FileTable());
    for (;;) {
        // Each batch takes the 256 lowest stale ids. Reindex deletes each id's stale row, so the
        // next query moves on, and the loop ends when none remain.
        QSqlQuery q = Db::Exec(m_db, QStringLiteral("SELECT NodeID FROM NodeTextStale ORDER BY NodeID LIMIT 256"));
        const QList<int> ids = Ids(q);
        if (ids.isEmpty())
            return true;
        // The text is taken out before the write transaction, which then only writes.
        struct Item
        {
            int id;
            bool exists;
            QString text;
        };
        QList<Item> items;
        for (int id : ids) {
            QSqlQuery row = Db::Exec(m_db, read, {id});
            const bool exists = row.next();
            // A missing file row is recorded with exists false, so Reindex removes the node's old
            // text.
            items.append({id, exists, exists ? ExtractText(row.value(0).toByteArray()) : QString()});
        }
        Db::TWriteTransaction transaction(m_db);
        for (const Item &item : items)
            Reindex(item.id, item.text, item.exists);
        transaction.commit();
        done += int(items.size());
        // When progress returns false, the run stops after a committed batch; the remaining rows
        // stay stale for a later run.
        if (progress && !progress(std::min(done, total), total))
            return false;
    }
}

void TNodeTextIndex::IndexStored(int nodeId, const QByteArray &stream)
{
    try {
        // Without the index there is nothing to update.
        if (!Exists())
            return;
        const QString text = ExtractText(stream);
        // A savepoint works inside the caller's transaction and alone.
        Db::Exec(m_db, QStringLiteral("SAVEPOINT NodeTextIndex"));
        try {
            Reindex(nodeId, text, true);
            Db::Exec(m_db, QStringLiteral("RELEASE NodeTextIndex"));
        } catch (const TBidError &) {
            // Rolling back to the savepoint undoes a partial Reindex, and releasing it afterwards
            // removes the savepoint so the caller's transaction carries on.
            Db::Exec(m_db, QStringLiteral("ROLLBACK TO NodeTextIndex"));
            Db::Exec(m_db, QStringLiteral("RELEASE NodeTextIndex"));
        }
    } catch (const TBidError &) {
        // The row stays stale; the next search indexes it.
    }
}

QList<int> TNodeTextIndex::Find(const QString &words) const
{
    QList<int> result;
    bool first = true;
    const bool server = Db::EngineOf(m_db) == Db::TEngine::PostgreSQL;
    // Each word yields an id list, and std::set_intersection needs both lists sorted, which the
    // SQLite queries below do by ordering on id. The loop stops as soon as the result is empty.
    for (const QString &word : Words(words)) {
        QSqlQuery q;
        const qsizetype length = word.toUcs4().size();
        if (server) {
            // The text holds the word, letter case aside.
            q = Db::Exec(m_db, Db::TextContainsStatement(), {Db::ContainsPattern(word)});
        } else if (AllWordChars(word)) {
            QString match;
            // A single character becomes a prefix query that matches any token starting with it;
            // for example "a" matches the tokens "a" and "ab".
            if (length == 1) {
                match = Quoted(word) + u'*';
            } else {
                // For example "abc" gives the grams "ab bc c", and dropping "c" leaves the phrase
                // "ab bc"; a two-character word "ab" gives "ab b" and searches "ab".
                const QString grams = GramsOf(word).trimmed();
                // The pairs of the word (its last single character left out) as one phrase.
                QStringList pairs = grams.split(u' ', Qt::SkipEmptyParts);
                pairs.removeLast();
                match = Quoted(pairs.join(u' '));
            }
            q = Db::Exec(m_db, QStringLiteral("SELECT rowid FROM NodeTextGram WHERE NodeTextGram MATCH ? ORDER BY rowid"),
                         {match});
        } else if (length >= 3) {
            q = Db::Exec(m_db, QStringLiteral("SELECT rowid FROM NodeTextTri WHERE NodeTextTri MATCH ? ORDER BY rowid"),
                         {Quoted(word)});
        } else {
            q = Db::Exec(m_db,
                         QStringLiteral("SELECT NodeID FROM NodeText WHERE instr(lower(Body), lower(?)) > 0 ORDER BY NodeID"),
                         {word});
        }
        const QList<int> ids = Ids(q);
        if (first) {
            result = ids;
            first = false;
        } else {
            QList<int> both;
            std::set_intersection(result.cbegin(), result.cend(), ids.cbegin(), ids.cend(), std::back_inserter(both));
            result = both;
        }
        if (result.isEmpty())
            break;
    }
    return result;
}

QString TNodeTextIndex::Snippet(int nodeId, const QString &words, int context) const
{
    // Only the first word is looked for, case-insensitively, in the stored body; a node without a
    // NodeText row, or without that word, gives an empty snippet.
    const QStringList list = Words(words);
    if (list.isEmpty())
        return {};
    const QString body = Db::Scalar(m_db, QStringLiteral("SELECT Body FROM NodeText WHERE NodeID = ?"), {nodeId}).toString();
    const QString word = list.first();
    const qsizetype at = body.indexOf(word, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // Less before the word than after it, so that the mark stays in sight in a narrow column.
    const qsizetype from = std::max<qsizetype>(0, at - context / 2);
    const qsizetype to = std::min<qsizetype>(body.size(), at + word.size() + context);
    QString piece = (from > 0 ? QStringLiteral("…") : QString()) + body.mid(from, at - from) + u"【"
        + body.mid(at, word.size()) + u"】" + body.mid(at + word.size(), to - at - word.size())
        + (to < body.size() ? QStringLiteral("…") : QString());
    // Newlines become blanks so the snippet stays on one line.
    piece.replace(u'\n', u' ');
    return piece;
}
