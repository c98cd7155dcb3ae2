/*
 * Moves a bid template's formatting choices between a Word document and TFormat's fields: the
 * table of contents depth, the header and footer text and alignment, and the page-number placement
 * and numbering format. LoadFromDocument reads section 1 into the fields, and SaveToDocument
 * writes them back in the same section. Page-number settings go through the PageNumbers format
 * dialog and its companion dialog, and readBack copies both dialogs into m_place and
 * m_numberFormat. Activate, SaveTemplate, GetDialog, ShowDialog and the page-number read and apply
 * methods swallow exceptions, so a failure there shows as false, null or no change.
 */
#include "TFormat.h"

#include "StyleXml.h"

#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordError.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTablesOfContents.h"

namespace {

// Section numbers run from 1 to Sections().Count(); for example, 0 or Count()+1 throws a
// TWordError naming the section. Only the primary header or footer is used.
std::shared_ptr<TWordHeaderFooter> headerFooter(const TWordDocumentPtr &document, int section, bool header)
{
    if (!document || section < 1 || section > document->Sections().Count())
        throw TWordError(QStringLiteral(u"文档中没有第 %1 节。").arg(section));
    auto sec = document->Sections().Item(section);
    return header ? sec->Headers().Item(Wd::HeaderFooterPrimary) : sec->Footers().Item(Wd::HeaderFooterPrimary);
}

// The whole story of a header or footer but its last paragraph mark.
TWordRangePtr contentRange(const std::shared_ptr<TWordHeaderFooter> &hf)
{
    TWordRangePtr r = hf->Range();
    // Ending one character early leaves the final paragraph mark outside the range. std::max keeps
    // an empty story at 0..0: a story ending at 1 gives 0..0, and one ending at 0 gives 0..0 as
    // well, never a negative end.
    r->SetRange(0, std::max(0, r->End() - 1));
    return r;
}

// The content is replaced first. Then the whole story, mark included, takes the style, and its
// direct paragraph formatting is reset, so the alignment comes from the style that SaveToDocument
// sets.
void setText(const std::shared_ptr<TWordHeaderFooter> &hf, const QString &text, int styleId)
{
    TWordRangePtr r = contentRange(hf);
    r->SetText(text);
    // The paragraphs follow the header or footer style (its alignment and font).
    TWordRangePtr all = hf->Range();
    all->SetStyle(styleId);
    all->ParagraphFormat().Reset();
}

} // namespace

TFormat::TFormat(TWordDocumentPtr document, QString fileName) : m_document(std::move(document)), m_fileName(std::move(fileName))
{
    // GetDialog and ShowDialog build their dialogs from this session, so it must hold the document
    // before any dialog is opened.
    m_session.document = m_document;
    Activate();
}

TFormat::~TFormat() = default;

QStringList TFormat::AlignmentNames()
{
    return {QStringLiteral(u"左对齐"), QStringLiteral(u"居中"), QStringLiteral(u"右对齐"), QStringLiteral(u"两端对齐"),
            QStringLiteral(u"分散对齐")};
}

void TFormat::SetTOCLevels(int levels)
{
    // A value outside 1..9 is ignored, and the previous depth stays.
    if (levels >= 1 && levels <= 9)
        m_tocLevels = levels;
}

void TFormat::SetHeaderAlign(int align)
{
    // The range 0..4 matches the five entries of AlignmentNames; other values leave the current
    // alignment.
    if (align >= 0 && align <= 4)
        m_headerAlign = align;
}

void TFormat::SetFooterAlign(int align)
{
    if (align >= 0 && align <= 4)
        m_footerAlign = align;
}

void TFormat::Activate()
{
    try {
        if (m_document)
            m_document->Activate();
    } catch (const std::exception &) {
    }
}

void TFormat::LoadFromDocument()
{
    TWordTablesOfContents tocs = m_document->TablesOfContents();
    if (tocs.Count() == 0) {
        m_makeTOC = false;
    } else {
        m_makeTOC = true;
        auto toc = tocs.Item(1);
        // The depth counts the levels inclusively, so upper level 1 and lower level 3 give 3. Only
        // the first table of contents is read.
        m_tocLevels = toc->LowerHeadingLevel() - toc->UpperHeadingLevel() + 1;
    }

    auto footer = headerFooter(m_document, 1, false);
    auto header = headerFooter(m_document, 1, true);
    // The footer is tried before the header. Code 1 means footer and 0 means header, which is the
    // positionCode that ReadPageNumberSettings expects.
    int code = -1;
    if (StyleXml::holdsPageNumber(*m_document, footer))
        code = 1;
    else if (StyleXml::holdsPageNumber(*m_document, header))
        code = 0;
    m_insertPageNumbers = code >= 0;
    if (m_insertPageNumbers)
        ReadPageNumberSettings(m_document, 1, code);

    m_headerText = StyleXml::textWithoutPageNumbers(*m_document, header);
    // The text has its page-number paragraphs removed, so a header holding only a page number
    // loads as not shown.
    m_showHeader = !m_headerText.isEmpty();
    m_footerText = StyleXml::textWithoutPageNumbers(*m_document, footer);
    m_showFooter = !m_footerText.isEmpty();

    // These are the same style ids that SetHeaderText and SetFooterText apply, so the alignment
    // read here is the one those paragraphs follow.
    m_headerAlign = m_document->Styles().Item(-32)->ParagraphFormat().Alignment();
    m_footerAlign = m_document->Styles().Item(-33)->ParagraphFormat().Alignment();
}

void TFormat::SaveToDocument()
{
    // Clearing first means that an unchecked header is left empty, while a checked one is set on a
    // cleared story.
    ClearHeader(m_document, 1);
    if (m_showHeader)
        SetHeaderText(m_document, 1, m_headerText);
    ClearFooter(m_document, 1);
    if (m_showFooter)
        SetFooterText(m_document, 1, m_footerText);

    m_document->Styles().Item(-32)->ParagraphFormat().SetAlignment(m_headerAlign);
    m_document->Styles().Item(-33)->ParagraphFormat().SetAlignment(m_footerAlign);

    // Page numbers are applied after the text, because setting the text replaces the whole content
    // range and would delete paragraphs added before it.
    if (m_insertPageNumbers)
        ApplyPageNumberSettings(m_document, 1);
    else
        StyleXml::clearFirstPage(*m_document, 1); // without page numbers the first page looks like the others

    if (m_makeTOC) {
        // The selection is collapsed to the start of the main story, because InsertTableOfContents
        // inserts at the selection's range.
        TWordSelection &sel = m_document->selection();
        TWordRangePtr first = m_document->Words().Item(1);
        sel.SetRange(first->Start(), first->End());
        sel.HomeKey(Wd::Story);
        InsertTableOfContents(m_document);
    } else {
        DeleteTablesOfContents(m_document);
    }
}

void TFormat::InsertTableOfContents(const TWordDocumentPtr &document)
{
    if (m_tocLevels < 1 || m_tocLevels > 9)
        return;
    // Existing tables are removed first, so the document keeps only one, with levels 1 to
    // m_tocLevels; LoadFromDocument then reads the same depth back.
    DeleteTablesOfContents(document);
    TWordTablesOfContents tocs = document->TablesOfContents();
    tocs.Add(document->selection().Range(), false, 1, m_tocLevels, false);
    tocs.SetFormat(0);
}

void TFormat::DeleteTablesOfContents(const TWordDocumentPtr &document)
{
    TWordTablesOfContents tocs = document->TablesOfContents();
    // Item(1) is taken each time because deleting shifts the collection; the loop ends when it is
    // empty.
    while (tocs.Count() > 0)
        tocs.Item(1)->Delete();
}

void TFormat::SetHeaderText(const TWordDocumentPtr &document, int section, const QString &text)
{
    setText(headerFooter(document, section, true), text, -32);
}

void TFormat::SetFooterText(const TWordDocumentPtr &document, int section, const QString &text)
{
    setText(headerFooter(document, section, false), text, -33);
}

void TFormat::ClearHeader(const TWordDocumentPtr &document, int section)
{
    auto hf = headerFooter(document, section, true);
    // A header that does not exist is left alone. Only its content goes, and the final paragraph
    // mark stays.
    if (hf->Exists())
        contentRange(hf)->Delete();
}

void TFormat::ClearFooter(const TWordDocumentPtr &document, int section)
{
    auto hf = headerFooter(document, section, false);
    if (hf->Exists())
        contentRange(hf)->Delete();
}

bool TFormat::SaveTemplate(const QString &path)
{
    try {
        // A failed save returns false instead of propagating the error.
        m_document->SaveAs(path);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void TFormat::ApplyStyleAtEnd(int styleId)
{
    TWordSelection &sel = m_document->selection();
    // The selection moves to the end of the story, so the style applies to what follows there.
    sel.EndKey(Wd::Story, Wd::Move);
    sel.SetStyle(styleId);
}

std::unique_ptr<TFormatDialog> TFormat::GetDialog(int number)
{
    try {
        // When the dialog cannot be created, this returns null, and ShowDialog then returns false.
        return TFormatDialog::Create(number, m_session);
    } catch (const std::exception &) {
        return nullptr;
    }
}

bool TFormat::ShowDialog(int number)
{
    try {
        if (auto dialog = GetDialog(number))
            return dialog->Show();
    } catch (const std::exception &) {
    }
    return false;
}

void TFormat::ReadPageNumberSettings(const TWordDocumentPtr &document, int section, int positionCode)
{
    try {
        // positionCode 0 reads from the header and 1 from the footer; any other code, or a section
        // out of range, returns without changing the fields.
        if (!document || section < 1 || section > document->Sections().Count() || (positionCode != 0 && positionCode != 1))
            return;
        if (!StyleXml::holdsPageNumber(*document, headerFooter(document, section, positionCode == 0)))
            return;
        // A session of its own carries the section, whereas m_session has only the document.
        TFormatSession session{document, section, {}, -1};
        auto d294 = TFormatDialog::Create(FormatDialog::PageNumbers, session);
        readBack(*d294, *d294->Companion());
    } catch (const std::exception &) {
    }
}

void TFormat::ApplyPageNumberSettings(const TWordDocumentPtr &document, int section)
{
    try {
        TFormatSession session{document, section, {}, -1};
        auto d294 = TFormatDialog::Create(FormatDialog::PageNumbers, session);
        // The fields are set on both dialogs, and the companion is executed before the placement
        // dialog.
        TFormatDialog &d298 = *d294->Companion();
        d294->SetField(QStringLiteral("Type"), m_place.Type);
        d294->SetField(QStringLiteral("Position"), m_place.Position);
        // Whether the first page shows its number is the user's choice too.
        d294->SetField(QStringLiteral("FirstPage"), m_place.FirstPage);
        d298.SetField(QStringLiteral("ChapterNumber"), m_numberFormat.ChapterNumber);
        d298.SetField(QStringLiteral("NumFormat"), m_numberFormat.NumFormat);
        d298.SetField(QStringLiteral("Level"), m_numberFormat.Level);
        d298.SetField(QStringLiteral("Separator"), m_numberFormat.Separator);
        d298.SetField(QStringLiteral("DoubleQuote"), m_numberFormat.DoubleQuote);
        d298.SetField(QStringLiteral("PgNumberingStyle"), m_numberFormat.PgNumberingStyle);
        d298.Execute();
        d294->Execute();
    } catch (const std::exception &) {
    }
}

bool TFormat::EditPageNumbers()
{
    auto d294 = GetDialog(FormatDialog::PageNumbers);
    if (!d294)
        return false;
    TFormatDialog &d298 = *d294->Companion();
    d294->SetField(QStringLiteral("Type"), m_place.Type);
    d294->SetField(QStringLiteral("Position"), m_place.Position);
    d294->SetField(QStringLiteral("FirstPage"), m_place.FirstPage);
    d298.SetField(QStringLiteral("ChapterNumber"), m_numberFormat.ChapterNumber);
    d298.SetField(QStringLiteral("NumRestart"), m_numberFormat.NumRestart);
    d298.SetField(QStringLiteral("NumFormat"), m_numberFormat.NumFormat);
    d298.SetField(QStringLiteral("StartingNum"), m_numberFormat.StartingNum);
    d298.SetField(QStringLiteral("Level"), m_numberFormat.Level);
    d298.SetField(QStringLiteral("Separator"), m_numberFormat.Separator);
    d298.SetField(QStringLiteral("DoubleQuote"), m_numberFormat.DoubleQuote);
    d298.SetField(QStringLiteral("PgNumberingStyle"), m_numberFormat.PgNumberingStyle);
    // Display shows the dialog; afterwards Word's application is hidden again whatever the
    // outcome. The fields change only when the user accepts.
    const bool accepted = d294->Display();
    if (m_document)
        m_document->Application()->SetVisible(false);
    if (accepted)
        readBack(*d294, d298);
    return accepted;
}

void TFormat::readBack(TFormatDialog &d294, TFormatDialog &d298)
{
    m_place.Type = d294.Int(QStringLiteral("Type"));
    m_place.Position = d294.Int(QStringLiteral("Position"));
    m_place.FirstPage = d294.Int(QStringLiteral("FirstPage"));
    m_numberFormat.ChapterNumber = d298.Int(QStringLiteral("ChapterNumber"));
    m_numberFormat.NumRestart = d298.Int(QStringLiteral("NumRestart"));
    m_numberFormat.NumFormat = d298.Int(QStringLiteral("NumFormat"));
    m_numberFormat.StartingNum = d298.Int(QStringLiteral("StartingNum"));
    m_numberFormat.Level = d298.Int(QStringLiteral("Level"));
    m_numberFormat.Separator = d298.Int(QStringLiteral("Separator"));
    m_numberFormat.DoubleQuote = d298.Int(QStringLiteral("DoubleQuote"));
    m_numberFormat.PgNumberingStyle = d298.Int(QStringLiteral("PgNumberingStyle"));
}
