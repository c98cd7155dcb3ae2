// The word-processor API by group: positions and typing, paragraphs and
// outline levels, sections with headers, footers and page numbers, find.
#include "WordTestSupport.h"

#include "platform/word/DocxChecker.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordError.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace WordTest;

namespace {

// Saves under a name built from the document's address so two documents in one test do not
// overwrite each other, and returns the bytes written; later checks open doc->FullName(), which
// then names this file.
QByteArray saved(const TWordDocumentPtr &doc)
{
    const QString path = tempDir() + QStringLiteral("/api-%1.docx").arg(quintptr(doc.get()));
    doc->SaveAs(path);
    return readFile(path);
}

} // namespace

TEST(WordApi, PositionsFollowTheWordProcessor)
{
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    // The \r\n pair becomes one paragraph mark and the story ends with its own final mark, so 3 +
    // 1 + 3 + 1 gives End 8 and the insertion point sits at 7, just before that final mark.
    sel.TypeText(QStringLiteral(u"第一段\r\n第二段"));
    EXPECT_EQ(doc->Range()->Text(), QStringLiteral(u"第一段\r第二段\r"));
    EXPECT_EQ(doc->Range()->End(), 8);
    EXPECT_EQ(sel.Start(), 7);
    // A range before the typing point moves; one after it stays.
    auto before = doc->Range(0, 3);
    auto after = doc->Range(4, 7);
    // Two characters inserted at 0 shift both ranges by 2: before now covers 2..5 and after moves
    // from 4 to 6, each keeping its text.
    doc->Range(0, 0)->InsertBefore(QStringLiteral("AB"));
    EXPECT_EQ(before->Text(), QStringLiteral(u"第一段")); // text before a range stays outside it
    EXPECT_EQ(after->Start(), 6);
    EXPECT_EQ(after->Text(), QStringLiteral(u"第二段"));
    // InsertAfter on the whole story writes before the last mark and grows the range.
    auto all = doc->Range();
    all->InsertAfter(QStringLiteral("!"));
    EXPECT_EQ(doc->Range()->Text(), QStringLiteral(u"AB第一段\r第二段!\r"));
    sel.HomeKey(Wd::Story);
    // Extending to the line end stops before the paragraph mark, so the selection is the first
    // paragraph's text without its \r.
    sel.EndKey(Wd::Line, Wd::Extend);
    EXPECT_EQ(sel.Text(), QStringLiteral(u"AB第一段"));
    // Backspace over a selection deletes just the selected text, leaving the empty paragraph and
    // its mark.
    sel.TypeBackspace();
    EXPECT_EQ(doc->Range()->Text(), QStringLiteral(u"\r第二段!\r"));
    sel.Delete(); // the empty paragraph's mark: the paragraphs join
    EXPECT_EQ(doc->Range()->Text(), QStringLiteral(u"第二段!\r"));
    auto r = doc->Range(1, 1);
    // Expanding a collapsed range at 1 takes in the whole paragraph, mark included.
    r->Expand(Wd::Paragraph);
    EXPECT_EQ(r->Text(), QStringLiteral(u"第二段!\r"));
    // Only one paragraph remains, so index 2 is out of range and throws.
    EXPECT_THROW(doc->Paragraphs().Item(2), TWordError);
    doc->Close();
    // Ranges of a closed document throw instead of reading text; closing the only document leaves
    // no windows open.
    EXPECT_THROW(r->Text(), TWordError);
    EXPECT_EQ(word.Windows().Count(), 0);
}

TEST(WordApi, HeadingsPromoteDemoteAndAreFound)
{
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    sel.TypeText(QStringLiteral(u"正文\r"));
    const int start = sel.Start();
    sel.TypeText(QStringLiteral(u"第一章"));
    auto p = std::make_shared<TWordParagraph>(doc->Range(start, sel.End()));
    // Level 10 stands for body text.
    EXPECT_EQ(p->OutlineLevel(), 10);
    p->OutlinePromote();
    // Promoting body text with no heading before it gives level 1.
    EXPECT_EQ(p->OutlineLevel(), 1);
    sel.TypeParagraph(); // the heading's next style is body text
    EXPECT_EQ(doc->Paragraphs().Last()->OutlineLevel(), 10);
    for (int i = 0; i < 3; ++i)
        p->OutlineDemote();
    // Three demotions from level 1 give level 4, and the paragraph's style follows to heading 4.
    EXPECT_EQ(p->OutlineLevel(), 4);
    EXPECT_EQ(p->Style(), QStringLiteral("heading 4"));
    sel.TypeText(QStringLiteral(u"小节"));
    auto last = doc->Paragraphs().Last();
    last->OutlinePromote(); // body text takes the level of the heading before it
    EXPECT_EQ(last->OutlineLevel(), 4);
    last->OutlineDemoteToBody();
    EXPECT_EQ(last->OutlineLevel(), 10);
    // From position 0 the next heading is the one typed at start, skipping the body paragraph
    // before it.
    auto g = doc->Range(0, 0)->GoTo(Wd::GoToHeading, Wd::GoToNext);
    EXPECT_EQ(g->Start(), start);
    auto none = doc->Range(start, start)->GoTo(Wd::GoToHeading, Wd::GoToNext);
    EXPECT_EQ(none->Start(), start); // no further heading: the range's own start
    EXPECT_TRUE(DocxChecker::check(saved(doc)).isEmpty());
}

TEST(WordApi, SectionsHeadersFootersAndPageNumbers)
{
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    sel.TypeText(QStringLiteral(u"封面"));
    sel.InsertBreak(Wd::SectionBreakNextPage);
    sel.TypeText(QStringLiteral(u"目录"));
    sel.InsertBreak(Wd::SectionBreakNextPage);
    sel.TypeText(QStringLiteral(u"正文"));
    TWordSections sections = doc->Sections();
    // Two section breaks give three sections.
    ASSERT_EQ(sections.Count(), 3);
    // A section's range ends with its break, which reads as a form feed.
    EXPECT_EQ(sections.Item(2)->Range()->Text(), QStringLiteral(u"目录\f"));
    // Find "^b" from the start finds the first section break.
    auto f = doc->Range(0, 0);
    f->Find().Text = QStringLiteral("^b");
    ASSERT_TRUE(f->Find().Execute());
    // The break follows the two characters of 封面, so it is found at 2.
    EXPECT_EQ(f->Start(), 2);
    EXPECT_EQ(f->Text(), QStringLiteral("\f"));

    auto h1 = sections.Item(1)->Headers().Item(1);
    h1->Range()->SetText(QStringLiteral(u"投标文件"));
    // Section 3's header stays linked, so it shows section 1's text through section 2.
    EXPECT_TRUE(sections.Item(3)->Headers().Item(1)->LinkToPrevious());
    EXPECT_EQ(sections.Item(3)->Headers().Item(1)->Range()->Text(), QStringLiteral(u"投标文件\r"));
    auto f2 = sections.Item(2)->Footers().Item(1);
    // Section 2's footer is unlinked before numbering; section 1's footer is expected to end up
    // with no page number.
    f2->SetLinkToPrevious(false);
    f2->PageNumbers().Add(Wd::AlignPageNumberCenter);
    f2->PageNumbers().SetRestartNumberingAtSection(true);
    f2->PageNumbers().SetStartingNumber(1);
    auto f3 = sections.Item(3)->Footers().Item(1);
    f3->SetLinkToPrevious(false);
    f3->PageNumbers().SetRestartNumberingAtSection(true);
    EXPECT_EQ(f3->PageNumbers().Count(), 1); // copied from section 2 when unlinked
    EXPECT_EQ(f2->PageNumbers().Count(), 1);
    EXPECT_EQ(sections.Item(1)->Footers().Item(1)->PageNumbers().Count(), 0);
    // Deleting the copy in section 3 leaves section 2's page number in place.
    f3->PageNumbers().Item(1)->Delete();
    EXPECT_EQ(f3->PageNumbers().Count(), 0);
    EXPECT_EQ(f2->PageNumbers().Count(), 1);
    sections.Item(3)->PageSetup().SetOrientation(Wd::OrientLandscape);
    // With portrait and landscape sections mixed, the document-wide orientation reads Undefined.
    EXPECT_EQ(doc->PageSetup().Orientation(), Wd::Undefined);

    const QByteArray bytes = saved(doc);
    EXPECT_EQ(DocxChecker::check(bytes), QStringList());
    if (haveDocxModule()) {
        const QString out = runDocxScript(doc->FullName(), QStringLiteral(
            "d=docx.Document(sys.argv[1])\n"
            "print([(s.header.is_linked_to_previous, s.footer.is_linked_to_previous, s.orientation) for s in d.sections])\n"
            "print([p.text for p in d.sections[0].header.paragraphs])\n"));
        // python-docx sees section 1's header as unlinked because it holds the text, the footers
        // of sections 2 and 3 as unlinked, and orientation 1, landscape, only on section 3.
        EXPECT_EQ(out.toStdString(), "[(False, True, 0), (True, False, 0), (True, False, 1)]\n['投标文件']\n");
    }
    QString why;
    const QString pdf = pdfText(doc->FullName(), &why);
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral(u"投标文件")));
    // The header text appears once per page; each of the three pages ends with a form feed.
    EXPECT_EQ(pdf.count(QStringLiteral(u"投标文件")), 3) << pdf.toStdString();
    EXPECT_EQ(pdf.count(u'\f'), 3); // three pages
}

TEST(WordApi, CopyPasteBetweenDocumentsKeepsPicturesAndStyles)
{
    if (!haveDocxModule())
        GTEST_SKIP() << "python3-docx is not installed";
    const QString src = tempDir() + QStringLiteral("/with-picture.docx");
    // The script writes a small PNG itself and builds a document holding a Quote paragraph and
    // that picture.
    runDocxScript(src, QStringLiteral(
        "import struct, zlib\n"
        "raw=b''.join(b'\\x00'+b'\\x00\\xff\\x00'*8 for _ in range(8))\n"
        "ch=lambda t,d: struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)\n"
        "open('/tmp/_g.png','wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+ch(b'IHDR',struct.pack('>IIBBBBB',8,8,8,2,0,0,0))+ch(b'IDAT',zlib.compress(raw))+ch(b'IEND',b''))\n"
        "d=docx.Document(); d.add_paragraph('引用文字', style='Quote'); d.add_picture('/tmp/_g.png'); d.save(sys.argv[1])\n"));
    TWordApplication word;
    TWordDocumentPtr source = word.Documents().Open(src);
    source->Range()->Copy();
    // The source is closed before pasting, so the copied content must outlive its document.
    source->Close();
    TWordDocumentPtr target = word.Documents().Add();
    word.Selection().TypeText(QStringLiteral(u"开头\r"));
    // The paste lands after 开头's paragraph mark, and 结尾 is typed after it.
    word.Selection().Paste();
    word.Selection().TypeText(QStringLiteral(u"结尾"));
    EXPECT_EQ(target->InlineShapes().Count(), 1);
    const QByteArray bytes = saved(target);
    EXPECT_EQ(DocxChecker::check(bytes), QStringList());
    const QString out = runDocxScript(target->FullName(), QStringLiteral(
        "d=docx.Document(sys.argv[1])\nprint([(p.text, p.style.name) for p in d.paragraphs if p.text], len(d.inline_shapes))\n"));
    // Empty paragraphs are filtered out; the Quote style came across with the pasted text and
    // exactly one picture is present.
    EXPECT_EQ(out.toStdString(), "[('开头', 'Normal'), ('引用文字', 'Quote'), ('结尾', 'Normal')] 1\n");
}

// Runs that look alike share one set of properties, in a document and across
// inserted files; a change to one run never reaches the others.
TEST(WordApi, RunsThatLookAlikeKeepTheirOwnLookWhenOneChanges)
{
    const QString dir = tempDir();
    {
        // An inner application writes the bold part file and is gone before the main document is
        // built.
        TWordApplication word;
        TWordDocumentPtr part = word.Documents().Add();
        word.Selection().TypeText(QStringLiteral(u"插入的文字"));
        part->Range()->Font().SetBold(true);
        part->SaveAs(dir + QStringLiteral("/shared-part.docx"));
        part->Close();
    }
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    word.Selection().TypeText(QStringLiteral(u"第一段\r第二段\r第三段\r"));
    doc->Range()->Font().SetSize(14);
    doc->Paragraphs().Item(2)->Range()->Font().SetBold(true);
    for (int i = 0; i < 2; ++i) {
        // End minus 1 is before the final paragraph mark, so each insertion goes at the end of the
        // existing text.
        const int end = doc->Range()->End() - 1;
        doc->Range(end, end)->InsertFile(dir + QStringLiteral("/shared-part.docx"));
    }
    // The paragraphs of the inserted text, in order.
    const auto inserted = [](const TWordDocumentPtr &d) {
        QList<int> found;
        for (int i = 1; i <= d->Paragraphs().Count(); ++i)
            if (d->Paragraphs().Item(i)->Range()->Text().startsWith(QStringLiteral(u"插入的文字")))
                found.append(i);
        return found;
    };
    ASSERT_EQ(inserted(doc).size(), 2);
    // Only the second insertion is coloured; the first, which looked identical, must stay
    // uncoloured.
    doc->Paragraphs().Item(inserted(doc).at(1))->Range()->Font().SetColorIndex(6);

    const auto look = [](const TWordDocumentPtr &d, int i) {
        TWordRangePtr r = d->Paragraphs().Item(i)->Range();
        // The paragraph mark is trimmed off so the font is read from the text's runs alone.
        r->SetEnd(r->End() - 1);
        TWordFont f = r->Font();
        return std::make_tuple(f.Size(), f.Bold(), f.ColorIndex());
    };
    const auto check = [&](const TWordDocumentPtr &d) {
        // Size 14 was set on the whole story and bold only on paragraph 2, so paragraphs 1 and 3
        // must stay unbold.
        EXPECT_EQ(look(d, 1), std::make_tuple(14.0, 0, 0));
        EXPECT_EQ(look(d, 2), std::make_tuple(14.0, 1, 0));
        EXPECT_EQ(look(d, 3), std::make_tuple(14.0, 0, 0));
        const QList<int> at = inserted(d);
        ASSERT_EQ(at.size(), 2);
        // Both inserted paragraphs keep the part file's bold; only the second carries colour index
        // 6.
        EXPECT_EQ(std::get<1>(look(d, at.at(0))), 1);
        EXPECT_EQ(std::get<2>(look(d, at.at(0))), 0);
        EXPECT_EQ(std::get<1>(look(d, at.at(1))), 1);
        EXPECT_EQ(std::get<2>(look(d, at.at(1))), 6);
    };
    check(doc);
    doc->SaveAs(dir + QStringLiteral("/shared-look.docx"));
    TWordDocumentPtr again = word.Documents().Open(dir + QStringLiteral("/shared-look.docx"));
    // The same checks on the reopened file show the looks stayed apart after saving.
    check(again);
}

// A photograph waits on disk while the document is built; every way of
// writing the document carries it whole, and it is stored once.
TEST(WordApi, LargePicturesAreWrittenWholeFromDisk)
{
    const QString dir = tempDir();
    QImage image(400, 300, QImage::Format_RGB32);
    // Pixels from a generator with a fixed seed keep the PNG from compressing small, so the size
    // assertion below holds on every run.
    QRandomGenerator grain(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, grain.generate());
    const QString picture = dir + QStringLiteral("/photo.png");
    ASSERT_TRUE(image.save(picture));
    const QByteArray photo = readFile(picture);
    ASSERT_GT(photo.size(), 64 * 1024);

    TWordApplication word;
    TWordDocumentPtr part = word.Documents().Add();
    // The picture goes into a separate document, saved and closed, so the main document receives
    // it only through InsertFile.
    word.Selection().InlineShapes().AddPicture(picture, false, true, word.Selection().Range());
    part->SaveAs(dir + QStringLiteral("/photo-part.docx"));
    part->Close();

    TWordDocumentPtr doc = word.Documents().Add();
    word.Selection().TypeText(QStringLiteral(u"现场照片\r"));
    for (int i = 0; i < 2; ++i) {
        const int end = doc->Range()->End() - 1;
        doc->Range(end, end)->InsertFile(dir + QStringLiteral("/photo-part.docx"));
    }
    EXPECT_EQ(doc->InlineShapes().Count(), 2);
    // Collects the bytes of every part stored under word/media/.
    const auto media = [](const QByteArray &docx) {
        TOpcPackage package;
        package.readBytes(docx);
        QList<QByteArray> found;
        for (const QString &name : package.partNames())
            if (name.startsWith(QStringLiteral("word/media/")))
                found.append(package.part(name));
        return found;
    };
    doc->SaveAs(dir + QStringLiteral("/photos.docx"));
    // Exactly one media part, byte for byte the photo file: the two inline shapes share one stored
    // copy.
    EXPECT_EQ(media(readFile(dir + QStringLiteral("/photos.docx"))), QList<QByteArray>{photo});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Writing to an open QIODevice instead of a path must yield the same single media part and
    // pass the checker.
    doc->SaveTo(&buffer);
    EXPECT_EQ(media(buffer.data()), QList<QByteArray>{photo});
    EXPECT_EQ(DocxChecker::check(buffer.data()), QStringList());
    // Saved again after more work, the picture is still there.
    word.Selection().EndKey(Wd::Story);
    word.Selection().TypeText(QStringLiteral(u"说明"));
    // Save with no name writes back to photos.docx, the path set by the SaveAs above.
    doc->Save();
    EXPECT_EQ(media(readFile(dir + QStringLiteral("/photos.docx"))), QList<QByteArray>{photo});
}
