#pragma once

#include <QByteArray>

// What a bid leaving the office should not carry: the document's properties
// (author, company, last saved by, template, ...), reviewers' comments and
// tracked changes (which are accepted: insertions kept, deletions dropped,
// format changes kept as they are now).
namespace CleanExport {

struct TOptions
{
    bool properties = true;
    bool comments = true;
    bool revisions = true;
    bool Any() const { return properties || comments || revisions; }
    static TOptions Nothing() { return {false, false, false}; }
};

// The DOCX `docx` without what `options` names. Raises TBidError when the
// bytes are not a document that can be read.
QByteArray Clean(const QByteArray &docx, const TOptions &options = {});

} // namespace CleanExport
