#pragma once

#include "BidError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Reading the entries of a ZIP archive (a DOCX or XLSX package) into memory
// with bounds, for the document and spreadsheet readers.
//
// A package is a few kilobytes that may ask for gigabytes: a part that
// inflates a thousandfold, or XML whose every few bytes become an element of
// the reader's tree and model. What reading may cost is therefore bounded by
// a memory budget that is checked while reading, before the memory is taken:
// first against the sizes the ZIP directory declares, then, while each entry
// is inflated, against what its contents will cost once parsed.
//
// Names are checked as well: an entry whose name could leave the package
// when written ("../x", "/x", "a\b"), or two entries whose names are the
// same part (compared without regard to case), are refused; other programs
// would read another of the two than we do.
namespace ZipEntries {

struct TLimits
{
    qint64 maxEntryBytes = qint64(512) << 20; // one entry, uncompressed
    qint64 maxTotalBytes = qint64(1) << 30;   // all entries, uncompressed
    int maxEntries = 20000;
    qint64 maxRatio = 1000;                   // uncompressed / compressed
    qint64 ratioFreeBytes = qint64(4) << 20;  // small entries may compress better
    qint64 budgetBytes = DefaultBudget;       // what the read contents may cost in memory
    QString noun;                             // what an entry is called in messages ("部件", "条目")
    QStringList only;                         // when not empty, only the entries of these names (any case) are read

    static constexpr qint64 DefaultBudget = qint64(1) << 30;
};

// The cost in memory of XML once read: its text held as read and by the
// parser, its characters as text of the model, and every element: a node
// of the parser's tree and its share of the model (about 200 bytes), with
// as much again for the copy that inserting the document into another makes.
inline constexpr qint64 XmlBytesFactor = 4;
inline constexpr qint64 XmlElementCost = 400;
// Whether an entry is XML the readers parse (by its name).
bool IsXml(const QString &name);

struct TEntry
{
    QString name; // without a leading "/"
    QByteArray data;
};

// An archive that cannot be read, or whose contents are beyond the limits.
class TError : public TBidError
{
public:
    enum Kind { Damaged, TooLarge };
    TError(Kind kind, const QString &detail) : TBidError(detail), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The file entries of the archive in `bytes`, in their order (folders are
// left out). Raises TError: Damaged with a short reason, TooLarge when the
// budget would be exceeded.
std::vector<TEntry> Read(const QByteArray &bytes, const TLimits &limits);

// The part name of an entry name (a leading "/" dropped), or an empty
// string when the name is not a safe relative name: empty segments, "." or
// "..", backslashes, control characters or a drive ("C:").
QString SafeName(const QString &entryName);

} // namespace ZipEntries
