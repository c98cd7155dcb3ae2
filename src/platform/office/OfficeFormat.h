#pragma once

#include <QByteArray>
#include <QString>

// What a document file really is, found from its bytes (the extension is
// only a hint for text formats).
namespace OfficeFormat {

enum class Kind {
    Unknown,      // nothing the system can convert
    Damaged,      // looks like an office file but cannot be read
    WordPackage,  // DOCX/DOTX
    ExcelPackage, // XLSX/XLTX
    Encrypted,    // a package with a password to open
    LegacyWord,   // binary .doc/.dot, or RTF
    LegacyExcel,  // binary .xls/.xlt
};

Kind Detect(const QByteArray &bytes);
Kind DetectFile(const QString &path);

// Whether the kind converts to (or is) a word-processor document or a spreadsheet.
bool IsWord(Kind kind);
bool IsExcel(Kind kind);

} // namespace OfficeFormat
