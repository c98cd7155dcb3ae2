#pragma once

#include <QString>

#include <pugixml.hpp>

class TStyleSheet;

// Reading and writing the character and paragraph properties the engine
// understands, on w:rPr and w:pPr elements, each child at its schema place.
namespace RunFormat {

constexpr int Undefined = 9999999; // the word processor's "mixed" value

bool isEastAsianFont(const QString &name);
bool hasEastAsianText(const QString &text);

// Character properties (direct values; -1 / empty when not set directly).
void setFontName(pugi::xml_node rPr, const QString &name);
void setSize(pugi::xml_node rPr, double points);
void setBold(pugi::xml_node rPr, bool on);
void setSubscript(pugi::xml_node rPr, bool on);
void setSuperscript(pugi::xml_node rPr, bool on);
void setColorIndex(pugi::xml_node rPr, int index);
void setEastAsianHint(pugi::xml_node rPr);
// Removes direct character formatting (a character style stays).
void reset(pugi::xml_node rPr);

// Effective values through the style chain.
QString fontName(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr);
double size(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr);
bool bold(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr);
bool subscript(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr);
int colorIndex(const TStyleSheet &styles, pugi::xml_node rPr, pugi::xml_node pPr);

// Paragraph alignment: 0 left, 1 centre, 2 right, 3 justify, 4 distribute.
int alignment(const TStyleSheet &styles, pugi::xml_node pPr);
void setAlignment(pugi::xml_node pPr, int alignment);
// Single, one-and-a-half or double line spacing (the spacing before and after stays).
void setLineSpacingRule(pugi::xml_node pPr, int rule);
// A first-line indent in points (0: none), replacing one given in characters.
void setFirstLineIndent(pugi::xml_node pPr, double points);
int alignmentOfStyle(pugi::xml_node style);
void setStyleAlignment(pugi::xml_node style, int alignment);
// Removes direct paragraph formatting (style, section and mark properties stay).
void resetParagraph(pugi::xml_node pPr);

QString hexOfColorIndex(int index);

} // namespace RunFormat
