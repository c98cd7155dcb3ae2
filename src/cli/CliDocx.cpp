// tendrix-cli docx …: open and save a document with the engine, describe it, check it.
#include "CliCommand.h"

#include "platform/word/DocxChecker.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/StyleSheet.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordFields.h"
#include "platform/word/WordError.h"
#include "platform/word/WordJobs.h"
#include "platform/word/WordTables.h"

#include <QFile>

namespace {

// Makes the word processor's control characters visible on one line. A cell end "\r\a" becomes a
// single "|", a paragraph mark "¶", a page break "§", a tab "→", a line break "↵", and 0x01 is
// dropped. For example, "ab\r\a" gives "ab|".
QString oneLine(QString text, int max = 60, bool more = false)
{
    // The pair must be replaced before the single \r and \a. Otherwise a cell end would print as
    // "¶|".
    text.replace(QStringLiteral("\r\a"), QStringLiteral("|"));
    text.replace(u'\r', QStringLiteral("¶"));
    text.replace(u'\f', QStringLiteral("§"));
    text.replace(u'\a', QStringLiteral("|"));
    text.replace(u'\t', QStringLiteral("→"));
    text.replace(u'\v', QStringLiteral("↵"));
    text.remove(QChar(0x01));
    // Text longer than max is cut to max characters plus "…", so 70 characters with max 60 give
    // 61. When more is set, "…" is also added to shorter text, marking that the caller's read was
    // cut.
    return text.size() > max ? text.left(max) + QStringLiteral("…") : more ? text + QStringLiteral("…") : text;
}

// The beginning of a range's text on one line: only the first positions are
// read, so a line costs the same for a field holding a whole document.
QString shownStart(const TWordRangePtr &range, int max = 60)
{
    // At most 16*max positions are read, which is 960 for max 60. A duplicate is narrowed, so the
    // caller's range is left unchanged, and cut < b tells oneLine that more text followed.
    const int a = range->Start(), b = range->End();
    const int cut = std::min(b, a + 16 * max);
    TWordRangePtr part = range->Duplicate();
    part->SetRange(a, cut);
    return oneLine(part->Text(), max, cut < b);
}

// Opens IN and saves it as OUT with nothing changed in between, so differences show what the
// engine's read and write alter.
int roundtrip(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2) {
        err << "usage: tendrix-cli docx roundtrip IN OUT\n";
        return 2;
    }
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Open(args.at(0));
    doc->SaveAs(args.at(1));
    doc->Close();
    out << "written " << args.at(1) << '\n';
    return 0;
}

int info(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli docx info FILE\n";
        return 2;
    }
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Open(args.at(0));
    TWordSections sections = doc->Sections();
    out << "sections: " << sections.Count() << '\n';
    for (int i = 1; i <= sections.Count(); ++i) {
        auto s = sections.Item(i);
        out << "section " << i << ": orientation " << (s->PageSetup().Orientation() == Wd::OrientLandscape ? "landscape" : "portrait");
        // Only header and footer 1 of each section is shown. The output is "none" when it does not
        // exist and "linked" when it follows the previous section. Otherwise it is its starting
        // text and its count of page numbers.
        for (bool header : {true, false}) {
            auto hf = header ? s->Headers().Item(1) : s->Footers().Item(1);
            out << (header ? "; header " : "; footer ");
            if (!hf->Exists())
                out << "none";
            else if (hf->LinkToPrevious())
                out << "linked";
            else
                out << '"' << (hf->story() ? shownStart(hf->Range()) : QString()) << '"' << " page numbers "
                    << hf->PageNumbers().Count();
        }
        // Restart and starting number are read from footer 1's page numbers only.
        auto pn = s->Footers().Item(1)->PageNumbers();
        if (pn.RestartNumberingAtSection())
            out << "; numbering restarts at " << pn.StartingNumber();
        out << '\n';
    }
    TWordParagraphs paras = doc->Paragraphs();
    out << "paragraphs: " << paras.Count() << '\n';
    for (int i = 1; i <= paras.Count(); ++i) {
        auto p = paras.Item(i);
        const int level = p->OutlineLevel();
        // Outline levels up to 9 get a heading mark such as " [H2] ", and higher levels print only
        // a space.
        out << "  " << i << (level <= 9 ? QStringLiteral(" [H%1] ").arg(level) : QStringLiteral(" ")) << shownStart(p->Range()) << '\n';
    }
    TWordTables tables = doc->Tables();
    out << "tables: " << tables.Count() << '\n';
    for (int i = 1; i <= tables.Count(); ++i) {
        auto t = tables.Item(i);
        out << "  table " << i << ": " << t->Rows().Count() << " rows, " << t->ColumnCount() << " columns\n";
    }
    out << "pictures: " << doc->InlineShapes().Count() << '\n';
    TWordFields fields = doc->Fields();
    out << "fields: " << fields.Count() << '\n';
    for (int i = 1; i <= fields.Count(); ++i) {
        const auto field = fields.Item(i);
        // Each field is printed as its trimmed code, then "=", then the start of its result.
        out << "  " << shownStart(field->Code()).trimmed() << " = " << shownStart(field->Result()) << '\n';
    }
    doc->Close();
    return 0;
}

// Reads the whole file into memory and runs the package checks. It prints one line per problem
// with exit code 1, or "sound" with exit code 0.
int check(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli docx check FILE\n";
        return 2;
    }
    QFile f(args.at(0));
    if (!f.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args.at(0) << '\n';
        return 1;
    }
    const QStringList problems = DocxChecker::check(f.readAll());
    for (const QString &p : problems)
        out << p << '\n';
    out << (problems.isEmpty() ? "sound\n" : "");
    return problems.isEmpty() ? 0 : 1;
}

int merge(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QStringList args = arguments;
    QString templatePath;
    bool unify = false;
    // Options are read only before the first positional argument. A --template without a following
    // value is reported as an unknown option.
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option == u"--unify")
            unify = true;
        else if (option == u"--template" && !args.isEmpty())
            templatePath = args.takeFirst();
        else {
            err << "unknown option " << option << '\n';
            return 2;
        }
    }
    if (args.size() < 2) {
        err << "usage: tendrix-cli docx merge [--template DOTX] [--unify] OUT IN...\n";
        return 2;
    }
    // The first positional argument is the output. At least one input must follow, as the size
    // check above ensures.
    const QString output = args.takeFirst();
    // Merge failures come back as a TBidError. Its message goes to err with exit code 1, and the
    // "merged" line is not printed.
    try {
        WordJobs::MergeDocuments(output, args, templatePath, unify);
        out << "merged " << args.size() << " documents into " << output << '\n';
    } catch (const TBidError &e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}

// Each registration is a static object that adds its command to CliCommands at start-up.
TCliRegistration roundtripCommand({{QStringLiteral("docx"), QStringLiteral("roundtrip")}, QStringLiteral("IN OUT"),
                                   QStringLiteral("open a word-processor document with the engine and save it again"), roundtrip});
TCliRegistration infoCommand({{QStringLiteral("docx"), QStringLiteral("info")}, QStringLiteral("FILE"),
                              QStringLiteral("sections, headers, paragraphs with outline levels, tables, pictures, fields"), info});
TCliRegistration mergeCommand({{QStringLiteral("docx"), QStringLiteral("merge")}, QStringLiteral("[--template DOTX] [--unify] OUT IN..."),
                               QStringLiteral("a new document with the inputs one after another, each in its own sections"), merge});
TCliRegistration checkCommand({{QStringLiteral("docx"), QStringLiteral("check")}, QStringLiteral("FILE"),
                               QStringLiteral("check a document's package invariants"), check});

} // namespace
