#pragma once

#include <QByteArrayView>
#include <QtGlobal>

class TTagNode;

// A saved position of a character source.
struct TReaderState
{
    qsizetype position = 1;
    uchar current = 0;
};

// A character source over markup bytes with a parser on top. The source has
// a current character (0 before the first step and past the end) and a read
// position; AtEnd is true once the position is past the text, which is
// already the case while the current character is the last one.
class TXMLTagReader
{
public:
    // The deepest nesting of elements the parser accepts. Node markup nests
    // one element per tree level, and no real library comes near this; a
    // deeper text is damaged or hostile and is refused before anything that
    // walks the tree has to face it.
    static constexpr int MaxDepth = 512;

    virtual ~TXMLTagReader() = default;

    // Compares `literal` with the text from the current character on; on a
    // mismatch the position is put back. Stops early, with success, when the
    // end of the text is reached during the comparison.
    virtual bool Match(QByteArrayView literal) = 0;
    virtual bool AtEnd() const = 0;
    virtual void DropState(const TReaderState &state) = 0;
    // Moves on one character without a check (0 past the end).
    virtual void Advance() = 0;
    // As Advance, but raises "Unexpected end of data" at the end.
    virtual void Next() = 0;
    virtual void RestoreState(const TReaderState &state) = 0;
    virtual TReaderState SaveState() const = 0;
    virtual uchar Current() const = 0;

    // Parses the whole text and appends what it finds to `root` (the
    // declaration, if any, then the one root element). Raises TBidError with
    // the reader's message on malformed input; `root` may then hold part of
    // the result and is the caller's to free.
    virtual void Parse(TTagNode &root);
};
