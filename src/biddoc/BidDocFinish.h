#pragma once

#include <QString>

class TWordApplication;

namespace BidDocFinish {

// Brings the tables of contents of the DOCX `source` up to date with the page
// numbers of LibreOffice's layout and writes the document to `target` (which
// may be `source`); with `pdf`, LibreOffice's PDF of it goes there too.
// The document stays ours: LibreOffice only lays out a copy whose list numbers
// are written as text (it counts neither Word's legal numbering, 1.1 under
// 第一章, nor keeps it in a DOCX of its own), and only the page numbers of
// that layout are written into our tables of contents. An encrypted `source`
// needs its `password`, and `target` keeps it. True when a page number changed.
// Raises the office service's errors (TOfficeUnavailableError without
// LibreOffice) and the engine's; `target` is then left as it was.
bool Finish(TWordApplication &app, const QString &source, const QString &target, const QString &pdf = QString(),
            const QString &password = QString());

} // namespace BidDocFinish
