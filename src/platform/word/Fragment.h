#pragma once

#include "DocModel.h"
#include "MergeOptions.h"
#include "OpcPackage.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TDocxDocument;
class TStory;
class TStyleSheet;

// A copied stretch of a story, kept independent of its document (which may
// be closed before the copy is pasted): the blocks with their own copies of
// every XML node, and what is needed to bring relationships, styles and
// numbering along into another document.
struct TFragment
{
    std::shared_ptr<TNodeStore> store = std::make_shared<TNodeStore>();
    std::shared_ptr<void> owner;  // keeps the nodes of a document read for insertion alive
    TBlockList blocks;
    bool lastHasMark = false;     // the last paragraph was copied with its mark
    bool throughStoryEnd = false; // the copy ends with the story's last mark
    bool wholeStory = false;      // the copy is a whole main story (a whole document)
    pugi::xml_node finalSectPr;   // main story copied through its end: the last section's properties
    quint64 sourceSerial = 0;
    QString sourcePart;
    TOpcPackage sourcePackage;    // parts share their bytes with the source (implicitly shared)
    QByteArray sourceStyles;
    QByteArray sourceNumbering;
    // A document read for insertion: its parsed styles and numbering (alive with `owner`).
    const TStyleSheet *sourceStyleSheet = nullptr;
    pugi::xml_node sourceNumberingRoot;
    std::vector<std::pair<std::string, std::string>> namespaces; // of the source part
    QByteArray ignorable;                                        // its mc:Ignorable prefixes
};

// Deep copy of blocks, every XML node copied through `copyNode` (wrapper
// elements with `shallow` set: only what a wrapper item needs of them). A
// node shared by several items (run properties) is copied once.
struct TBlockCloner
{
    std::function<pugi::xml_node(pugi::xml_node, bool shallow)> copyNode;
    std::map<const void *, pugi::xml_node> memo;

    pugi::xml_node node(pugi::xml_node n, bool shallow = false);
    TInline item(const TInline &i);
    std::unique_ptr<TParagraph> paragraph(const TParagraph &p, size_t from, size_t to);
    std::unique_ptr<TBlock> block(const TBlock &b);
    void list(const TBlockList &from, TBlockList &to, TBlock *wrapper, TCell *cell);
};

namespace Fragment {

std::shared_ptr<TFragment> copy(TStory &story, int a, int b);
// The whole main story of a document read only to be inserted elsewhere:
// its blocks move into the fragment, which keeps the document alive.
std::shared_ptr<TFragment> take(std::shared_ptr<TDocxDocument> document);
// Pastes at `pos`; returns the number of positions added. Content of
// another document is merged part by part with `options`.
int paste(TStory &story, int pos, const TFragment &fragment, const TMergeOptions &options = TMergeOptions());

// Where pasted blocks went.
struct TPlacement
{
    int width = 0;
    bool replacedLast = false;         // the last block took the place of the story's empty last paragraph
    TParagraph *lastPasted = nullptr;  // the last paragraph pasted with its mark (null: joined the paragraph at pos)
    pugi::xml_node governing;          // main story: the section properties that governed `pos` before
};
// Puts blocks into the story at `pos`: whole blocks before the paragraph at
// `pos` (split there), the last paragraph without its mark joined to it.
TPlacement insertBlocks(TStory &story, int pos, TBlockList blocks, bool lastHasMark, bool throughStoryEnd);

} // namespace Fragment
