#pragma once

#include <QString>

#include <functional>

// Small jobs done with a private instance of the engine.
namespace WordJobs {

// Turns a text file (extension ".txt" in any letter case; UTF-8 or GB18030)
// into a document. The document goes into the system's temporary folder as
// "tempDoc.docx" (a counter before the name when taken), made by
// `createUniqueFile` when given (the temporary-file register), otherwise
// beside other files there. Returns its path, or empty when the file is
// missing, has another extension or no target can be made.
QString ConvertTextToDoc(const QString &path, const std::function<QString(const QString &)> &createUniqueFile = {});

} // namespace WordJobs
