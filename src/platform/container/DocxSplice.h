#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <vector>

class TBlock;
class TDocxDocument;

// Writes a document whose user changed some paragraphs so that everything
// else in its document part stays byte for byte as it was read: the part is
// put together from the original bytes of the untouched top-level blocks and
// the engine's writing of the changed and new ones. Header and footer parts,
// which the editor does not change, keep their bytes too. When the part
// cannot be mapped to the model safely (unusual prefixes, elements the
// reader folds away, namespaces the new blocks need and the part lacks) the
// engine's own writing is used instead.
class TDocxSplice
{
public:
    // Remembers the document part as read from `package` (the engine's package when null).
    bool capture(TDocxDocument &document, const QByteArray *package = nullptr);
    bool valid() const { return m_valid; }
    // The package; empty when splicing is not possible (the caller writes with the engine).
    QByteArray save(TDocxDocument &document, const QSet<const void *> &changed, bool asTemplate);

    struct Range
    {
        int start = 0;
        int end = 0;
    };
    // The byte ranges of w:body's children, their names, where the body's content
    // starts and where its tail (final w:sectPr and end tags) starts. False when not found.
    static bool scanBody(const QByteArray &xml, std::vector<Range> &children, std::vector<QByteArray> &names,
                         int &bodyStart, int &tail, QMap<QByteArray, QByteArray> *rootNamespaces = nullptr);

private:
    static bool pristine(const TBlock *block, const QSet<const void *> &changed);

    bool m_valid = false;
    QByteArray m_part;
    std::vector<Range> m_ranges;
    std::vector<const TBlock *> m_blocks;
    int m_bodyStart = 0;
    int m_tail = 0;
    QMap<QByteArray, QByteArray> m_namespaces; // prefix → URI declared on the original root
    QHash<QString, QByteArray> m_headerFooter;
};
