/*
 * Fixes the integer values that callers pass for units, movement, breaks, navigation, header and
 * footer slots, alignment, field types, saving and find wrapping; each enumerator carries an
 * explicit number because the values have gaps and are not in sequence.
 */
#pragma once

// The word processor's published enumeration values that callers pass.
namespace Wd {

enum Unit { Character = 1, Word = 2, Sentence = 3, Paragraph = 4, Line = 5, Story = 6, Screen = 7, Section = 8,
            Column = 9, Row = 10, Window = 11, Cell = 12, Table = 15 };
enum Movement { Move = 0, Extend = 1 };
enum Collapse { CollapseEnd = 0, CollapseStart = 1 };
enum Break { SectionBreakNextPage = 2, SectionBreakContinuous = 3, SectionBreakEvenPage = 4, SectionBreakOddPage = 5,
             LineBreak = 6, PageBreak = 7, ColumnBreak = 8 };
enum GoToItem { GoToSection = 0, GoToPage = 1, GoToTable = 2, GoToLine = 3, GoToField = 7, GoToHeading = 11 };
// GoToFirst and GoToAbsolute share 1, and GoToNext and GoToRelative share 2, so code that receives
// one of these values cannot tell the paired names apart.
enum GoToDirection { GoToFirst = 1, GoToAbsolute = 1, GoToNext = 2, GoToRelative = 2, GoToPrevious = 3, GoToLast = -1 };
enum HeaderFooterIndex { HeaderFooterPrimary = 1, HeaderFooterFirstPage = 2, HeaderFooterEvenPages = 3 };
enum Orientation { OrientPortrait = 0, OrientLandscape = 1 };
enum LineSpacingRule { LineSpaceSingle = 0, LineSpace1pt5 = 1, LineSpaceDouble = 2 };
enum Alignment { AlignLeft = 0, AlignCenter = 1, AlignRight = 2, AlignJustify = 3, AlignDistribute = 4 };
enum PageNumberAlignment { AlignPageNumberLeft = 0, AlignPageNumberCenter = 1, AlignPageNumberRight = 2 };
enum FieldType { FieldEmpty = -1, FieldNumPages = 26, FieldPage = 33 };
// TWordDocument::Close saves only when given SaveChanges, the same -1 as Wd::True.
enum SaveOptions { DoNotSaveChanges = 0, SaveChanges = -1, PromptToSaveChanges = -2 };
enum FindWrap { FindStop = 0, FindContinue = 1, FindAsk = 2 };
constexpr int Undefined = 9999999;
constexpr int True = -1; // the word processor's True

} // namespace Wd
