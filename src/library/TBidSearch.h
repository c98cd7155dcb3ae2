#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TBidBox;
class TBidLib;
class TBidNode;

// One line of a search's result list.
struct TSearchHit
{
    int libKind = 0;
    QString boxCaption;
    QString path;    // captions from the top level down to the node, joined by "\"
    int nodeId = 0;
    int image = -1;
    QString snippet; // full-text search: the text around the first word
};

// Searching the trees of one library: by a part of a node's caption, by a
// part of its file's keywords, by both, or by words of its file's text.
// `range` is the text of the search dialog's range list: the entry for all
// boxes, or a box caption.
class TBidSearch
{
public:
    explicit TBidSearch(TBidLib *lib);

    // "所有用户库的箱" / "所有资源库的箱".
    QString AllBoxesEntry() const;
    // The range list: the entry for all boxes, then every box caption in tab order (hidden boxes too).
    QStringList RangeEntries() const;
    // The boxes of a range: every box for the entry for all boxes, else the first box with that caption.
    QList<TBidBox *> RangeBoxes(const QString &range) const;

    QList<TSearchHit> SearchByName(const QString &name, const QString &range) const;
    // `pattern` is a LIKE pattern ("%" + keyword + "%"); what the user typed keeps its wildcards.
    QList<TSearchHit> SearchByKeyword(const QString &pattern, const QString &range) const;
    QList<TSearchHit> SearchByNameAndKeyword(const QString &name, const QString &pattern, const QString &range) const;
    // File nodes whose text holds every word; at most `limit` lines.
    QList<TSearchHit> SearchFullText(const QString &words, const QString &range, int limit = 1000) const;

    // Makes the full-text index ready: made on first use, stale rows indexed.
    // `progress(done, total)` returns false to stop; false when stopped.
    bool PrepareFullText(const std::function<bool(int, int)> &progress = {}) const;
    // How many rows the full-text index must take in before a search (all of them on first use).
    int FullTextPending() const;

    // The box a result line names (the last box with that caption, as the
    // line holds only the caption) and the node in it: by NodeID when it is
    // not 0, else by path. Null when not found.
    TBidBox *ResultBox(const TSearchHit &hit) const;
    TBidNode *LocateResult(const TSearchHit &hit, TBidBox **box = nullptr) const;

    static QString PathOf(const TBidNode *node);

private:
    TSearchHit HitFor(TBidBox *box, const TBidNode *node) const;
    QList<int> KeywordRows(const QString &pattern) const;
    static void ForEachNode(TBidBox *box, const std::function<void(TBidNode *)> &visit);

    TBidLib *m_lib;
};
