#include "BidChecks.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

// Paragraphs are compared as sets of overlapping five-character pieces of
// their text without blanks and punctuation (Jaccard similarity). To find the
// near-copies among many paragraphs without comparing every pair, each set is
// indexed by its few smallest hashes only: two sets that agree at least as
// far as the threshold always share one of those (prefix filtering), so the
// candidates are few and each is then compared exactly. A piece found in a
// great many paragraphs (a phrase every bid uses) says nothing about a copy:
// its list is passed over, and a copy is still found by its other pieces.

namespace {

constexpr int ShingleLength = 5;
constexpr size_t CommonPiece = 4000;

quint32 Mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return quint32(x ^ (x >> 31));
}

// The sorted, distinct shingle hashes of a normalised text, appended to `out`; how many.
size_t Shingles(const QString &text, std::vector<quint32> &out)
{
    if (text.size() < ShingleLength)
        return 0;
    const size_t from = out.size();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i + ShingleLength <= text.size(); ++i) {
        quint64 h = 0;
        for (int k = 0; k < ShingleLength; ++k)
            h = h * 0x100000001B3ULL + s[i + k];
        out.push_back(Mix(h));
    }
    std::sort(out.begin() + qsizetype(from), out.end());
    out.erase(std::unique(out.begin() + qsizetype(from), out.end()), out.end());
    return out.size() - from;
}

size_t PrefixLength(size_t size, double threshold)
{
    return size - size_t(std::ceil(threshold * double(size) - 1e-9)) + 1;
}

double Jaccard(const quint32 *a, size_t na, const quint32 *b, size_t nb)
{
    size_t i = 0, j = 0, common = 0;
    while (i < na && j < nb) {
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
    const size_t all = na + nb - common;
    return all ? double(common) / double(all) : 0.0;
}

// The paragraphs of a corpus with their shingle sets, indexed by their prefixes.
class TShingleIndex
{
public:
    struct TItem
    {
        const QString *original;
        int owner;
        size_t from, size; // the item's shingles in m_shingles
    };

    void Add(const QString &paragraph, int owner, double threshold)
    {
        const QString n = Normalised(paragraph);
        if (n.size() < TSimilarityCheck::MinLength)
            return;
        // The same text again (a chapter every project took from the library) is indexed once.
        quint64 h = 0xCBF29CE484222325ULL;
        for (QChar c : n)
            h = (h ^ c.unicode()) * 0x100000001B3ULL;
        if (m_seen.contains(h))
            return;
        m_seen.insert(h);
        const size_t from = m_shingles.size();
        const size_t size = Shingles(n, m_shingles);
        const int id = int(m_items.size());
        m_items.push_back({&paragraph, owner, from, size});
        const size_t p = PrefixLength(size, threshold);
        for (size_t i = 0; i < p && i < size; ++i)
            m_postings.push_back({m_shingles[from + i], id});
    }
    void Finish()
    {
        std::sort(m_postings.begin(), m_postings.end());
        m_seen.clear();
    }

    // The most similar item at or above the threshold: its index and similarity.
    std::pair<int, double> Best(const std::vector<quint32> &query, double threshold, std::vector<int> &candidates) const
    {
        const size_t p = PrefixLength(query.size(), threshold);
        candidates.clear();
        for (size_t i = 0; i < p && i < query.size(); ++i) {
            const auto first = std::lower_bound(m_postings.begin(), m_postings.end(), std::pair<quint32, int>{query[i], -1});
            auto last = first;
            while (last != m_postings.end() && last->first == query[i])
                ++last;
            if (size_t(last - first) > CommonPiece)
                continue;
            for (auto it = first; it != last; ++it)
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
            const double score = Jaccard(query.data(), query.size(), m_shingles.data() + item.from, item.size);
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
    std::vector<quint32> m_shingles;
    std::vector<std::pair<quint32, int>> m_postings;
    QSet<quint64> m_seen;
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

    std::vector<quint32> s;
    std::vector<int> candidates;
    for (const TCheckNode &node : input.nodes) {
        for (int pi = 0; pi < node.paragraphs.size(); ++pi) {
            const QString &text = node.paragraphs.at(pi).text;
            const QString n = Normalised(text);
            if (n.size() < MinLength)
                continue;
            s.clear();
            Shingles(n, s);
            const auto [best, score] = others.Best(s, t, candidates);
            if (best < 0)
                continue;
            // Text taken from the library's system boxes is there to be reused.
            if (system.Best(s, t, candidates).first >= 0)
                continue;
            const auto &item = others.Item(best);
            const TOtherProject &owner = input.others.at(item.owner);
            TCheckFinding f = FindingAt(*this, TCheckSeverity::Warning, node, pi, 0, int(text.size()),
                                        QStringLiteral(u"与%1“%2”的段落相似度 %3%")
                                            .arg(owner.box, owner.name)
                                            .arg(int(std::floor(score * 100))));
            f.other = *item.original;
            findings.append(f);
        }
    }
}
