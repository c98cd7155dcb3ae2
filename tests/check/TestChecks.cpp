// Each check on small inputs made here: what it must find and what it must leave alone.
#include "check/BidChecks.h"
#include "check/DocxText.h"
#include "library/CleanExport.h"
#include "platform/word/DocxChecker.h"
#include "platform/core/BidError.h"
#include "platform/word/OpcPackage.h"

#include <gtest/gtest.h>

namespace {

// Builds a finished file node (nodeType 1) whose path equals its caption and whose paragraphs
// carry only their text. Every other TCheckParagraph field keeps its default, so tests that need
// table cells, outline levels or another node type change the returned node afterwards.
TCheckNode Node(const QStringList &paragraphs, int id = 11, const QString &caption = QStringLiteral(u"投标函"))
{
    TCheckNode n;
    n.nodeId = id;
    n.caption = caption;
    n.path = caption;
    n.nodeType = 1;
    n.finished = true;
    for (const QString &t : paragraphs) {
        TCheckParagraph p;
        p.text = t;
        n.paragraphs.append(p);
    }
    return n;
}

// Wraps the paragraphs in one node under project 1, which has a fixed name and unit. Others,
// memos, bidDate, bidDocument, systemParagraphs and similarity keep their defaults, so each test
// sets only what its check reads.
TCheckInput Input(const QStringList &paragraphs)
{
    TCheckInput in;
    in.project.nodeId = 1;
    in.project.name = QStringLiteral(u"城南中学教学楼工程");
    in.project.unit = QStringLiteral(u"江城第三建筑工程有限公司");
    in.nodes.append(Node(paragraphs));
    return in;
}

// Runs the check once and returns the finding texts in the order the check reported them. When out
// is given it also receives the full findings, so a test can inspect paragraph, offset, detail,
// severity or nodeId.
QStringList Texts(const TBidCheck &check, const TCheckInput &in, QList<TCheckFinding> *out = nullptr)
{
    QList<TCheckFinding> findings;
    check.Run(in, findings);
    QStringList texts;
    for (const TCheckFinding &f : findings)
        texts.append(f.text);
    if (out)
        *out = findings;
    return texts;
}

// Builds an archived project with nodeId 900 in a fixed box. Its names come from LabelledNames
// over its own paragraphs, so the names the check compares against are the ones that project
// labels itself, plus any a test appends.
TOtherProject Other(const QString &name, const QStringList &paragraphs, const QString &unit = QString())
{
    TOtherProject o;
    o.nodeId = 900;
    o.name = name;
    o.unit = unit;
    o.box = QStringLiteral(u"存档箱");
    o.paragraphs = paragraphs;
    // The paragraphs are joined with newlines, the same form LabelledNames is given in its own
    // test below.
    o.names = TLeftoverNamesCheck::LabelledNames(paragraphs.join(u'\n'));
    return o;
}

} // namespace

// Only the first two paragraphs should be reported. The project's own name, its unit, an owner
// recorded in its memos, and a company alias named by most other projects must all be left alone.
TEST(LeftoverNamesCheck, FindsOtherProjectsNamesButNeverTheProjectsOwn)
{
    TCheckInput in = Input({
        QStringLiteral(u"致：滨江置业有限公司"),                        // another project's owner, from its text
        QStringLiteral(u"我方愿承担滨江花园二期住宅楼的施工。"),         // another project's name
        QStringLiteral(u"本工程为城南中学教学楼工程，招标人为城南中学。"), // the project's own names
        QStringLiteral(u"投标人：江城第三建筑工程有限公司"),             // our company, in every project
        QStringLiteral(u"招标人：城南区教育局"),                          // an owner both projects share
    });
    // The shared owner's label sits in this project's memos, so its name counts as the project's
    // own even though the second other project names it too.
    in.project.memos = {QStringLiteral(u"招标人：城南区教育局\n工程地点：城南区")};
    in.others.append(Other(QStringLiteral(u"滨江花园二期住宅楼"),
                           {QStringLiteral(u"招标人：滨江置业有限公司"), QStringLiteral(u"投标人：江城第三建筑工程有限公司")},
                           QStringLiteral(u"江城第三建筑工程有限公司")));
    // This other project's name also begins this project's own name and appears in the project's
    // own third paragraph, and the expected list shows it is not reported.
    in.others.append(Other(QStringLiteral(u"城南中学"), {QStringLiteral(u"招标人：城南区教育局")}));
    // Our company under the name the other bids give it, not the project's unit: named by most projects.
    in.others.append(Other(QStringLiteral(u"江北公园改造工程"), {QStringLiteral(u"投标人：江城三建集团"), QStringLiteral(u"招标人：江北园林局")}));
    // With these two appends, all three other projects carry the alias, because the third has it
    // from its own labelled text. It therefore counts as the company's own name.
    in.others[0].names.append(QStringLiteral(u"江城三建集团"));
    in.others[1].names.append(QStringLiteral(u"江城三建集团"));
    // An extra paragraph that uses the alias without a label; it must not appear among the
    // findings.
    in.nodes[0].paragraphs.append({QStringLiteral(u"江城三建集团承诺按期完工"), 0, -1, -1, -1, false});
    QList<TCheckFinding> found;
    // The expected order follows paragraph order: the owner from paragraph 0 comes before the
    // project name from paragraph 1.
    EXPECT_EQ(Texts(TLeftoverNamesCheck(), in, &found),
              (QStringList{QStringLiteral(u"滨江置业有限公司"), QStringLiteral(u"滨江花园二期住宅楼")}));
    // The offset counts characters within the paragraph: the prefix before the owner is two
    // characters long, so the name starts at index 2.
    EXPECT_EQ(found.at(0).paragraph, 0);
    EXPECT_EQ(found.at(0).offset, 2);
    // The detail names the other project the leftover name belongs to.
    EXPECT_TRUE(found.at(1).detail.contains(u"滨江花园二期住宅楼"));
}

TEST(LeftoverNamesCheck, LabelledNamesStopAtPunctuationAndSkipPlaceholders)
{
    // A label written with spaces between its characters is still recognised. The name ends at the
    // full-width parenthesis, and values made of placeholder marks give no name, so exactly one
    // name comes back.
    EXPECT_EQ(TLeftoverNamesCheck::LabelledNames(QStringLiteral(u"招 标 人：滨江置业有限公司（盖章）\n项目名称：XXX工程\n工程名称：某某楼")),
              QStringList{QStringLiteral(u"滨江置业有限公司")});
}

// Each case becomes a single node with the expected number of findings. Capitals and figures may
// share a paragraph or sit in neighbouring ones, in either order. Figures given in units of ten
// thousand are scaled, so 30.5万 equals 叁拾万伍仟. A capital that does not parse is reported, while
// ordinary text with capital-like characters and a capital with no figures near it give nothing.
TEST(AmountCheck, CapitalsAgainstFigures)
{
    const struct
    {
        QStringList paragraphs;
        int findings;
    } cases[] = {
        {{QStringLiteral(u"投标总价（大写）：壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分（小写：￥1,234,567.89元）")}, 0},
        {{QStringLiteral(u"投标总价（大写）：壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分（小写：￥1,234,567.98元）")}, 1},
        {{QStringLiteral(u"大写：人民币叁拾万元整"), QStringLiteral(u"小写：300,000.00元")}, 0},
        {{QStringLiteral(u"大写：人民币叁拾万元整"), QStringLiteral(u"小写：300,001.00元")}, 1},
        {{QStringLiteral(u"小写：30.5万元"), QStringLiteral(u"大写：叁拾万伍仟元整")}, 0},
        {{QStringLiteral(u"投标保证金：人民币壹佰佰元整（￥100.00）")}, 1}, // does not parse
        {{QStringLiteral(u"工期壹佰贰拾日历天，质量合格。"), QStringLiteral(u"部分工作十分重要，费用2026元。")}, 0},
        {{QStringLiteral(u"大写：伍万元整")}, 0}, // no figures beside it
    };
    // Each case's joined paragraphs are streamed into the failure message, so a failing case can
    // be told apart.
    for (const auto &c : cases) {
        QList<TCheckFinding> found;
        Texts(TAmountCheck(), Input(c.paragraphs), &found);
        EXPECT_EQ(found.size(), c.findings) << c.paragraphs.join(u'/').toStdString();
    }
    QList<TCheckFinding> found;
    // Here the figures follow a comma in the same paragraph, and their last two digits are swapped
    // relative to the capital.
    Texts(TAmountCheck(), Input({QStringLiteral(u"大写：壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分，小写：1,234,567.98元")}), &found);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.at(0).text, QStringLiteral(u"壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"));
    // The finding text is only the capital part. The detail gives both amounts in the same
    // comma-grouped, two-decimal form that FormatFigures produces.
    EXPECT_EQ(found.at(0).detail, QStringLiteral(u"大写金额为 1,234,567.89，与小写金额 1,234,567.98 不一致"));
}

// Each text is a single paragraph, and found is the one finding text expected, or none. A blank
// after a signature label is not reported. Empty brackets are reported but filled ones are not.
// The reported text of a date blank keeps its spaces, and full-width spaces are reported together
// with the colon before them.
TEST(BlankCheck, PlaceholdersAndBlanks)
{
    const struct
    {
        const char16_t *text;
        const char16_t *found; // nullptr: nothing
    } cases[] = {
        {u"投标人：________", u"________"},
        {u"法定代表人（签字）：________", nullptr},
        {u"项目经理：【】", u"【】"},
        {u"由XXX公司负责", u"XXX"},
        {u"由×××负责", u"×××"},
        {u"某某路以东", u"某某"},
        {u"此处填写工期", u"此处填写"},
        {u"技术参数（略）", u"（略）"},
        {u"日期：    年  月  日", u"    年  月  日"},
        {u"联系电话：　　　", u"：　　　"},
        {u"工期为365日历天，质量合格。", nullptr},
        {u"【本工程】采用C30混凝土", nullptr},
    };
    for (const auto &c : cases) {
        const QStringList found = Texts(TBlankCheck(), Input({QString::fromUtf16(c.text)}));
        EXPECT_EQ(found, c.found ? QStringList{QString::fromUtf16(c.found)} : QStringList()) << QString::fromUtf16(c.text).toStdString();
    }
}

// Table 0 is 3 x 3 with only row 2, column 1 empty, and table 1 is 2 x 2 with only its first cell
// filled. Three findings are expected: table 0's empty cell, the heading whose section holds
// nothing, and the empty title node. The mostly empty form in table 1 gives nothing.
TEST(BlankCheck, EmptyCellsOfFilledTablesAndEmptyHeadings)
{
    TCheckInput in = Input({});
    TCheckNode &n = in.nodes[0];
    // A 3 x 3 table with one cell empty, and a 2 x 2 form mostly left to fill.
    for (int t = 0; t < 2; ++t) {
        // Cells are appended row by row, so a cell's paragraph index in table 0 is row * 3 +
        // column.
        const int size = t == 0 ? 3 : 2;
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                TCheckParagraph p;
                p.table = t;
                p.row = r;
                p.cell = c;
                // Worked example: the empty cell is at row 2, column 1, which is paragraph index 2
                // * 3 + 1 = 7 and is reported one-based as row 3, column 2.
                p.text = (t == 0 && !(r == 2 && c == 1)) || (t == 1 && r == 0 && c == 0) ? QStringLiteral(u"值") : QString();
                n.paragraphs.append(p);
            }
    }
    // A heading with only an empty paragraph before the next heading of its level.
    const QList<QPair<QString, int>> outline = {{QStringLiteral(u"一、总则"), 1}, {QString(), 0}, {QStringLiteral(u"二、范围"), 1},
                                                {QStringLiteral(u"（一）土建"), 2}, {QStringLiteral(u"内容"), 0}};
    for (const auto &[text, level] : outline) {
        TCheckParagraph p;
        p.text = text;
        p.outline = level;
        n.paragraphs.append(p);
    }
    // A title node (nodeType 0) with no paragraphs and no childCount set; it should give the third
    // finding, carrying its own nodeId 12.
    TCheckNode title;
    title.nodeId = 12;
    title.caption = QStringLiteral(u"第三章 施工组织设计");
    title.path = title.caption;
    title.nodeType = 0;
    title.finished = true;
    in.nodes.append(title);

    QList<TCheckFinding> found;
    Texts(TBlankCheck(), in, &found);
    // The expected findings come in this order: the table cell, then the heading, then the title
    // node.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found.at(0).detail, QStringLiteral(u"表格第 3 行第 2 列是空的"));
    EXPECT_EQ(found.at(0).paragraph, 7);
    EXPECT_EQ(found.at(1).text, QStringLiteral(u"一、总则"));
    EXPECT_EQ(found.at(2).detail, QStringLiteral(u"标题下面没有内容"));
    EXPECT_EQ(found.at(2).nodeId, 12);
}

// The first date cannot exist. The signed date falls after the closing date. The date labelled as
// a planned start may be later. The same day written a third time in another form gives only a
// hint. The date written in Chinese numerals gives nothing.
TEST(DateCheck, ImpossibleLateAndDifferentlyWrittenDates)
{
    TCheckInput in = Input({
        QStringLiteral(u"2026年2月30日"),                   // cannot exist
        QStringLiteral(u"日期：2026年5月25日"),             // signed after the closing date
        QStringLiteral(u"计划开工日期：2026年7月1日"),      // a planned date may well be later
        QStringLiteral(u"2026年5月10日"),
        QStringLiteral(u"见2026年5月10日的答疑"),
        QStringLiteral(u"落款 2026-05-10"),                 // the same date written otherwise
        QStringLiteral(u"二〇二六年五月十八日"),
    });
    // ClosingDate picks the date from the paragraph labelled with the closing time and drops the
    // time of day, giving 2026-05-20.
    in.project.bidDate = TDateCheck::ClosingDate({QStringLiteral(u"工程概况"), QStringLiteral(u"投标截止时间：2026年5月20日9时30分")});
    ASSERT_EQ(in.project.bidDate, QDate(2026, 5, 20));
    QList<TCheckFinding> found;
    EXPECT_EQ(Texts(TDateCheck(), in, &found),
              (QStringList{QStringLiteral(u"2026年2月30日"), QStringLiteral(u"2026年5月25日"), QStringLiteral(u"2026-05-10")}));
    EXPECT_EQ(found.at(0).detail, QStringLiteral(u"日期不存在"));
    EXPECT_EQ(found.at(1).detail, QStringLiteral(u"落款日期晚于投标截止日期 2026年5月20日"));
    // Three findings are expected, and only the third, the differently written date, comes as a
    // hint.
    EXPECT_EQ(found.at(2).severity, TCheckSeverity::Hint);

    // Without a closing date in the records no date is late.
    in.project.bidDate = QDate();
    // Without a closing date the late date is no longer reported, which leaves the impossible date
    // and the differently written one: 2 findings.
    EXPECT_EQ(Texts(TDateCheck(), in).size(), 2);
}

namespace {

// A small document: body XML inside <w:body>, with the parts given.
QByteArray Docx(const QString &body, const QString &author = QStringLiteral("Tendrix"), const QString &company = QString(),
                const QString &comments = QString())
{
    // Builds a minimal DOCX package. The main document holds the given body, and a styles part has
    // style id 1 named heading 1 and a TOC1 contents style. The core properties carry the author,
    // and the app properties carry a template and the company. When comments is non-empty, a
    // comments part with one comment under a fixed author is added, along with its relationship
    // and content-type override.
    TOpcPackage p;
    p.ensureDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    p.ensureDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    const QString w = QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    const QString officeRels = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
    p.setPart(QStringLiteral("word/document.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document %1><w:body>%2</w:body></w:document>").arg(w, body).toUtf8());
    p.setOverride(QStringLiteral("word/document.xml"),
                  QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
    TOpcRelationships root;
    root.add(officeRels + QStringLiteral("officeDocument"), QStringLiteral("word/document.xml"));
    p.setRelationships(QString(), root);
    TOpcRelationships rels;
    // This target is relative, so it resolves against word/ to the word/styles.xml part set below.
    rels.add(officeRels + QStringLiteral("styles"), QStringLiteral("styles.xml"));
    if (!comments.isEmpty())
        rels.add(officeRels + QStringLiteral("comments"), QStringLiteral("comments.xml"));
    p.setRelationships(QStringLiteral("word/document.xml"), rels);
    // Because style id 1 is named heading 1, paragraphs made with P(text, "1") are read at outline
    // level 1, as the clean-export test expects.
    p.setPart(QStringLiteral("word/styles.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles %1>"
                             "<w:style w:type=\"paragraph\" w:styleId=\"1\"><w:name w:val=\"heading 1\"/></w:style>"
                             "<w:style w:type=\"paragraph\" w:styleId=\"H2\"><w:name w:val=\"My Heading\"/><w:basedOn w:val=\"1\"/></w:style>"
                             "<w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/></w:style></w:styles>")
                  .arg(w)
                  .toUtf8());
    p.setPart(QStringLiteral("docProps/core.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><cp:coreProperties "
                             "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>%1</dc:creator></cp:coreProperties>")
                  .arg(author)
                  .toUtf8());
    p.setPart(QStringLiteral("docProps/app.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Properties "
                             "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                             "<Template>Normal.dotm</Template><Company>%1</Company></Properties>")
                  .arg(company)
                  .toUtf8());
    // The comments part, its override and the relationship added above are all guarded by the same
    // condition, so a package never gets a relationship to a missing part.
    if (!comments.isEmpty())
        p.setPart(QStringLiteral("word/comments.xml"),
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:comments %1><w:comment w:id=\"0\" w:author=\"李工\">"
                                 "<w:p><w:r><w:t>%2</w:t></w:r></w:p></w:comment></w:comments>")
                      .arg(w, comments)
                      .toUtf8());
    if (!comments.isEmpty())
        p.setOverride(QStringLiteral("word/comments.xml"),
                      QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"));
    return p.toBytes();
}

// Builds one paragraph with one run. xml:space="preserve" keeps leading and trailing spaces, and a
// paragraph style is added only when one is named.
QString P(const QString &text, const QString &style = QString())
{
    return QStringLiteral("<w:p>%1<w:r><w:t xml:space=\"preserve\">%2</w:t></w:r></w:p>")
        .arg(style.isEmpty() ? QString() : QStringLiteral("<w:pPr><w:pStyle w:val=\"%1\"/></w:pPr>").arg(style), text);
}

// A paragraph whose properties hold a sectPr closes the section above it. When restart is set,
// page numbering starts again at 1 in that section.
QString SectionEnd(bool restart)
{
    return QStringLiteral("<w:p><w:pPr><w:sectPr>%1</w:sectPr></w:pPr></w:p>")
        .arg(restart ? QStringLiteral("<w:pgNumType w:start=\"1\"/>") : QString());
}

// Cover, contents (a TOC field with `entries`), body with `headings`; the body's last section restarting or not.
QString Bid(const QStringList &entries, const QStringList &headings, bool bodyRestarts = true)
{
    // Builds the cover, then a contents section, then the body. The contents are a TOC field: one
    // paragraph for the field's begin and separate markers, one TOC1 paragraph per entry (its
    // text, a tab and page 1), and a paragraph for the field's end. With two entries that makes 4
    // field paragraphs. The two section-end paragraphs and the body's final sectPr make 3
    // sections.
    QString toc = QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\o \"1-3\" \\h </w:instrText></w:r>"
                                 "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r></w:p>");
    for (const QString &e : entries)
        toc += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"TOC1\"/></w:pPr><w:r><w:t>%1</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>1</w:t></w:r></w:p>").arg(e);
    toc += QStringLiteral("<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    QString body;
    for (const QString &h : headings)
        body += P(h, QStringLiteral("1")) + P(QStringLiteral(u"正文"));
    // Only the contents section always restarts at 1. Whether the body, the third section,
    // restarts is up to bodyRestarts.
    return P(QStringLiteral(u"投标文件")) + SectionEnd(false) + P(QStringLiteral(u"目录")) + toc + SectionEnd(true) + body
        + QStringLiteral("<w:sectPr>%1</w:sectPr>").arg(bodyRestarts ? QStringLiteral("<w:pgNumType w:start=\"1\"/>") : QString());
}

// Runs the document check and returns each finding as text|detail, so one comparison covers both
// fields.
QStringList Details(const TCheckInput &in)
{
    QList<TCheckFinding> found;
    TDocumentCheck().Run(in, found);
    QStringList list;
    for (const TCheckFinding &f : found)
        list.append(f.text + u'|' + f.detail);
    return list;
}

} // namespace

// The author is the generator's default and the company equals the project's unit, and the
// contents match the headings exactly, so nothing should be reported.
TEST(DocumentCheck, ACleanBidHasNothingToReport)
{
    TCheckInput in = Input({});
    const QStringList headings{QStringLiteral(u"第一章 投标函"), QStringLiteral(u"第二章 施工方案")};
    in.bidDocument = Docx(Bid(headings, headings), QStringLiteral("Tendrix"), in.project.unit);
    EXPECT_EQ(Details(in), QStringList());
    const TDocFacts facts = DocxText::Read(in.bidDocument);
    // The 4 counted here are the field's begin paragraph, the two entries and the end paragraph.
    EXPECT_EQ(facts.tocParagraphs.size(), 4); // the field's paragraphs
    EXPECT_EQ(facts.sections.size(), 3);
}

TEST(DocumentCheck, StaleContentsPageNumbersPropertiesCommentsAndRevisions)
{
    TCheckInput in = Input({});
    // The contents still list a removed chapter and miss a new one; the body does not restart at 1.
    QString body = Bid({QStringLiteral(u"第一章 投标函"), QStringLiteral(u"第二章 旧的方案")},
                       {QStringLiteral(u"第一章 投标函"), QStringLiteral(u"第二章 施工方案")}, false);
    // The tracked insertion is placed just before the body's final sectPr, so it becomes the last
    // body paragraph.
    body.insert(body.lastIndexOf(QStringLiteral("<w:sectPr>")),
                QStringLiteral(u"<w:p><w:ins w:id=\"1\" w:author=\"王\"><w:r><w:t>新加的话</w:t></w:r></w:ins></w:p>"));
    in.bidDocument = Docx(body, QStringLiteral(u"张三"), QStringLiteral(u"滨江建设集团"), QStringLiteral(u"这里再核对"));
    // Expected order: properties, then comments (with the comment's author prefixed), then
    // revisions with their count, then contents entries missing from the body (an entry's text
    // keeps its tab and page number), then headings missing from the contents, then the
    // unrestarted section, counted from 1.
    EXPECT_EQ(Details(in), (QStringList{
                               QStringLiteral(u"张三|文档属性“作者”留有内容"),
                               QStringLiteral(u"滨江建设集团|文档属性“单位”留有内容"),
                               QStringLiteral(u"李工：这里再核对|文档中留有批注"),
                               QStringLiteral(u"插入：新加的话|文档中留有 1 处修订（修订标记）"),
                               QStringLiteral(u"第二章 旧的方案\t1|目录项在正文中没有对应的标题，请更新目录"),
                               QStringLiteral(u"第二章 施工方案|标题没有列入目录，请更新目录"),
                               QStringLiteral(u"第 3 节|正文的页码没有从 1 开始重新编号"),
                           }));

    // When the bytes are not a package, a single finding names the project instead.
    in.bidDocument = "not a document";
    EXPECT_EQ(Details(in), QStringList{in.project.name + QStringLiteral(u"|项目挂接的标书文档不能读取")});
}

// The changed paragraph differs from the archived one by one character and is reported. The
// library paragraph also appears in the other project but is listed in systemParagraphs, so it is
// not reported. The reworded paragraph and the short shared sentence are not reported either.
TEST(SimilarityCheck, NearCopiesOfOtherProjectsButNotOfTheLibrary)
{
    const QString copied = QStringLiteral(
        u"本工程基础采用钢筋混凝土独立基础，基础垫层为C15素混凝土，厚度100毫米，基础混凝土强度等级为C30，"
        u"钢筋保护层厚度为40毫米，基坑开挖采用机械开挖配合人工清底，开挖至设计标高以上300毫米时改用人工开挖，"
        u"严禁超挖，基底验槽合格后立即浇筑垫层，防止地基土受水浸泡和扰动。");
    QString changed = copied; // one character changed
    changed.replace(QStringLiteral(u"C30"), QStringLiteral(u"C35"));
    const QString library = QStringLiteral(
        u"施工现场临时用电采用三级配电两级保护，配电箱、开关箱应装设端正牢固，电缆线路应采用埋地或架空敷设，"
        u"严禁沿地面明设，并应避免机械损伤和介质腐蚀，所有用电设备必须一机一闸一漏一箱，定期检查并做好记录。");
    const QString rewritten = QStringLiteral(
        u"本工程基础为独立基础，垫层采用C15混凝土，基础采用C30混凝土，基坑用挖掘机开挖，人工清底，"
        u"验槽后浇筑垫层，雨天做好排水，防止基底浸泡，钢筋保护层按设计要求控制。");
    TCheckInput in = Input({changed, library, rewritten, QStringLiteral(u"详见施工组织设计。")});
    in.others.append(Other(QStringLiteral(u"滨江花园二期住宅楼"), {copied, library, QStringLiteral(u"详见施工组织设计。")}));
    in.systemParagraphs = {library};
    QList<TCheckFinding> found;
    EXPECT_EQ(Texts(TSimilarityCheck(), in, &found), QStringList{changed});
    EXPECT_EQ(found.at(0).other, copied);
    // Only the first digit of the percentage is checked, so any similarity from 90 to 99 percent
    // passes.
    EXPECT_TRUE(found.at(0).detail.startsWith(QStringLiteral(u"与存档箱“滨江花园二期住宅楼”的段落相似度 9"))) << found.at(0).detail.toStdString();

    // A stricter threshold lets the changed paragraph pass.
    in.similarity = 0.99;
    // With the threshold at 0.99, one changed character in this paragraph is enough for it to fall
    // below.
    EXPECT_TRUE(Texts(TSimilarityCheck(), in).isEmpty());
}

// Node 12 is unfinished and gives a warning. Node 13 has no file row and gives an error. Node 14
// is an unfinished title with one child, so it is not reported, and node 11 from Input is
// finished.
TEST(UnfinishedCheck, UnfinishedNodesAndMissingFiles)
{
    TCheckInput in = Input({});
    in.nodes.append(Node({}, 12, QStringLiteral(u"施工方案")));
    in.nodes.last().finished = false;
    in.nodes.append(Node({}, 13, QStringLiteral(u"资质证书")));
    in.nodes.last().hasRow = false;
    in.nodes.append(Node({}, 14, QStringLiteral(u"第二章 商务部分")));
    in.nodes.last().nodeType = 0; // a title: its content is in the files below it
    in.nodes.last().finished = false;
    in.nodes.last().childCount = 1;
    QList<TCheckFinding> found;
    EXPECT_EQ(Texts(TUnfinishedCheck(), in, &found), (QStringList{QStringLiteral(u"施工方案"), QStringLiteral(u"资质证书")}));
    EXPECT_EQ(found.at(0).severity, TCheckSeverity::Warning);
    EXPECT_EQ(found.at(1).severity, TCheckSeverity::Error);
}

// The source holds a heading and one paragraph with a comment range, a tracked insertion and a
// tracked deletion. Cleaning must remove the properties' contents, the comment and the revisions
// while keeping the heading level and the accepted text.
TEST(CleanExport, TakesOffPropertiesCommentsAndTrackedChangesOnly)
{
    const QString body = P(QStringLiteral(u"第一章 投标函"), QStringLiteral("1"))
        + QStringLiteral(u"<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>保留的话</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"
                         u"<w:r><w:commentReference w:id=\"0\"/></w:r>"
                         u"<w:ins w:id=\"1\" w:author=\"王\"><w:r><w:t>新加的话</w:t></w:r></w:ins>"
                         u"<w:del w:id=\"2\" w:author=\"王\"><w:r><w:delText>删去的话</w:delText></w:r></w:del></w:p>")
        + QStringLiteral("<w:sectPr/>");
    const QByteArray original = Docx(body, QStringLiteral(u"张三"), QStringLiteral(u"滨江建设集团"), QStringLiteral(u"这里再核对"));
    // Two revisions before cleaning: the insertion and the deletion.
    const TDocFacts before = DocxText::Read(original);
    ASSERT_EQ(before.comments.size(), 1);
    ASSERT_EQ(before.revisions.size(), 2);

    const QByteArray cleaned = CleanExport::Clean(original);
    const TDocFacts after = DocxText::Read(cleaned);
    EXPECT_TRUE(after.comments.isEmpty());
    EXPECT_TRUE(after.revisions.isEmpty());
    for (const auto &[key, value] : after.properties)
        EXPECT_TRUE(key == u"template" ? false : value.isEmpty()) << key.toStdString() << "=" << value.toStdString();
    ASSERT_EQ(after.paragraphs.size(), 2);
    EXPECT_EQ(after.paragraphs.at(0).outline, 1);
    // Accepting the changes keeps the inserted run's text and drops the deleted text, so the two
    // runs join into one text.
    EXPECT_EQ(after.paragraphs.at(1).text, QStringLiteral(u"保留的话新加的话")); // the change accepted
    EXPECT_EQ(DocxChecker::check(cleaned), QStringList());
    TOpcPackage package;
    package.readBytes(cleaned);
    EXPECT_FALSE(package.hasPart(QStringLiteral("word/comments.xml")));
    // The comments part and the document's comments relationship must both be gone; byType is
    // given only the type's last path segment.
    EXPECT_FALSE(package.relationships(QStringLiteral("word/document.xml")).byType(QStringLiteral("/comments")));

    // Only what is asked for goes.
    CleanExport::TOptions onlyComments = CleanExport::TOptions::Nothing();
    onlyComments.comments = true;
    const TDocFacts partly = DocxText::Read(CleanExport::Clean(original, onlyComments));
    EXPECT_TRUE(partly.comments.isEmpty());
    EXPECT_EQ(partly.revisions.size(), 2);
    // The author property keeps its value because properties were not asked to be cleaned.
    EXPECT_TRUE(partly.properties.contains({QStringLiteral("author"), QStringLiteral(u"张三")}));

    // Bytes that are not a package make Clean throw TBidError.
    EXPECT_THROW(CleanExport::Clean("not a document"), TBidError);
}
