#pragma once

#include "MergeOptions.h"

#include <QString>
#include <QStringList>

// Small jobs done with a private instance of the engine.
namespace WordJobs {

// Turns a text file (extension ".txt" in any letter case; UTF-8 or GB18030)
// into a document. The document goes into the system's temporary folder as
// "tempDoc.docx" (a counter before the name when taken), made and registered
// as a temporary file by CommonProc::CreateUniqueFile. Returns its path, or
// empty when the file is missing, has another extension or no target can be
// made.
QString ConvertTextToDoc(const QString &path);

// A new document (from `templatePath`, or the Normal template when empty)
// holding the inputs one after another, each inserted with InsertFile and
// starting a new page in sections of its own: every input keeps its page
// setup, headers and footers. Its styles keep their look, or take the
// template's with `unifyStyles`. Saved at `output`. Raises TWordError
// naming the input that cannot be read.
void MergeDocuments(const QString &output, const QStringList &inputs, const QString &templatePath = QString(),
                    bool unifyStyles = false);

} // namespace WordJobs
