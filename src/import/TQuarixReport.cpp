/*
 * Builds a multi-page Word report from a form whose last table is the page's grid and whose last
 * seven fields hold the page heading. The constructor opens the form as a new document and keeps a
 * copy of its whole content. When the newest page is full, that copy is pasted after a page break,
 * so cell and field writes always target the last table and the last seven fields, which belong to
 * the newest page. m_used counts rows filled on the newest page against m_capacity. SaveAs comes
 * last, once the final page count is known.
 */
#include "TQuarixReport.h"

#include "platform/core/BidError.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QScopeGuard>

namespace {

// Each page carries this many fields, so the newest page's are the last seven of the document.
constexpr int kPageFields = 7;

} // namespace

TQuarixReport::TQuarixReport(TWordApplication &word, const QString &templatePath, const TReportHeading &heading,
                             bool twoHalves)
    : m_word(word), m_heading(heading), m_twoHalves(twoHalves)
{
    word.Options().CheckSpellingAsYouType = false;
    word.Options().CheckGrammarAsYouType = false;
    m_document = word.Documents().Add(templatePath);
    m_templateParagraphs = m_document->Paragraphs().Count();
    if (m_document->Tables().Count() < 1 || m_document->Fields().Count() < kPageFields)
        throw TBidError(QStringLiteral(u"报表模板“%1”中没有表格或页面字段。").arg(templatePath));
    // The template page, kept for every further page.
    const std::shared_ptr<TFragment> userClipboard = TWordApplication::clipboard();
    m_document->Content()->Copy();
    m_page = TWordApplication::clipboard();
    // The user's clipboard is put back, so only m_page keeps the copy of the form.
    TWordApplication::setClipboard(userClipboard);
    m_tableRows = m_document->Tables().Item(m_document->Tables().Count())->Rows().Count();
    // Row 1 is the header, so a 21-row table gives 20 rows per page, or 40 when twoHalves is set.
    m_capacity = (m_tableRows - 1) * (twoHalves ? 2 : 1);
    FillPageFields();
}

TQuarixReport::~TQuarixReport()
{
    if (m_document && !m_document->IsClosed())
        m_document->Close(Wd::DoNotSaveChanges);
}

void TQuarixReport::SetField(int index, const QString &text)
{
    std::shared_ptr<TWordField> field = m_document->Fields().Item(index);
    field->Result()->SetText(text);
    QString quoted = text;
    // Double quotes would end the QUOTE field's text early, so they become single quotes; the
    // field code then still yields the text when fields are updated.
    quoted.replace(u'"', u'\'');
    field->Code()->SetText(QStringLiteral(" QUOTE \"") + quoted + QStringLiteral("\" "));
}

void TQuarixReport::FillPageFields()
{
    const int f = m_document->Fields().Count() - kPageFields;
    SetField(f + 1, m_heading.ProjectName);
    SetField(f + 2, m_heading.SectionName);
    if (!m_heading.Title.isEmpty())
        SetField(f + 3, m_heading.Title);
    // Fields 4 and 5 both get the current page number here; SaveAs later writes the total into
    // each page's field at 7i − 2.
    SetField(f + 4, QString::number(m_pages));
    SetField(f + 5, QString::number(m_pages));
    SetField(f + 6, m_heading.BZName);
    SetField(f + 7, m_heading.FHName);
}

void TQuarixReport::SetTitle(const QString &title)
{
    SetField(m_document->Fields().Count() - kPageFields + 3, title);
}

void TQuarixReport::AppendTemplatePage()
{
    const std::shared_ptr<TFragment> userClipboard = TWordApplication::clipboard();
    TWordApplication::setClipboard(m_page);
    // The guard puts the user's clipboard back even when a Word call throws.
    const auto restore = qScopeGuard([&] { TWordApplication::setClipboard(userClipboard); });
    // The break ends the page's last paragraph; the copy fills a new empty
    // last paragraph, whose place its own last paragraph takes.
    int end = m_document->Content()->End();
    m_document->Range(end - 1, end - 1)->InsertBreak(Wd::PageBreak);
    end = m_document->Content()->End();
    m_document->Range(end - 1, end - 1)->InsertParagraphAfter();
    end = m_document->Content()->End();
    m_document->Range(end - 1, end - 1)->Paste();
    ++m_pages;
    m_used = 0;
    FillPageFields();
}

void TQuarixReport::SetCell(int row, int column, const QString &text)
{
    std::shared_ptr<TWordTable> table = m_document->Tables().Item(m_document->Tables().Count());
    table->Cell(row, column)->Range()->SetText(text);
}

void TQuarixReport::Row(const QStringList &cells, int firstColumn)
{
    if (m_used >= m_capacity)
        AppendTemplatePage();
    const int perHalf = m_tableRows - 1;
    // Example: with 21 table rows, perHalf is 20. With m_used 25 on a two-halves page, half is 1,
    // row is 7 and column is firstColumn + 7, so column 1 lands in column 8.
    const int half = m_twoHalves ? m_used / perHalf : 0;
    const int row = 2 + m_used % perHalf;
    const int column = firstColumn + half * 7;
    // Empty cells are skipped, leaving whatever the form has there.
    for (int i = 0; i < cells.size(); ++i)
        if (!cells[i].isEmpty())
            SetCell(row, column + i, cells[i]);
    ++m_used;
}

void TQuarixReport::LastRow(const QStringList &cells, int firstColumn)
{
    for (int i = 0; i < cells.size(); ++i)
        if (!cells[i].isEmpty())
            SetCell(m_tableRows, firstColumn + i, cells[i]);
    m_used = m_capacity;
}

void TQuarixReport::Put(int row, int column, const QString &text)
{
    if (!text.isEmpty())
        SetCell(row, column, text);
    m_used = m_capacity;
}

int TQuarixReport::FreeRows() const
{
    return m_capacity - m_used;
}

void TQuarixReport::NewPage()
{
    if (m_used > 0)
        AppendTemplatePage();
}

void TQuarixReport::Header(const QStringList &cells, int firstColumn)
{
    for (int i = 0; i < cells.size(); ++i)
        SetCell(1, firstColumn + i, cells[i]);
}

void TQuarixReport::Closing(const QString &text)
{
    std::shared_ptr<TWordTable> table = m_document->Tables().Item(m_document->Tables().Count());
    const int after = table->Range()->End();
    TWordRangePtr paragraph = m_document->Range(after, after);
    paragraph->Expand(Wd::Paragraph);
    // The range becomes the paragraph after the table without its mark, so the text replaces that
    // paragraph's content and the paragraph itself stays.
    paragraph->SetEnd(paragraph->End() - 1);
    paragraph->SetText(text);
}

void TQuarixReport::SaveAs(const QString &path)
{
    for (int i = 1; i <= m_pages; ++i)
        SetField(kPageFields * i - 2, QString::number(m_pages));
    m_document->Range(0, 0)->Select();
    m_document->SaveAs(path);
}
