#pragma once

#include <QString>

#include <pugixml.hpp>

#include <vector>

// Equations typed as EQ field codes ("EQ k₁∑\F(Q₁×N₁,T₁×t)", "EQ \R(,\F(4Q,π×υ×1000))")
// written as Office Math, which every word processor draws (LibreOffice
// neither draws nor keeps EQ fields). The code is read into a small tree:
// \F fractions, \R roots (with or without a degree), \S raised and lowered
// text, \B brackets, \L lists, \I integrals, plain text; characters typed as
// subscripts or superscripts attach to the letters before them.
namespace EquationWriter {

struct TCodeChar
{
    QChar c;
    int script = 0; // -1 subscript, 1 superscript
};

// Whether a field code is an equation (its first word is EQ).
bool isEquation(const QString &code);
// Appends the equation of an EQ field code to `parent` as an m:oMath element.
pugi::xml_node write(const std::vector<TCodeChar> &code, pugi::xml_node parent);

} // namespace EquationWriter
