#pragma once

#include "WordRange.h"

#include <pugixml.hpp>

// The document window's selection: a range that typing acts on, with the
// character formatting of its insertion point (set by Font while collapsed).
class TWordSelection : public TWordRange
{
public:
    TWordSelection(TWordDocument *document, TStory *story);

    TWordRangePtr Range() const;
    void TypeText(const QString &text);
    void TypeParagraph();
    void TypeBackspace();
    int HomeKey(int unit = Wd::Line, int extend = Wd::Move);
    int EndKey(int unit = Wd::Line, int extend = Wd::Move);
    int MoveRight(int unit = Wd::Character, int count = 1, int extend = Wd::Move);
    int MoveLeft(int unit = Wd::Character, int count = 1, int extend = Wd::Move);
    int MoveDown(int unit = Wd::Line, int count = 1, int extend = Wd::Move);
    int MoveUp(int unit = Wd::Line, int count = 1, int extend = Wd::Move);
    void WholeStory();
    TWordRangePtr GoTo(int what, int which = Wd::GoToNext, int count = 1) override;
    void Paste() override;

    // The run properties typing uses at the insertion point.
    pugi::xml_node typingFormat();
    void setTypingFormat(pugi::xml_node rPr);
    // Moves the selection into another story (a header, the body).
    void moveTo(TStory *story, int start, int end);

private:
    int m_typingAt = -1;
    pugi::xml_node m_typing;
};
