/*
 * Reads the bid document attached to the project with DocxText::Read and reports what should not
 * be left in it: document properties, comments, tracked changes, contents entries that no longer
 * match the headings, headings the contents miss, and sections whose page numbers do not restart
 * at 1. Findings are placed in a node built from the project itself, with paragraph indexes into
 * the document's paragraphs. Findings about the whole document use paragraph -1.
 */
#include "BidChecks.h"
#include "DocxText.h"

#include <QRegularExpression>

namespace {

// The text of a contents entry without its page number and leaders.
QString EntryText(const QString &entry)
{
    QString t = entry;
    // Strips trailing leaders (tabs, dots, ·, …, blanks) and the final page number, so 第一章 总则……3
    // becomes 第一章 总则.
    t.remove(QRegularExpression(QStringLiteral(u"[\\t.·…\\s]*\\d+\\s*$")));
    return Normalised(t);
}

} // namespace

void TDocumentCheck::Run(const TCheckInput &input, QList<TCheckFinding> &findings) const
{
    if (input.bidDocument.isEmpty())
        return;
    const TDocFacts facts = DocxText::Read(input.bidDocument);
    TCheckNode doc;
    doc.nodeId = input.project.nodeId;
    doc.caption = input.project.name;
    doc.paragraphs = facts.paragraphs;
    // Records a finding about the whole document, with the given text as the text found.
    auto whole = [&](TCheckSeverity severity, const QString &text, const QString &detail) {
        TCheckFinding f = FindingAt(*this, severity, doc, -1, -1, 0, detail);
        f.text = text;
        findings.append(f);
    };
    // An unreadable document gives one error and no other checks.
    if (!facts.valid) {
        whole(TCheckSeverity::Error, input.project.name, QStringLiteral(u"项目挂接的标书文档不能读取"));
        return;
    }

    for (const auto &[key, value] : facts.properties) {
        if (value.isEmpty())
            continue;
        // An author equal to the program's own name, a company equal to the project's bidding
        // unit, and a template whose name starts with Normal are accepted.
        if ((key == u"author" || key == u"lastModifiedBy") && value != input.programName)
            whole(TCheckSeverity::Warning, value,
                  key == u"author" ? QStringLiteral(u"文档属性“作者”留有内容") : QStringLiteral(u"文档属性“最后保存者”留有内容"));
        else if (key == u"company" && value != input.project.unit)
            whole(TCheckSeverity::Warning, value, QStringLiteral(u"文档属性“单位”留有内容"));
        else if (key == u"template" && !value.startsWith(QStringLiteral("Normal"), Qt::CaseInsensitive))
            whole(TCheckSeverity::Warning, value, QStringLiteral(u"文档属性“模板”留有内容"));
    }
    for (const QString &c : facts.comments)
        whole(TCheckSeverity::Warning, c, QStringLiteral(u"文档中留有批注"));
    // All tracked changes give one finding: its text shows the first three and its detail gives
    // the count.
    if (!facts.revisions.isEmpty())
        whole(TCheckSeverity::Warning, facts.revisions.mid(0, 3).join(QStringLiteral(u"；")),
              QStringLiteral(u"文档中留有 %1 处修订（修订标记）").arg(facts.revisions.size()));

    // The contents' entries against the headings, in order.
    if (!facts.tocParagraphs.isEmpty()) {
        QStringList entries;
        QList<int> entryAt;
        for (int i : facts.tocParagraphs) {
            const QString e = EntryText(facts.paragraphs.at(i).text);
            // The contents' own title is not an entry.
            if (!e.isEmpty() && e != Normalised(QStringLiteral(u"目录"))) {
                entries.append(e);
                entryAt.append(i);
            }
        }
        // The deepest outline level reached by a matched heading. A skipped heading is reported
        // only at or above that level, so a contents listing levels 1 and 2 does not demand
        // level-3 headings.
        int maxLevel = 0;
        QStringList headings;
        QList<int> headingAt;
        for (int i = 0; i < facts.paragraphs.size(); ++i) {
            const TCheckParagraph &p = facts.paragraphs.at(i);
            // Paragraphs of the contents itself are not headings, even when they carry an outline
            // level.
            if (p.outline > 0 && !facts.tocParagraphs.contains(i) && !Normalised(p.text).isEmpty()) {
                headings.append(Normalised(p.text));
                headingAt.append(i);
            }
        }
        if (!entries.isEmpty()) {
            // An entry may carry the heading's list number ("第一章总则" for "总则").
            auto matches = [](const QString &entry, const QString &heading) {
                return entry == heading || entry.endsWith(heading) || heading.endsWith(entry);
            };
            // Entries are matched in order, and each search starts just after the last matched
            // heading. An entry whose only matching heading lies before that point is reported as
            // unmatched.
            int h = 0;
            for (int e = 0; e < entries.size(); ++e) {
                int found = -1;
                for (int k = h; k < headings.size(); ++k)
                    if (matches(entries.at(e), headings.at(k))) {
                        found = k;
                        break;
                    }
                // An unmatched entry is reported over its whole paragraph and leaves h where it
                // was.
                if (found < 0) {
                    findings.append(FindingAt(*this, TCheckSeverity::Error, doc, entryAt.at(e), 0,
                                              int(facts.paragraphs.at(entryAt.at(e)).text.size()),
                                              QStringLiteral(u"目录项在正文中没有对应的标题，请更新目录")));
                    continue;
                }
                maxLevel = std::max(maxLevel, facts.paragraphs.at(headingAt.at(found)).outline);
                // Headings skipped over that the contents should list.
                for (int k = h; k < found; ++k)
                    if (facts.paragraphs.at(headingAt.at(k)).outline <= maxLevel)
                        findings.append(FindingAt(*this, TCheckSeverity::Error, doc, headingAt.at(k), 0,
                                                  int(facts.paragraphs.at(headingAt.at(k)).text.size()),
                                                  QStringLiteral(u"标题没有列入目录，请更新目录")));
                h = found + 1;
            }
            // Headings after the last matched one are checked against maxLevel the same way.
            for (int k = h; k < headings.size(); ++k)
                if (facts.paragraphs.at(headingAt.at(k)).outline <= maxLevel)
                    findings.append(FindingAt(*this, TCheckSeverity::Error, doc, headingAt.at(k), 0,
                                              int(facts.paragraphs.at(headingAt.at(k)).text.size()),
                                              QStringLiteral(u"标题没有列入目录，请更新目录")));
        }
    }

    // The bid's sections: cover, contents, body; the contents and the body each start at page 1.
    if (facts.sections.size() >= 3) {
        // Only the second and third sections are checked. The finding names them counting from 1,
        // so 第 2 节 is the contents.
        for (int s = 1; s <= 2; ++s) {
            const TDocSection &sec = facts.sections.at(s);
            if (!sec.restarts || sec.start != 1)
                whole(TCheckSeverity::Warning, QStringLiteral(u"第 %1 节").arg(s + 1),
                      s == 1 ? QStringLiteral(u"目录的页码没有从 1 开始重新编号") : QStringLiteral(u"正文的页码没有从 1 开始重新编号"));
        }
    }
}
