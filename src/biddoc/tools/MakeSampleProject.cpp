// tendrix-mksample SRC OUT: writes the sample bid project's node documents at
// build time. SRC (data/sample) holds the project outline (project.txt), one
// readable source per node document (docs/NAME.txt) and the pictures as SVG
// (pictures/); OUT (share/tendrix/sample) gets docs/NAME.docx, written with
// the document engine, and the outline, copied last, so that a share folder
// with the outline always has every document.
//
// Source lines: "# …" a comment; "! text" a bold lead paragraph; "表 caption"
// starts a table whose rows follow as "|cell|cell…" (the first row is the
// header); "图 file.svg caption" a picture with its caption; any other line
// a paragraph of body text.
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Reads the whole file as UTF-8. A file that cannot be opened raises TBidError naming the path,
// and main turns that into exit status 1.
QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"文件不能读取：") + path);
    return QString::fromUtf8(file.readAll());
}

// The SVG drawn at twice its size, white behind it.
QString RenderPicture(const QString &svg, const QString &folder)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        throw TBidError(QStringLiteral(u"图片不能读取：") + svg);
    // The doubled default size sets the pixel size, so a 300 by 200 SVG gives a 600 by 400 image.
    const QSize size = renderer.defaultSize() * 2;
    QImage image(size, QImage::Format_RGB32);
    // RGB32 has no alpha channel, so the white fill supplies the background behind transparent
    // parts of the drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter);
    // The painter is ended before the image is saved, so all drawing has reached the image.
    painter.end();
    // The PNG takes the SVG's base name in the given folder, so "flow.svg" becomes "flow.png". A
    // later picture with the same name overwrites it only after the earlier one has been inserted.
    const QString png = QDir(folder).filePath(QFileInfo(svg).completeBaseName() + QStringLiteral(".png"));
    if (!image.save(png, "PNG"))
        throw TBidError(QStringLiteral(u"图片不能写入：") + png);
    return png;
}

// Turns one source file into one document through the Word objects. Before each paragraph, table
// or picture, the selection is moved to the end of the document, so the parts appear in source
// order.
class TSampleWriter
{
public:
    TSampleWriter(const QString &sourceDir, const QString &scratch) : m_source(sourceDir), m_scratch(scratch) {}

    void Write(const QString &sourcePath, const QString &target)
    {
        // Each document gets its own application object. m_selection points into it, so it is
        // usable only during this call.
        TWordApplication word;
        m_document = word.Documents().Add();
        m_selection = &word.Selection();
        m_first = true;
        // The text is split on '\n' only. Trimming each line also drops a trailing '\r'.
        const QStringList lines = ReadText(sourcePath).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            // These tests run after trimming, so blank lines and indented "#" lines are skipped.
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            if (line.startsWith(QStringLiteral(u"表 "))) {
                QList<QStringList> rows;
                // A table's rows are the consecutive '|' lines directly after its caption line.
                // Each row drops its leading bar and splits on the rest, so "|a|b|" gives "a", "b"
                // and an empty last cell. The first line that is not a row ends the table and is
                // handled by the next loop pass.
                while (i + 1 < lines.size() && lines[i + 1].trimmed().startsWith(u'|'))
                    rows.append(lines[++i].trimmed().mid(1).split(u'|'));
                // mid(2) skips the marker character and its space.
                Table(line.mid(2).trimmed(), rows, sourcePath);
            } else if (line.startsWith(QStringLiteral(u"图 "))) {
                const QString rest = line.mid(2).trimmed();
                // "图 flow.svg 系统流程" gives the file "flow.svg" and the caption "系统流程". With no
                // space, the whole rest is the file name and there is no caption.
                const qsizetype blank = rest.indexOf(u' ');
                Picture(blank < 0 ? rest : rest.left(blank), blank < 0 ? QString() : rest.mid(blank + 1).trimmed());
            } else if (line.startsWith(u'!')) {
                Paragraph(line.mid(1).trimmed(), true);
            } else {
                Paragraph(line, false);
            }
        }
        // The document is saved, closed and released before the application object goes out of
        // scope at the end of this call.
        m_document->SaveAs(target);
        m_document->Close();
        m_document.reset();
    }

private:
    // Moves to the very end of the document first. No paragraph mark is typed for the first
    // content of a document, so it does not open with an empty paragraph.
    void NewParagraph(const QString &style)
    {
        m_selection->EndKey(Wd::Story);
        // Write sets m_first back to true for each document.
        if (!m_first)
            m_selection->TypeParagraph();
        m_first = false;
        // A new paragraph carries on the one before it: its own style, nothing else.
        m_selection->Range()->SetStyle(style);
        m_selection->ParagraphFormat().Reset();
        m_selection->Font().SetBold(false);
    }

    void Paragraph(const QString &text, bool bold)
    {
        NewParagraph(QStringLiteral("Normal"));
        // NewParagraph has already cleared bold, so this setting applies only to the text typed
        // next.
        m_selection->Font().SetBold(bold);
        m_selection->TypeText(text);
    }

    void Caption(const QString &text)
    {
        NewParagraph(QStringLiteral("caption"));
        m_selection->ParagraphFormat().SetAlignment(Wd::AlignCenter);
        m_selection->Font().SetBold(true);
        m_selection->TypeText(text);
    }

    void Table(const QString &caption, const QList<QStringList> &rows, const QString &sourcePath)
    {
        // Every row is checked before anything is written, so a malformed table leaves no partial
        // output. The error names both the source file and the caption.
        if (rows.isEmpty())
            throw TBidError(QStringLiteral(u"表格没有行：") + sourcePath + QStringLiteral(u"：") + caption);
        // The header row fixes the column count. A trailing bar counts as an extra empty cell, so
        // every row must end alike.
        const int columns = int(rows.first().size());
        for (const QStringList &row : rows)
            if (row.size() != columns)
                throw TBidError(QStringLiteral(u"表格各行的列数不同：") + sourcePath + QStringLiteral(u"：") + caption);
        Caption(caption);
        // The table goes into its own fresh Normal paragraph, so it does not take the caption's
        // range.
        NewParagraph(QStringLiteral("Normal"));
        m_document->Tables().Add(m_selection->Range(), int(rows.size()), columns);
        // The selection stands in the first cell and moves on cell by cell.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < columns; ++c) {
                if (r > 0 || c > 0)
                    m_selection->MoveRight(Wd::Cell);
                m_selection->Range()->SetStyle(QStringLiteral("caption"));
                m_selection->ParagraphFormat().SetAlignment(Wd::AlignCenter);
                // Only row 0, the header, is bold. Every cell uses the centred caption style.
                m_selection->Font().SetBold(r == 0);
                // Cell text is trimmed, so "| a |" types "a".
                m_selection->TypeText(rows[r][c].trimmed());
            }
    }

    void Picture(const QString &svgName, const QString &caption)
    {
        // The picture is read from the pictures folder under the source folder, and its PNG is
        // written to the scratch folder.
        const QString png = RenderPicture(QDir(m_source).filePath(QStringLiteral("pictures/") + svgName), m_scratch);
        NewParagraph(QStringLiteral("caption"));
        m_selection->ParagraphFormat().SetAlignment(Wd::AlignCenter);
        m_document->InlineShapes().AddPicture(png, false, true, m_selection->Range());
        // A picture without a caption gets no caption paragraph.
        if (!caption.isEmpty())
            Caption(caption);
    }

    // The source root; picture names are resolved under its pictures folder.
    QString m_source;
    // The scratch folder that receives the rendered PNGs.
    QString m_scratch;
    // The document being written; it is null outside Write.
    TWordDocumentPtr m_document;
    // The selection of the current Write call's application; not owned.
    TWordSelection *m_selection = nullptr;
    // True until the current document receives its first paragraph.
    bool m_first = true;
};

// The names of the documents the outline attaches ("标题 = NAME").
QStringList AttachedNames(const QString &outline)
{
    QStringList names;
    // Matches letters, digits, '_' or '-' after an '=' at the end of the line, so "项目概况 =
    // overview" gives "overview". A line with anything else after its last '=' attaches nothing.
    static const QRegularExpression attached(QStringLiteral(u"=\\s*([A-Za-z0-9_-]+)\\s*$"));
    for (const QString &line : outline.split(u'\n')) {
        // Lines starting with '#' or '@', after trimming, are never read as attachments.
        if (line.trimmed().startsWith(u'#') || line.trimmed().startsWith(u'@'))
            continue;
        const QRegularExpressionMatch m = attached.match(line);
        if (m.hasMatch())
            names.append(m.captured(1));
    }
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication exists, so picture rendering needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program name, hence three entries for two arguments.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: tendrix-mksample SRC OUT\n");
        return 2;
    }
    const QDir source(args[1]);
    const QDir out(args[2]);
    try {
        const QString outline = ReadText(source.filePath(QStringLiteral("project.txt")));
        // The scratch folder and its PNGs are removed when it goes out of scope.
        QTemporaryDir scratch;
        if (!scratch.isValid() || !QDir().mkpath(out.filePath(QStringLiteral("docs"))))
            throw TBidError(QStringLiteral(u"文件夹不能建立：") + out.path());
        const QDir docs(source.filePath(QStringLiteral("docs")));
        // Every attached name is checked before any document is written, so a broken outline fails
        // with nothing written.
        for (const QString &name : AttachedNames(outline))
            if (!QFileInfo::exists(docs.filePath(name + QStringLiteral(".txt"))))
                throw TBidError(QStringLiteral(u"示例工程的大纲挂接了不存在的文档：") + name);
        TSampleWriter writer(source.path(), scratch.path());
        // Every .txt in docs is written in name order, attached or not.
        for (const QString &file : docs.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            writer.Write(docs.filePath(file),
                         out.filePath(QStringLiteral("docs/") + QFileInfo(file).completeBaseName() + QStringLiteral(".docx")));
        // The outline is written last and atomically. Any earlier throw skips this line, so OUT
        // never gets an outline without its documents.
        CommonProc::WriteFileAtomically(out.filePath(QStringLiteral("project.txt")), outline.toUtf8());
    } catch (const TBidError &e) {
        // Exit status 1 means a build error; status 2 means wrong usage.
        std::fprintf(stderr, "tendrix-mksample: %s\n", e.what());
        return 1;
    }
    return 0;
}
