#pragma once

#include "platform/word/DocModel.h"

#include <QHash>
#include <QTextBlockUserData>
#include <QTextFormat>

#include <vector>

// How the word-processor editor shows an engine document in a QTextDocument.
//
// Every engine paragraph is one text block whose block format carries the
// paragraph (ParaRef); a table is a QTextTable carrying its engine table; a
// block content control is a frame carrying its wrapper. Characters carry the
// engine item they were made from (ItemRef), so that a changed paragraph is
// made again from its own items: text keeps its run properties, and what the
// editor cannot show (bookmarks, field codes, wrappers, equations …) travels
// as one object character and is written back as it was. Paragraphs the user
// did not change are left alone in the engine's model.
namespace WordView {

enum Property {
    // Model objects are named by numbers (TWordViewItems::ref): formats are found by their
    // hash, and only numbers and texts hash well.
    ParaRef = QTextFormat::UserProperty + 1,   // block: the TParagraph
    OpaqueRef,                                 // block: a TOpaqueBlock (or a table nested too deep) shown as a placeholder
    ItemRef,                                   // character: index into TWordViewItems
    TableRef,                                  // table: the TTable
    FrameRef,                                  // frame: the TWrapperBlock
    StyleId,                                   // block: the paragraph style id (QString)
    SectionBreak,                              // block: the paragraph ends a section
    PageBreakBefore,                           // block: the paragraph starts a new page
    ListLabelX,                                // block: where a list label starts, from the block's left margin (px)
    NumId,                                     // block: numbering of the paragraph (int), 0 for none
    NumLevel,                                  // block: its level (int)
    LabelText,                                 // character: what a label object shows (QString)
    PictureName,                               // character: the picture's resource name
    ContinuesParagraph,                        // block: the rest of the paragraph after a page break in it
    FirstLineChars,                            // block: a first-line indent chosen in characters (hundredths)
    WordLineType,                              // block: the paragraph's own line spacing while the view shows a line box (QTextBlockFormat::LineHeightTypes)
    WordLineHeight,                            // block: its value, as QTextBlockFormat holds it
};

// Object characters (QTextFormat::objectType()).
enum ObjectType {
    HiddenObject = QTextFormat::UserObject + 1, // items kept but not shown (zero width)
    LabelObject,                                // an object shown as a small grey label
};

// Pixels (at 96 per inch) of lengths in the document's units.
inline double twipsToPx(double twips) { return twips / 15.0; }
inline double emuToPx(double emu) { return emu / 9525.0; }
inline double pointsToPx(double pt) { return pt * 96.0 / 72.0; }

} // namespace WordView

// The engine items behind the view's characters: each entry is the items one
// character (or run of text) was made from, and the paragraph that owns them.
class TWordViewItems
{
public:
    struct Entry
    {
        TParagraph *owner = nullptr;
        std::vector<TInline> items;
    };
    int add(TParagraph *owner, std::vector<TInline> items)
    {
        m_entries.push_back({owner, std::move(items)});
        return int(m_entries.size()) - 1;
    }
    const Entry *entry(int id) const
    {
        return id >= 0 && id < int(m_entries.size()) ? &m_entries[size_t(id)] : nullptr;
    }
    void clear()
    {
        m_entries.clear();
        m_refs.clear();
        m_pointers.clear();
    }
    size_t size() const { return m_entries.size(); }

    // The number standing for a model object in the view's formats (1, 2, …), and back.
    int ref(const void *object)
    {
        const auto it = m_refs.constFind(object);
        if (it != m_refs.cend())
            return it.value();
        m_pointers.push_back(object);
        const int id = int(m_pointers.size());
        m_refs.insert(object, id);
        return id;
    }
    template <typename T> T *object(const QTextFormat &format, int property) const
    {
        const int id = format.intProperty(property);
        return id >= 1 && id <= int(m_pointers.size()) ? static_cast<T *>(const_cast<void *>(m_pointers[size_t(id - 1)])) : nullptr;
    }

private:
    std::vector<Entry> m_entries;
    QHash<const void *, int> m_refs;
    std::vector<const void *> m_pointers;
};

// Marks a block as shown from the model and not changed since (a block
// without it was made or changed by the user).
class TWordBlockData : public QTextBlockUserData
{
public:
    bool clean = true;
    TParagraph *para = nullptr; // the paragraph the block was last written to
    QString label;              // the list number or bullet shown before the block
};
