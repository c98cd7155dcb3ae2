/*
 * Runs the library searches. Each search turns the range text into a list of boxes, walks every
 * node of those boxes in tree order through ForEachNode, and turns the matching nodes into result
 * lines with HitFor. Keyword searches first fetch matching NodeIDs from the library's node table
 * with a bound LIKE query, then look for those IDs in the trees. Full-text searches go through a
 * TNodeTextIndex that is built and brought up to date when needed. A result line holds only a box
 * caption, a path and a NodeID, so LocateResult finds the node again by walking the named box.
 * Nothing is cached between calls.
 */
#include "TBidSearch.h"

#include "TBidBox.h"
#include "TBidDataBox.h"
#include "TBidLib.h"
#include "TBidNode.h"
#include "TBidTree.h"
#include "TBidTreeModel.h"
#include "TNodeTextIndex.h"

#include "platform/db/Database.h"

#include <QSet>
#include <QSqlQuery>

TBidSearch::TBidSearch(TBidLib *lib) : m_lib(lib)
{
}

QString TBidSearch::AllBoxesEntry() const
{
    // LibKind 1 gets the user library's wording and any other kind the resource library's.
    // RangeBoxes compares against this same text, so a range chosen from RangeEntries is
    // recognised.
    return m_lib->LibKind() == 1 ? QStringLiteral(u"所有用户库的箱") : QStringLiteral(u"所有资源库的箱");
}

QStringList TBidSearch::RangeEntries() const
{
    QStringList entries{AllBoxesEntry()};
    for (int i = 0; i < m_lib->BoxCount(); ++i)
        entries.append(m_lib->Box(i)->Caption());
    return entries;
}

QList<TBidBox *> TBidSearch::RangeBoxes(const QString &range) const
{
    QList<TBidBox *> boxes;
    for (int i = 0; i < m_lib->BoxCount(); ++i) {
        TBidBox *box = m_lib->Box(i);
        // The all-boxes text is tested first, so a box whose caption equals it can never be chosen
        // on its own: that range always means every box.
        if (range == AllBoxesEntry()) {
            boxes.append(box);
        } else if (box->Caption() == range) {
            boxes.append(box);
            // Stops at the first match, so when captions repeat only the lowest-index box with
            // that caption is searched.
            break;
        }
    }
    return boxes;
}

void TBidSearch::ForEachNode(TBidBox *box, const std::function<void(TBidNode *)> &visit)
{
    // A box without a tree or model yields no nodes.
    if (!box->Tree() || !box->Tree()->Model())
        return;
    // NextInTreeOrder walks from the model's first node, so visits and hits come in tree order, a
    // parent before its children.
    for (TBidNode *node = box->Tree()->Model()->First(); node; node = node->NextInTreeOrder())
        visit(node);
}

QString TBidSearch::PathOf(const TBidNode *node)
{
    QStringList parts;
    // Climbs to the root, putting each caption in front, so a node "B" under top-level "A" gives
    // "A\B".
    for (const TBidNode *n = node; n; n = n->Parent())
        parts.prepend(n->Text());
    return parts.join(u'\\');
}

TSearchHit TBidSearch::HitFor(TBidBox *box, const TBidNode *node) const
{
    // The snippet stays empty here; only SearchFullText fills it in afterwards.
    TSearchHit hit;
    hit.libKind = m_lib->LibKind();
    hit.boxCaption = box->Caption();
    hit.path = PathOf(node);
    hit.nodeId = node->NodeID();
    hit.image = node->ImageIndex();
    return hit;
}

QList<TSearchHit> TBidSearch::SearchByName(const QString &name, const QString &range) const
{
    QList<TSearchHit> hits;
    for (TBidBox *box : RangeBoxes(range))
        ForEachNode(box, [&](TBidNode *node) {
            // Case-sensitive substring test; an empty name is contained in every caption, so it
            // matches every node.
            if (node->Text().contains(name, Qt::CaseSensitive))
                hits.append(HitFor(box, node));
        });
    return hits;
}

QList<int> TBidSearch::KeywordRows(const QString &pattern) const
{
    // Bound, not joined into the text: a quote typed is just a character, the
    // wildcards typed keep their meaning.
    const QString sql = m_lib->LibKind() == 1
        ? QStringLiteral("SELECT NodeID FROM Sys_UserBidLib WHERE NodeKeyWord LIKE ?")
        : QStringLiteral("SELECT NodeID FROM Res_ResNode WHERE NodeKeyWord LIKE ?");
    // The query reads the whole node table of the library kind, not one box, so it can return IDs
    // that no box of the range shows; the tree walks below keep only the nodes actually present.
    QSqlQuery q = Db::Exec(TBidDataBox::DatabaseOf(m_lib->LibKind()), sql, {pattern});
    QList<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

namespace {

// True only for a single-box range whose box is missing or has no nodes; the all-boxes range is
// never reported as empty here.
bool SingleEmptyBox(const QList<TBidBox *> &boxes, bool allBoxes)
{
    return !allBoxes && (boxes.isEmpty() || !boxes.first()->Tree() || !boxes.first()->Tree()->Model()
                         || !boxes.first()->Tree()->Model()->First());
}

} // namespace

QList<TSearchHit> TBidSearch::SearchByKeyword(const QString &pattern, const QString &range) const
{
    QList<TSearchHit> hits;
    const QList<int> rows = KeywordRows(pattern);
    const QList<TBidBox *> boxes = RangeBoxes(range);
    if (rows.isEmpty() || SingleEmptyBox(boxes, range == AllBoxesEntry()))
        return hits;
    // Hits are grouped by keyword row in query order, then by box and tree order. A NodeID that
    // occurs in several boxes, or twice in one tree, gives several lines. Each row costs a full
    // walk of every box in the range.
    for (int id : rows)
        for (TBidBox *box : boxes)
            ForEachNode(box, [&](TBidNode *node) {
                if (node->NodeID() == id)
                    hits.append(HitFor(box, node));
            });
    return hits;
}

QList<TSearchHit> TBidSearch::SearchByNameAndKeyword(const QString &name, const QString &pattern, const QString &range) const
{
    QList<TSearchHit> hits;
    const QList<int> rows = KeywordRows(pattern);
    const QList<TBidBox *> boxes = RangeBoxes(range);
    if (rows.isEmpty() || SingleEmptyBox(boxes, range == AllBoxesEntry()))
        return hits;
    QList<TSearchHit> keywordMatches;
    for (int id : rows)
        for (TBidBox *box : boxes)
            ForEachNode(box, [&](TBidNode *node) {
                if (node->NodeID() == id)
                    keywordMatches.append(HitFor(box, node));
            });
    QList<int> nameMatches;
    // Only NodeIDs are kept, so a node matched by name pairs with any keyword hit carrying the
    // same NodeID, whichever box that hit came from.
    for (TBidBox *box : boxes)
        ForEachNode(box, [&](TBidNode *node) {
            if (node->Text().contains(name, Qt::CaseSensitive))
                nameMatches.append(node->NodeID());
        });
    // One line per pair with the same NodeID; the user library pairs in the
    // order of the keyword matches, the system library in tree order of the names.
    if (m_lib->LibKind() == 1) {
        // Example: keyword hits with IDs [5,7] and name matches [7,5,7] give 5,7,7 in this branch
        // and 7,5,7 in the other.
        for (const TSearchHit &k : keywordMatches)
            for (int n : nameMatches)
                if (QString::number(k.nodeId) == QString::number(n))
                    hits.append(k);
    } else {
        for (int n : nameMatches)
            for (const TSearchHit &k : keywordMatches)
                if (QString::number(k.nodeId) == QString::number(n))
                    hits.append(k);
    }
    return hits;
}

int TBidSearch::FullTextPending() const
{
    // A new index object on the library's database is made on each call; TBidSearch keeps no index
    // state.
    TNodeTextIndex index(TBidDataBox::DatabaseOf(m_lib->LibKind()), m_lib->LibKind());
    if (!index.Exists()) {
        const QString table = m_lib->LibKind() == 1 ? QStringLiteral("Sys_UserBidLib") : QStringLiteral("Res_ResNode");
        // Without an index, every row of the node table counts as pending.
        return Db::Scalar(TBidDataBox::DatabaseOf(m_lib->LibKind()), QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }
    return index.StaleCount();
}

bool TBidSearch::PrepareFullText(const std::function<bool(int, int)> &progress) const
{
    TNodeTextIndex index(TBidDataBox::DatabaseOf(m_lib->LibKind()), m_lib->LibKind());
    // An index created here is empty, so the IndexStale call below then takes in every row.
    if (!index.Exists())
        index.Create();
    return index.IndexStale(progress);
}

QList<TSearchHit> TBidSearch::SearchFullText(const QString &words, const QString &range, int limit) const
{
    QList<TSearchHit> hits;
    if (TNodeTextIndex::Words(words).isEmpty())
        return hits;
    TNodeTextIndex index(TBidDataBox::DatabaseOf(m_lib->LibKind()), m_lib->LibKind());
    // Runs without a progress callback, so any pending rows are indexed before Find, and this step
    // cannot be stopped.
    PrepareFullText();
    const QList<int> found = index.Find(words);
    if (found.isEmpty())
        return hits;
    // A set gives constant-time membership tests during the tree walks.
    const QSet<int> ids(found.cbegin(), found.cend());
    for (TBidBox *box : RangeBoxes(range)) {
        ForEachNode(box, [&](TBidNode *node) {
            // Only nodes with a nonzero NodeID and NodeType are taken. The limit is tested on
            // every node, so the current box's walk runs to its end but adds nothing once the list
            // is full.
            if (hits.size() < limit && node->NodeID() != 0 && node->NodeType() != 0 && ids.contains(node->NodeID()))
                hits.append(HitFor(box, node));
        });
        // No further box is walked once the limit is reached.
        if (hits.size() >= limit)
            break;
    }
    // Snippets are looked up only for the kept lines, so there are at most `limit` lookups.
    for (TSearchHit &hit : hits)
        hit.snippet = index.Snippet(hit.nodeId, words);
    return hits;
}

TBidBox *TBidSearch::ResultBox(const TSearchHit &hit) const
{
    TBidBox *found = nullptr;
    // There is no break, so when captions repeat the last matching box wins, unlike RangeBoxes.
    for (int i = 0; i < m_lib->BoxCount(); ++i)
        if (m_lib->Box(i)->Caption() == hit.boxCaption)
            found = m_lib->Box(i);
    return found;
}

TBidNode *TBidSearch::LocateResult(const TSearchHit &hit, TBidBox **boxOut) const
{
    TBidBox *box = ResultBox(hit);
    if (boxOut)
        *boxOut = box;
    if (!box)
        return nullptr;
    TBidNode *found = nullptr;
    // ForEachNode cannot stop early, so once a node is found the rest of the walk returns at once.
    ForEachNode(box, [&](TBidNode *node) {
        if (found)
            return;
        // A nonzero NodeID matches by id, taking the first node in tree order. A zero id falls
        // back to comparing paths, which fails if any caption along the path changed after the
        // search.
        if (hit.nodeId != 0 ? node->NodeID() == hit.nodeId : PathOf(node) == hit.path)
            found = node;
    });
    return found;
}
