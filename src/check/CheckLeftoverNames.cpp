#include "BidChecks.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

struct TName
{
    QString text;
    QString owner; // the project it belongs to
};

quint32 PairKey(QChar a, QChar b)
{
    return (quint32(a.unicode()) << 16) | b.unicode();
}

} // namespace

QStringList TLeftoverNamesCheck::LabelledNames(const QString &text)
{
    // "招标人：某某市第一中学" up to the end of the line or the next punctuation.
    static const QRegularExpression pattern(QStringLiteral(
        u"(?:招\\s*标\\s*人|招标单位|建设单位|业\\s*主|发\\s*包\\s*人|项目名称|工程名称|标段名称|投\\s*标\\s*人)"
        u"[（(]?[^：:\\n）)]{0,4}[）)]?\\s*[：:]\\s*([^\\s，。；;、,：:（）()【】\\[\\]_]{4,40})"));
    QStringList names;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        QString name = it.next().captured(1).trimmed();
        // Blanks and placeholders are not names.
        if (name.contains(QStringLiteral("XXX"), Qt::CaseInsensitive) || name.contains(u'×') || name.contains(u"某某")
            || name.contains(u'＿'))
            continue;
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

void TLeftoverNamesCheck::Run(const TCheckInput &input, QList<TCheckFinding> &findings) const
{
    QStringList own{input.project.name.trimmed(), input.project.unit.trimmed()};
    for (const QString &memo : input.project.memos)
        own += LabelledNames(memo);
    own.removeAll(QString());

    // A name in the text of most other projects is the company's own (its
    // name as bidder, a partner it always names), not another project's.
    QHash<QString, int> projectsNaming;
    for (const TOtherProject &other : input.others)
        for (const QString &name : QSet<QString>(other.names.cbegin(), other.names.cend()))
            ++projectsNaming[name];
    const int most = std::max(2, int(input.others.size()) / 2 + 1); // more than half of them, two at least
    for (auto it = projectsNaming.cbegin(); it != projectsNaming.cend(); ++it)
        if (it.value() >= most)
            own.append(it.key());

    QList<TName> names;
    QSet<QString> seen;
    for (const TOtherProject &other : input.others) {
        QStringList list{other.name.trimmed(), other.unit.trimmed()};
        list += other.names;
        for (const QString &name : list) {
            if (name.size() < 4 || seen.contains(name))
                continue;
            // A name this project shares (the same owner, our own company) is its own.
            bool isOwn = false;
            for (const QString &o : own)
                if (o == name || o.contains(name))
                    isOwn = true;
            if (isOwn)
                continue;
            seen.insert(name);
            names.append({name, other.name});
        }
    }
    if (names.isEmpty())
        return;
    QHash<quint32, QList<int>> byPair;
    for (int i = 0; i < names.size(); ++i)
        byPair[PairKey(names[i].text.at(0), names[i].text.at(1))].append(i);

    for (const TCheckNode &node : input.nodes) {
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const QString &text = node.paragraphs.at(pi).text;
            if (text.size() < 4)
                continue;
            // Where the project's own names stand: nothing inside them is reported.
            QList<QPair<qsizetype, qsizetype>> covered;
            for (const QString &o : own)
                for (qsizetype at = text.indexOf(o); at >= 0; at = text.indexOf(o, at + 1))
                    covered.append({at, at + o.size()});
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                const auto it = byPair.constFind(PairKey(text.at(i), text.at(i + 1)));
                if (it == byPair.cend())
                    continue;
                int best = -1;
                for (int n : *it)
                    if (QStringView(text).mid(i).startsWith(names[n].text) && (best < 0 || names[n].text.size() > names[best].text.size()))
                        best = n;
                if (best < 0)
                    continue;
                const qsizetype end = i + names[best].text.size();
                bool inside = false;
                for (const auto &c : covered)
                    if (i < c.second && end > c.first)
                        inside = true;
                if (!inside)
                    findings.append(FindingAt(*this, TCheckSeverity::Error, node, pi, int(i), int(names[best].text.size()),
                                              QStringLiteral(u"属于其他项目“%1”").arg(names[best].owner)));
                i = end - 1;
            }
        }
    }
}
