#pragma once

#include <QString>

#include <memory>

class TWordApplication;
class TWordDocument;
using TWordDocumentPtr = std::shared_ptr<TWordDocument>;

// Helpers of the bid style tests: the shipped style library and sample
// documents made from a style.
namespace BidDocTest {

// The style library folder the build made (share/tendrix/标书样式库/).
QString ShippedStyleFolder();
// A document from `templatePath` with the sample chapters of a bid typed
// in (two chapters, sections and body text), its table of contents made
// again; saved as `docxPath`.
void WriteSample(TWordApplication &app, const QString &templatePath, const QString &docxPath);

// Text without any white space (pdftotext spaces Chinese text as its layout goes).
QString Flat(const QString &text);

} // namespace BidDocTest
