#include "BidChecks.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

// Paragraphs are compared as sets of overlapping five-character pieces of
// their text without blanks and punctuation (Jaccard similarity). To find the
// near-copies among many paragraphs without comparing every pair, each set is
// indexed by its few smallest hashes only: two sets that agree at least as
// far as the threshold always share one of those (prefix filtering), so the
// candidates are few and each is then compared exactly.

namespace {

constexpr int ShingleLength = 5;

quint64 Mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// The sorted, distinct shingle hashes of a normalised text.
std::vector<quint64> Shingles(const QString &text)
{
    std::vector<quint64> out;
    if (text.size() < ShingleLength)
        return out;
    out.reserve(size_t(text.size()));
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i + ShingleLength <= text.size(); ++i) {
        quint64 h = 0;
        for (int k = 0; k < ShingleLength; ++k)
            h = h * 0x100000001B3ULL + s[i + k];
        out.push_back(Mix(h));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

size_t PrefixLength(size_t size, double threshold)
{
    return size - size_t(std::ceil(threshold * double(size) - 1e-9)) + 1;
}

double Jaccard(const std::vector<quint64> &a, const std::vector<quint64> &b)
{
    size_t i = 0, j = 0, common = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    const size_t all = a.size() + b.size() - common;
    return all ? double(common) / double(all) : 0.0;
}

// The paragraphs of a corpus, indexed by their prefixes.
class TShingleIndex
{
public:
    struct TItem
    {
        QString normalised;
        QString original;
        int owner;
        size_t size;
    };

    void Add(const QString &paragraph, int owner, double threshold)
    {
        const QString n = Normalised(paragraph);
        if (n.size() < TSimilarityCheck::MinLength || m_seen.contains(n))
            return;
        m_seen.insert(n, 0);
        const std::vector<quint64> s = Shingles(n);
        const int id = int(m_items.size());
        m_items.push_back({n, paragraph, owner, s.size()});
        const size_t p = PrefixLength(s.size(), threshold);
        for (size_t i = 0; i < p && i < s.size(); ++i)
            m_postings.push_back({s[i], id});
    }
    void Finish() { std::sort(m_postings.begin(), m_postings.end()); }

    // The most similar item at or above the threshold: its index and similarity.
    std::pair<int, double> Best(const std::vector<quint64> &query, double threshold) const
    {
        const size_t p = PrefixLength(query.size(), threshold);
        std::vector<int> candidates;
        for (size_t i = 0; i < p && i < query.size(); ++i) {
            auto it = std::lower_bound(m_postings.begin(), m_postings.end(), std::pair<quint64, int>{query[i], -1});
            for (; it != m_postings.end() && it->first == query[i]; ++it)
                candidates.push_back(it->second);
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        int best = -1;
        double bestScore = 0;
        for (int c : candidates) {
            const TItem &item = m_items[size_t(c)];
            // Sets of very different sizes cannot reach the threshold.
            if (double(item.size) < threshold * double(query.size()) || double(query.size()) < threshold * double(item.size))
                continue;
            const double score = Jaccard(query, Shingles(item.normalised));
            if (score >= threshold && score > bestScore) {
                best = c;
                bestScore = score;
            }
        }
        return {best, bestScore};
    }
    const TItem &Item(int i) const { return m_items[size_t(i)]; }

private:
    std::vector<TItem> m_items;
    std::vector<std::pair<quint64, int>> m_postings;
    QHash<QString, int> m_seen;
};

} // namespace

void TSimilarityCheck::Run(const TCheckInput &input, QList<TCheckFinding> &findings) const
{
    const double t = std::clamp(input.similarity, 0.5, 1.0);
    TShingleIndex others, system;
    for (int o = 0; o < input.others.size(); ++o)
        for (const QString &p : input.others.at(o).paragraphs)
            others.Add(p, o, t);
    for (const QString &p : input.systemParagraphs)
        system.Add(p, -1, t);
    others.Finish();
    system.Finish();

    for (const TCheckNode &node : input.nodes) {
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const QString &text = node.paragraphs.at(pi).text;
            const QString n = Normalised(text);
            if (n.size() < MinLength)
                continue;
            const std::vector<quint64> s = Shingles(n);
            const auto [best, score] = others.Best(s, t);
            if (best < 0)
                continue;
            // Text taken from the library's system boxes is there to be reused.
            if (system.Best(s, t).first >= 0)
                continue;
            const auto &item = others.Item(best);
            const TOtherProject &owner = input.others.at(item.owner);
            TCheckFinding f = FindingAt(*this, TCheckSeverity::Warning, node, pi, 0, int(text.size()),
                                        QStringLiteral(u"与%1“%2”的段落相似度 %3%")
                                            .arg(owner.box, owner.name)
                                            .arg(int(std::floor(score * 100))));
            f.other = item.original;
            findings.append(f);
        }
    }
}
