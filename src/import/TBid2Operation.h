#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;
class TBidNode;
class TBidSingleTree;

// The header and closing strings of an earlier-version list file; read with
// the file and not used further.
struct TLibBidQcfInfo
{
    QStringList Header;
    QStringList Info; // always six strings
};

// What a list file (".Bid", ".Lib", ".Qcf") of the earlier version holds:
// one title line per entry and, parallel to it, the entry's document file
// name (empty for an entry without a document).
struct TBid2ListFile
{
    TLibBidQcfInfo Info;
    QStringList Titles;
    QStringList Files;
};

// Where the file name of one entry leads.
struct TBid2Entry
{
    enum class State { None, Inside, Refused };
    State state = State::None;
    QString path; // the file inside the list file's folder (may be missing)
};

// Reading the earlier version's list files and turning their titles into nodes.
namespace TBid2Operation {

// The strings of the object-stream list layout: 0x01, items of tag 6 (1-byte
// length) or tag 12 (4-byte little-endian length), 0x00. The sections end at
// the items "K_a_v_i_o1", "K_a_v_i_o2" and "K_a_v_i_o3". Strings are GB18030.
// Titles and files come back normalized and of the same count. Raises
// TBidError naming `displayName` when the bytes are not in that layout.
TBid2ListFile ReadListFile(QIODevice *device, const QString &displayName);
TBid2ListFile ReadListFile(const QString &path);

// An entry whose title has deeper titles after it keeps no document of its
// own: its document moves to a new first child titled like it.
void NormalizeFileTitles(QStringList &titles, QStringList &files);

// The depth a title line asks for (each leading tab or blank one level) and
// its text without them.
int TitleDepth(const QString &line);
QString TitleText(const QString &line);

// One new node per title line, in order, below `selected` (its parent for a
// file node; the top level without one). A line more than one level deeper
// than the line before it becomes a child of that line's node, so titles
// and documents stay paired. The nodes keep their default kind. Raises
// TBidError, leaving the tree as it was, when the tree refuses a node.
QList<TBidNode *> BuildTitleNodes(TBidSingleTree &tree, TBidNode *selected, const QStringList &titles);

// Resolves an entry's file name inside `folder`. Backslashes count as
// separators; an absolute name, a drive letter or a name that climbs out of
// the folder (also through a symbolic link) is refused. A name that differs
// from the file on disk only in letter case finds it, as it did on the
// system that wrote the list.
TBid2Entry ResolveEntry(const QString &folder, const QString &name);

} // namespace TBid2Operation
