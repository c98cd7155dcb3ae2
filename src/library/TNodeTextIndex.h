#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The full-text index of one library's node files.
//
// The text of every node file (a document's paragraphs, a spreadsheet's
// strings, a text file) is kept beside its row in the same database:
//
//   NodeText       NodeID → the extracted text
//   NodeTextGram   FTS5 index of the text's words (Chinese characters,
//                  letters, figures) as overlapping pairs ("C30混凝土" → C3 30
//                  0混 混凝 凝土 土): a word of two and more characters is the
//                  phrase of its pairs, a single character the prefix of a
//                  pair, so one- and two-character words (which a trigram
//                  index cannot find) are found exactly
//   NodeTextTri    FTS5 trigram index of the text, for words of three and more
//                  characters that hold punctuation
//   NodeTextStale  NodeIDs whose text is not indexed yet
//
// Triggers on the file table put every inserted, rewritten or deleted row
// into NodeTextStale in the same statement, so whatever writes a file row,
// the index never answers for text that is gone: a search first indexes the
// stale rows. Storing a file through the data box indexes it at once.
class TNodeTextIndex
{
public:
    // `libKind` 0: the system library's Res_ResNode; 1: the user library's Sys_UserBidLib.
    TNodeTextIndex(const QSqlDatabase &db, int libKind);

    // The text of a node file in its stored form (a zlib stream): empty for
    // pictures, drawings, old binary documents and anything unreadable.
    static QString ExtractText(const QByteArray &stream);
    // The same for the file's bytes.
    static QString ExtractFileText(const QByteArray &bytes);
    // The pairs of word characters of `text`, separated by blanks.
    static QString GramsOf(const QString &text);

    // Whether the index has been made in this database.
    bool Exists() const;
    // Makes the index (tables and triggers) and marks every existing row stale.
    void Create();
    // How many rows wait to be indexed.
    int StaleCount() const;
    // Indexes the stale rows; `progress(done, total)` is called now and then and
    // stops the work when it returns false. Returns false when stopped.
    bool IndexStale(const std::function<bool(int, int)> &progress = {});

    // Indexes one row with the stream just stored (when the index exists).
    // Failures leave the row stale and are not raised: storing never fails for the index.
    void IndexStored(int nodeId, const QByteArray &stream);

    // The NodeIDs of the files whose text holds every one of `words` (blank-separated).
    QList<int> Find(const QString &words) const;
    // A piece of the file's text around the first word, the word marked 【】.
    QString Snippet(int nodeId, const QString &words, int context = 24) const;

    // The words of a query (split at blanks, empty ones dropped).
    static QStringList Words(const QString &words);

private:
    QString FileTable() const;
    void Reindex(int nodeId, const QString &text, bool rowExists);

    QSqlDatabase m_db;
    int m_libKind;
};
