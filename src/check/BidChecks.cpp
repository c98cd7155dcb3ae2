/*
 * Provides the helpers shared by the checks and the check for unfinished file nodes. FindingAt
 * turns a span of a node's paragraph into a finding with its text, context and occurrence number;
 * Key hashes a finding's identifying fields; AllChecks builds the checks in listing order;
 * Normalised reduces text to letters and digits for comparing.
 */
#include "BidChecks.h"

#include <QCryptographicHash>

QString SeverityName(TCheckSeverity severity)
{
    switch (severity) {
    case TCheckSeverity::Error: return QStringLiteral(u"错误");
    case TCheckSeverity::Warning: return QStringLiteral(u"警告");
    case TCheckSeverity::Hint: return QStringLiteral(u"提示");
    }
    return {};
}

QString TCheckFinding::Key() const
{
    // The place is named by the text and its context, not by positions, so
    // that an accepted finding stays accepted while other text changes.
    const QString whole = check + u'\x1f' + QString::number(nodeId) + u'\x1f' + text + u'\x1f' + context + u'\x1f' + detail;
    // The key is the 40-character hex SHA-1 of the joined fields, so it changes when the node id,
    // matched text, context or detail changes.
    return QString::fromLatin1(QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString Normalised(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Surrogate halves are kept so characters outside the basic plane survive; for example "第 1
    // 章，总则" becomes "第1章总则".
    for (QChar c : text)
        if (c.isLetterOrNumber() || c.isSurrogate())
            out += c;
    return out;
}

TCheckFinding FindingAt(const TBidCheck &check, TCheckSeverity severity, const TCheckNode &node, int paragraph,
                        int offset, int length, const QString &detail)
{
    TCheckFinding f;
    f.severity = severity;
    f.check = check.Name();
    f.detail = detail;
    f.nodeId = node.nodeId;
    f.nodeCaption = node.caption;
    f.paragraph = paragraph;
    f.offset = offset;
    f.length = length;
    // For a paragraph index out of range, such as the -1 that node-level findings pass, text,
    // context and occurrence keep their defaults.
    if (paragraph >= 0 && paragraph < node.paragraphs.size()) {
        const QString &p = node.paragraphs.at(paragraph).text;
        f.text = p.mid(offset, length);
        constexpr int around = 20;
        // Context takes up to 20 characters each side: for offset 50 and length 4 in a
        // 100-character paragraph it spans 30 to 74, with "…" at both ends to show it was cut.
        const qsizetype from = std::max<qsizetype>(0, offset - around);
        const qsizetype to = std::min<qsizetype>(p.size(), offset + length + around);
        f.context = (from > 0 ? QStringLiteral(u"…") : QString()) + p.mid(from, to - from)
            + (to < p.size() ? QStringLiteral(u"…") : QString());
        f.context.replace(u'\n', u' ').replace(u'\t', u' ');
        // Which occurrence of the text this is, for finding it again in the editor.
        if (!f.text.isEmpty()) {
            // Counted from zero across the whole node, earlier paragraphs included, so the first
            // occurrence is 0.
            int n = 0;
            for (int i = 0; i < paragraph; ++i)
                n += int(node.paragraphs.at(i).text.count(f.text));
            for (qsizetype at = p.indexOf(f.text); at >= 0 && at < offset; at = p.indexOf(f.text, at + 1))
                ++n;
            f.occurrence = n;
        }
    }
    return f;
}

std::vector<std::unique_ptr<TBidCheck>> AllChecks()
{
    std::vector<std::unique_ptr<TBidCheck>> list;
    list.push_back(std::make_unique<TLeftoverNamesCheck>());
    list.push_back(std::make_unique<TAmountCheck>());
    list.push_back(std::make_unique<TBlankCheck>());
    list.push_back(std::make_unique<TDateCheck>());
    list.push_back(std::make_unique<TDocumentCheck>());
    list.push_back(std::make_unique<TSimilarityCheck>());
    list.push_back(std::make_unique<TUnfinishedCheck>());
    return list;
}

void TUnfinishedCheck::Run(const TCheckInput &input, QList<TCheckFinding> &findings) const
{
    // File nodes hold the bid's content; a title with nothing under it is the blank check's.
    for (const TCheckNode &n : input.nodes) {
        if (n.nodeType != 1)
            continue;
        // A node missing its file record gets only the error, never the unfinished warning too;
        // both use the node path as their text.
        if (!n.hasRow) {
            TCheckFinding f = FindingAt(*this, TCheckSeverity::Error, n, -1, -1, 0,
                                        QStringLiteral(u"文件节点没有对应的文件记录，生成标书时会缺少这一部分"));
            f.text = n.path;
            findings.append(f);
        } else if (!n.finished) {
            TCheckFinding f = FindingAt(*this, TCheckSeverity::Warning, n, -1, -1, 0, QStringLiteral(u"节点没有标记为已完成"));
            f.text = n.path;
            findings.append(f);
        }
    }
}
