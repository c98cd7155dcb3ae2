#pragma once

#include <QHash>

class TDocxDocument;
class TParagraph;

// A best estimate of the page each paragraph of the main story starts on,
// without a layout engine: lines from the text's width in each section's
// text area (Chinese characters a font size wide, others about half), line
// heights from spacing and the document grid, pictures by their height,
// table rows by their fullest cell, page breaks, breaks before paragraphs
// and sections that start a new (odd, even) page. Page numbers restart
// where a section says so. Exact numbers come from a layout (the optional
// finishing pass over LibreOffice).
class TPageEstimator
{
public:
    explicit TPageEstimator(TDocxDocument &document);

    // The page number shown on the page where the paragraph starts (1 when unknown).
    int pageNumber(const TParagraph *paragraph) const { return m_pages.value(paragraph, 1); }
    // Physical pages of the story.
    int pageCount() const { return m_pageCount; }

private:
    QHash<const TParagraph *, int> m_pages;
    int m_pageCount = 1;
};
