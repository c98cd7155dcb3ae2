#pragma once

#include "WordConstants.h"
#include "MergeOptions.h"
#include "WordFormat.h"

#include <QString>

#include <memory>

class TStory;
struct TAnchor;
struct TFragment;
class TWordApplication;
class TWordDocument;
class TWordFont;
class TWordParagraphFormat;
class TWordParagraphs;
class TWordTables;
class TWordTable;
class TWordFields;
class TWordWords;
class TWordSections;
class TWordCells;
class TWordInlineShapes;
class TWordFind;
class TWordPageSetup;
class TWordRange;
using TWordRangePtr = std::shared_ptr<TWordRange>;

// A stretch of a story between two positions, as the word processor's Range:
// it moves with edits made before it, and every call on it acts on its
// document. A range of a closed document raises TWordError.
class TWordRange : public std::enable_shared_from_this<TWordRange>
{
public:
    TWordRange(TWordDocument *document, TStory *story, int start, int end);
    virtual ~TWordRange();

    int Start() const;
    int End() const;
    void SetStart(int start);
    void SetEnd(int end);
    void SetRange(int start, int end);
    QString Text() const;
    void SetText(const QString &text);
    TWordRangePtr Duplicate() const;
    bool IsCollapsed() const { return Start() == End(); }

    void InsertAfter(const QString &text);
    void InsertBefore(const QString &text);
    void InsertParagraphAfter();
    void InsertBreak(int type = Wd::PageBreak);
    // Inserts a text file (UTF-8 or GB18030) or a word-processor document at
    // the range; a document is merged part by part (the application's merge
    // options, or those given).
    void InsertFile(const QString &path);
    void InsertFile(const QString &path, const TMergeOptions &options);

    void Collapse(int direction = Wd::CollapseStart);
    int Expand(int unit = Wd::Word);
    int StartOf(int unit = Wd::Word, int extend = Wd::Move);
    int EndOf(int unit = Wd::Word, int extend = Wd::Move);
    int Move(int unit = Wd::Character, int count = 1);
    int MoveStart(int unit = Wd::Character, int count = 1);
    int MoveEnd(int unit = Wd::Character, int count = 1);
    virtual TWordRangePtr GoTo(int what, int which = Wd::GoToNext, int count = 1);
    TWordRangePtr Goto(int what, int which = Wd::GoToNext, int count = 1) { return GoTo(what, which, count); }
    TWordRangePtr GoToNext(int what) { return GoTo(what, Wd::GoToNext, 1); }
    TWordRangePtr GotoNext(int what) { return GoToNext(what); }
    TWordRangePtr GoToPrevious(int what) { return GoTo(what, Wd::GoToPrevious, 1); }
    void Select();

    void Copy();
    void Cut();
    virtual void Paste();
    int Delete(int unit = Wd::Character, int count = 1);

    TWordFont Font();
    TWordParagraphFormat ParagraphFormat();
    QString Style() const;
    void SetStyle(const QString &nameOrId);
    void SetStyle(int builtinId);

    TWordParagraphs Paragraphs();
    TWordTables Tables();
    TWordFields Fields();
    TWordWords Words();
    TWordSections Sections();
    TWordCells Cells();
    TWordInlineShapes InlineShapes();
    TWordPageSetup PageSetup();
    TWordFind &Find();
    std::shared_ptr<TWordTable> ConvertToTable(const QString &separator = QStringLiteral("\t"), int numRows = 0,
                                               int numColumns = 0);

    TWordDocument *Document() const;
    TWordApplication *Application() const;
    TStory &story() const;
    bool InTable() const;
    // The range of a document that is still open (used by callers' ObjectAlive).
    bool IsAlive() const;

protected:
    void check() const;
    void setPositions(int start, int end);
    // The positions of the unit around `pos`.
    std::pair<int, int> unitAt(int pos, int unit) const;
    int clampPos(int pos) const;
    // Inserts text at `pos` with the formatting there; returns its width.
    int insertTextAt(int pos, const QString &text);
    void insertFragment(const TFragment &fragment, bool selectResult, const TMergeOptions &options);

    TWordDocument *m_document;
    TStory *m_story;
    std::shared_ptr<TAnchor> m_anchor;
    std::unique_ptr<TWordFind> m_find;
};
