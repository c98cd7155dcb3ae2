/*
 * Tests of TBidTreeStream, which writes a whole tree, a subtree, or a node with its chain of
 * ancestors as GB18030 markup. The output uses CRLF line breaks and two spaces of indent per
 * level, and the stream loads such markup back into a TBidSingleTree. Written output is compared
 * byte for byte with a small example box. The loading tests cover malformed nodes, attribute
 * parsing, level recomputation, parse errors and header ids. Restore reads ancestor-chain markup
 * and asks a TBidBoxLocator for the tree named by the header's library kind and box id. It then
 * puts the nodes back into that tree.
 */
#include "TestOwner.h"
#include "TreeTestUtil.h"

#include "library/TBidBoxLocator.h"
#include "library/TBidTree.h"
#include "library/TBidTreeStream.h"

#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"
#include "support/ScriptedPrompt.h"

#include <QBuffer>
#include <QRegularExpression>

namespace {

// Node names are written as GB18030 bytes, so expected names must be encoded the same way before
// they are joined to the Latin-1 tags.
QByteArray Gb(const QString &text)
{
    return TextCodec::toGb18030(text);
}

// Runs a writer against an in-memory buffer and returns all the bytes it wrote. The buffer exists
// only for this call.
QByteArray Written(const std::function<void(QIODevice *)> &write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(&buffer);
    return buffer.data();
}

// The worked example: a user-library box 2 with a title and one Word file node.
struct ExampleBox
{
    // Library kind 1 and box 2 become the BidLibID and BidBoxID in every header the example
    // writes.
    TTestOwner owner{1, 2};
    TBidTree tree{&owner};
    TBidTreeStream stream{&tree};
    TBidNode *title;
    TBidNode *file;
    // Builds a title with one file child. The file gets NodeID 17 and a page break, so its
    // attribute line differs from the title's defaults in two places.
    ExampleBox()
    {
        title = tree.AppendNode(nullptr, QStringLiteral(u"第一章"));
        title->SetNodeType(ntTitle);
        file = tree.AppendNode(title, QStringLiteral(u"施工方案"));
        file->SetNodeType(ntFile);
        file->SetNodeID(17);
        file->SetPageBreak(true);
    }
};

// The file's NodeLevel is 1 even though it sits under the title, because a file node takes its
// parent title's level. The level test below shows the same rule.
const QByteArray TitleAttributes = " NodeID=\"0\" NodeLevel=\"1\" NodeType=\"0\" FileKind=\"0\" Finished=\"false\" "
                                   "PageBreak=\"false\" Shared=\"false\">";
const QByteArray FileAttributes = " NodeID=\"17\" NodeLevel=\"1\" NodeType=\"1\" FileKind=\"0\" Finished=\"false\" "
                                  "PageBreak=\"true\" Shared=\"false\">";

// Loads without clearing first, below parent when one is given. It returns the model's first node,
// not the first node loaded, so callers use it only on trees that start empty.
TBidNode *LoadInto(TBidSingleTree &tree, const QByteArray &markup, TBidNode *parent = nullptr)
{
    TBidTreeStream stream(&tree);
    stream.LoadBytes(markup, parent, false);
    return tree.Model()->First();
}

} // namespace

TEST(BidTreeStream, WholeTreeIsTheWorkedExampleByteForByte)
{
    ExampleBox box;
    const QByteArray expected = "\r\n<Tree BidLibID=\"1\" BidBoxID=\"2\">"
                                "\r\n  <Node name=\"" + Gb(QStringLiteral(u"第一章")) + '"' + TitleAttributes +
                                "\r\n    <Node name=\"" + Gb(QStringLiteral(u"施工方案")) + '"' + FileAttributes +
                                "\r\n    </Node>"
                                "\r\n  </Node>"
                                "\r\n</Tree>";
    // The output starts with CRLF before the root tag. Each element opens on its own line, and
    // each closing tag sits at the same indent as its opening tag.
    EXPECT_EQ(Written([&](QIODevice *d) { box.stream.WriteTree(d); }), expected);
}

TEST(BidTreeStream, SharedSubtreeCarriesItsParent)
{
    ExampleBox box;
    const QByteArray expected = "\r\n<SubTree BidLibID=\"1\" BidBoxID=\"2\">"
                                "\r\n  <ParentNode name=\"" + Gb(QStringLiteral(u"第一章")) + '"' + TitleAttributes +
                                "\r\n    <Node name=\"" + Gb(QStringLiteral(u"施工方案")) + '"' + FileAttributes +
                                "\r\n    </Node>"
                                "\r\n  </ParentNode>"
                                "\r\n</SubTree>";
    // For a nested node, WriteSubtree wraps its parent as ParentNode, with the parent's own
    // attributes, so the node can be put back under it.
    EXPECT_EQ(Written([&](QIODevice *d) { box.stream.WriteSubtree(d, box.file); }), expected);
    // A top-level node stands directly in SubTree.
    const QByteArray top = Written([&](QIODevice *d) { box.stream.WriteSubtree(d, box.title); });
    EXPECT_TRUE(top.startsWith("\r\n<SubTree BidLibID=\"1\" BidBoxID=\"2\">\r\n  <Node name="));
    EXPECT_FALSE(top.contains("ParentNode"));
}

TEST(BidTreeStream, AncestorChainOutermostFirst)
{
    TTestOwner owner(0, 7);
    TBidTree tree(&owner);
    BuildTree(tree, QStringLiteral(u"A(B(C(D E)))"));
    TBidTreeStream stream(&tree);
    const TBidNode *c = Find(tree, QStringLiteral(u"C"));
    // WriteWithAncestors wraps C in one ParentNode per ancestor, outermost first, and by default
    // writes C's children too. Passing false writes C alone.
    const QByteArray whole = Written([&](QIODevice *d) { stream.WriteWithAncestors(d, c); });
    const QByteArray alone = Written([&](QIODevice *d) { stream.WriteWithAncestors(d, c, false); });
    // Stripping every attribute leaves only the element nesting. For A(B(C(D E))), that is A and B
    // as ParentNode, C as Node, and D and E as its two children.
    const QString shapeWhole = QString::fromLatin1(whole).remove(QRegularExpression(QStringLiteral(u" [A-Za-z]+=\"[^\"]*\"")));
    EXPECT_EQ(shapeWhole, QStringLiteral(u"\r\n<SubTree>\r\n  <ParentNode>\r\n    <ParentNode>\r\n      <Node>"
                                          "\r\n        <Node>\r\n        </Node>\r\n        <Node>\r\n        </Node>"
                                          "\r\n      </Node>\r\n    </ParentNode>\r\n  </ParentNode>\r\n</SubTree>"));
    EXPECT_TRUE(whole.startsWith("\r\n<SubTree BidLibID=\"0\" BidBoxID=\"7\">\r\n  <ParentNode name=\"A\""));
    EXPECT_FALSE(alone.contains("name=\"D\""));
    EXPECT_TRUE(alone.contains("name=\"C\""));
}

TEST(BidTreeStream, LoadingEdgeCases)
{
    struct Case { const char *label; QByteArray markup; QString shape; };
    // Subtree and ancestor-chain markup load only the innermost Node; the ParentNode wrappers are
    // skipped. A node with a non-numeric NodeID, or with NodeType 300, loads under the fixed
    // malformed-node caption, but its children still load beneath it.
    const Case cases[] = {
        {"tree without nodes", "<Tree BidLibID=\"1\" BidBoxID=\"2\"></Tree>", QString()},
        {"whole tree", "<Tree><Node name=\"A\"><Node name=\"B\"/></Node><Node name=\"C\"/></Tree>",
         QStringLiteral(u"A(B) C")},
        {"subtree loads only the inner node",
         "<SubTree BidLibID=\"1\" BidBoxID=\"2\"><ParentNode name=\"P\" NodeID=\"0\">"
         "<Node name=\"X\"><Node name=\"Y\"/></Node></ParentNode></SubTree>",
         QStringLiteral(u"X(Y)")},
        {"ancestor chain loads only the inner node",
         "<SubTree><ParentNode name=\"P\"><ParentNode name=\"Q\"><Node name=\"X\"/></ParentNode></ParentNode></SubTree>",
         QStringLiteral(u"X")},
        {"malformed node keeps its children",
         "<Tree><Node name=\"A\" NodeID=\"x\"><Node name=\"B\"/></Node></Tree>",
         QStringLiteral(u"错误格式节点(B)")},
        {"out-of-range type is malformed", "<Tree><Node name=\"A\" NodeType=\"300\"/></Tree>",
         QStringLiteral(u"错误格式节点")},
    };
    for (const Case &c : cases) {
        TBidSingleTree tree;
        TModelWatch watch(tree.Model());
        LoadInto(tree, c.markup);
        EXPECT_EQ(Describe(tree), c.shape) << c.label;
    }
}

TEST(BidTreeStream, FieldsAsLoaded)
{
    struct Case { const char *label; QByteArray attributes; int id; bool finished; bool pageBreak; bool shared; };
    // Finished, PageBreak and Shared accept "true" in any case, and "yes", but not "1". NodeID is
    // trimmed before it is parsed, and reads 0 when absent. Shared also selects SharedOverlay,
    // checked below.
    const Case cases[] = {
        {"no NodeID", "", 0, false, false, false},
        {"Finished yes", "NodeID=\"5\" Finished=\"yes\"", 5, true, false, false},
        {"Finished TRUE", "Finished=\"TRUE\" PageBreak=\"true\"", 0, true, true, false},
        {"Finished 1", "Finished=\"1\" Shared=\"1\"", 0, false, false, false},
        {"Shared true", "Shared=\"true\"", 0, false, false, true},
        {"spaced id", "NodeID=\" 12 \"", 12, false, false, false},
    };
    for (const Case &c : cases) {
        TBidSingleTree tree;
        TBidNode *n = LoadInto(tree, "<Tree><Node name=\"n\" " + c.attributes + "/></Tree>");
        ASSERT_TRUE(n) << c.label;
        EXPECT_EQ(n->Text(), QStringLiteral(u"n")) << c.label;
        EXPECT_EQ(n->NodeID(), c.id) << c.label;
        EXPECT_EQ(n->Finished(), c.finished) << c.label;
        EXPECT_EQ(n->PageBreak(), c.pageBreak) << c.label;
        EXPECT_EQ(n->Shared(), c.shared) << c.label;
        EXPECT_EQ(n->OverlayIndex(), c.shared ? SharedOverlay : NoOverlay) << c.label;
    }
}

TEST(BidTreeStream, LevelsAreRecomputedForTheNodesPlace)
{
    // A file node stored at level 7 that now sits below a title at level 3.
    TBidSingleTree tree;
    // Stored levels are ignored. A title gets one more than its parent title's level, and a file
    // takes its parent's level. Here a=1, b=2, c=3 despite its stored 1, and f=3 despite its
    // stored 7.
    LoadInto(tree, "<Tree><Node name=\"a\" NodeType=\"0\"><Node name=\"b\" NodeType=\"0\">"
                   "<Node name=\"c\" NodeType=\"0\" NodeLevel=\"1\"><Node name=\"f\" NodeType=\"1\" NodeLevel=\"7\"/>"
                   "</Node></Node></Node></Tree>");
    EXPECT_EQ(Find(tree, QStringLiteral(u"c"))->NodeLevel(), 3);
    EXPECT_EQ(Find(tree, QStringLiteral(u"f"))->NodeLevel(), 3);

    // Loaded below an existing node: levels continue from it.
    TBidNode *f = Find(tree, QStringLiteral(u"c"));
    // When loading below an existing node, numbering continues from that node: t goes under c at
    // level 3+1 = 4.
    TBidTreeStream(&tree).LoadBytes("<Tree><Node name=\"t\" NodeType=\"0\" NodeLevel=\"1\"/></Tree>", f, false);
    EXPECT_EQ(Find(tree, QStringLiteral(u"t"))->NodeLevel(), 4);
    EXPECT_EQ(Find(tree, QStringLiteral(u"t"))->Parent(), f);

    // Titles nested ten deep stop at 8.
    QByteArray deep = "<Tree>";
    // Ten nested titles d0..d9 would reach level 10, but levels stop at 8. So d7 reaches 8 and d9
    // stays at 8.
    for (int i = 0; i < 10; ++i)
        deep += "<Node name=\"d" + QByteArray::number(i) + "\" NodeType=\"0\">";
    for (int i = 0; i < 10; ++i)
        deep += "</Node>";
    deep += "</Tree>";
    TBidSingleTree deepTree;
    LoadInto(deepTree, deep);
    EXPECT_EQ(Find(deepTree, QStringLiteral(u"d7"))->NodeLevel(), 8);
    EXPECT_EQ(Find(deepTree, QStringLiteral(u"d9"))->NodeLevel(), 8);
}

TEST(BidTreeStream, WrittenTreeLoadsBackTheSame)
{
    ExampleBox box;
    box.file->SetShared(true);
    box.title->SetFinished(true);
    // This name holds markup characters, so the round trip checks that they are escaped on write
    // and restored on load.
    TBidNode *pic = box.tree.AppendNode(box.title, QStringLiteral(u"现场照片 <&\"'>"));
    pic->SetNodeType(ntFile);
    pic->SetFileKind(fkJpeg);
    pic->SetNodeID(99);
    const QByteArray markup = Written([&](QIODevice *d) { box.stream.WriteTree(d); });

    TBidSingleTree copy;
    TModelWatch watch(copy.Model());
    // Loading with clear set to true into an empty copy must give the same shape and the same
    // fields node by node.
    TBidTreeStream(&copy).LoadBytes(markup, nullptr, true);
    EXPECT_EQ(Describe(copy), Describe(box.tree));
    // Walks both trees in step. The loop runs while either tree still has a node, so an extra node
    // on either side fails the ASSERT instead of ending the loop early.
    for (TBidNode *a = box.tree.Model()->First(), *b = copy.Model()->First(); a || b;
         a = a->NextInTreeOrder(), b = b->NextInTreeOrder()) {
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->NodeID(), b->NodeID());
        EXPECT_EQ(a->NodeLevel(), b->NodeLevel());
        EXPECT_EQ(a->NodeType(), b->NodeType());
        EXPECT_EQ(a->FileKind(), b->FileKind());
        EXPECT_EQ(a->Finished(), b->Finished());
        EXPECT_EQ(a->PageBreak(), b->PageBreak());
        EXPECT_EQ(a->Shared(), b->Shared());
        EXPECT_EQ(a->ImageIndex(), b->ImageIndex());
    }
}

TEST(BidTreeStream, UnparsableTextRaisesTheReadersMessage)
{
    TBidSingleTree tree;
    TModelWatch watch(tree.Model());
    BuildTree(tree, QStringLiteral(u"A B"));
    TBidTreeStream stream(&tree);
    try {
        // An unclosed Node makes parsing fail. The stream throws TBidError carrying the XML
        // reader's message.
        stream.LoadBytes("<Tree><Node name=\"x\"></Tree>", nullptr, false);
        FAIL() << "no error";
    } catch (const TBidError &e) {
        EXPECT_EQ(e.message(), QStringLiteral(u"End tag name \"Tree\" does not match start tag name \"Node\""));
    }
    // Without clearing, a failed parse leaves the tree as it was and leaves the stream with no
    // document.
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A B"));
    EXPECT_EQ(stream.Document(), nullptr);
    // Asked to clear first, the tree is cleared even though the text is bad.
    EXPECT_THROW(stream.LoadBytes("", nullptr, true), TBidError);
    EXPECT_TRUE(tree.Model()->IsEmpty());
}

TEST(BidTreeStream, HeaderIds)
{
    struct Case { QByteArray markup; int lib; int box; };
    // Ids come from a Tree or SubTree element. An empty or non-numeric id, or any other root,
    // reads -100. A nested SubTree replaces both ids, so the lib id reads -100 there even though
    // the outer Tree had 1.
    const Case cases[] = {
        {"<Tree BidLibID=\"1\" BidBoxID=\"2\"/>", 1, 2},
        {"<SubTree BidLibID=\"0\" BidBoxID=\"15\"/>", 0, 15},
        {"<Tree BidLibID=\"1\" BidBoxID=\"\"/>", 1, -100},
        {"<Tree BidLibID=\"x\"/>", -100, -100},
        {"<Other BidLibID=\"1\" BidBoxID=\"2\"/>", -100, -100},
        {"<Tree BidLibID=\"1\" BidBoxID=\"2\"><SubTree BidBoxID=\"3\"/></Tree>", -100, 3},
    };
    for (const Case &c : cases) {
        TBidSingleTree tree;
        TBidTreeStream stream(&tree);
        QBuffer buffer;
        buffer.setData(c.markup);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(stream.Parse(&buffer)) << c.markup.constData();
        EXPECT_EQ(stream.HeaderLibID(), c.lib) << c.markup.constData();
        EXPECT_EQ(stream.HeaderBoxID(), c.box) << c.markup.constData();
    }
}

namespace {

// Finds the tree for a header's library kind and box id by map lookup. An unknown pair yields
// nullptr through QMap::value.
struct TTestLibraries : TBidBoxLocator
{
    QMap<QPair<int, int>, TBidSingleTree *> boxes;
    TBidSingleTree *FindBoxTree(int libKind, int boxId) override { return boxes.value({libKind, boxId}); }
};

// Records a node with its ancestors, as a node is recorded before it is deleted, so Restore can
// later find where it belonged.
QByteArray Deleted(TBidSingleTree &tree, const QString &caption, bool withSubtree = true)
{
    TBidTreeStream stream(&tree);
    return Written([&](QIODevice *d) { stream.WriteWithAncestors(d, Find(tree, caption), withSubtree); });
}

} // namespace

TEST(BidTreeStream, RestorePutsNodesBackBelowTheirFormerParent)
{
    TTestOwner owner(1, 2);
    TBidTree tree(&owner);
    TModelWatch watch(tree.Model());
    BuildTree(tree, QStringLiteral(u"Ch1(Sec1(F1 F2) Sec2) Ch2"));
    for (TBidNode *n = tree.Model()->First(); n; n = n->NextInTreeOrder())
        n->SetNodeType(ntTitle);
    // The markup is taken before Sec1 is deleted. Afterwards Ch1 is renamed and the tree is
    // locked, so Restore cannot rely on names and must work on a locked tree.
    const QByteArray markup = Deleted(tree, QStringLiteral(u"Sec1"));
    tree.DeleteNode(Find(tree, QStringLiteral(u"Sec1")));
    Find(tree, QStringLiteral(u"Ch1"))->SetText(QStringLiteral(u"改名"));
    tree.SetBidLocked(true);

    TTestLibraries libraries;
    libraries.boxes.insert({1, 2}, &tree);
    TBidSingleTree recycle;
    QBuffer buffer;
    buffer.setData(markup);
    buffer.open(QIODevice::ReadOnly);
    // The stream is built over the recycle tree, but Restore writes into the tree the locator
    // returns for lib 1, box 2. Sec1 is appended after Sec2.
    EXPECT_TRUE(TBidTreeStream(&recycle).Restore(&buffer, libraries));
    // Titles all have NodeID 0: the first title at each level is the parent.
    EXPECT_EQ(Describe(tree), QStringLiteral(u"改名(Sec2 Sec1(F1 F2)) Ch2"));
    EXPECT_TRUE(recycle.Model()->IsEmpty());
    // After a restore, the target records bcInserted, and its lock is left as it was.
    EXPECT_EQ(tree.LastChange(), int(bcInserted));
    EXPECT_TRUE(tree.BidLocked());
}

TEST(BidTreeStream, RestoreRebuildsMissingAncestors)
{
    TTestOwner owner(0, 5);
    TBidTree tree(&owner);
    BuildTree(tree, QStringLiteral(u"A(B(C))"));
    Find(tree, QStringLiteral(u"A"))->SetNodeID(3);
    Find(tree, QStringLiteral(u"B"))->SetNodeID(4);
    // A and B carry ids 3 and 4 in the markup. Once the tree is cleared, neither can be matched.
    const QByteArray markup = Deleted(tree, QStringLiteral(u"C"));
    tree.ClearNodes();
    BuildTree(tree, QStringLiteral(u"Other"));

    TTestLibraries libraries;
    libraries.boxes.insert({0, 5}, &tree);
    QBuffer buffer;
    buffer.setData(markup);
    buffer.open(QIODevice::ReadOnly);
    TBidTreeStream stream(&tree);
    EXPECT_TRUE(stream.Restore(&buffer, libraries));
    // The missing ancestors are rebuilt at the top level after Other, keeping their stored ids,
    // with C below them.
    EXPECT_EQ(Describe(tree), QStringLiteral(u"Other A(B(C))"));
    EXPECT_EQ(Find(tree, QStringLiteral(u"B"))->NodeID(), 4);
}

TEST(BidTreeStream, RestoreWithoutTheBoxTellsTheUser)
{
    struct Case { QByteArray header; };
    const Case cases[] = {
        {"<SubTree BidLibID=\"1\" BidBoxID=\"\">"},  // reads as -100
        {"<SubTree BidLibID=\"1\" BidBoxID=\"9\">"}, // no such box
        {"<SubTree BidLibID=\"2\" BidBoxID=\"2\">"}, // no such library
    };
    for (const Case &c : cases) {
        TBidSingleTree tree;
        TTestLibraries libraries;
        // A tree is registered under -100 as well, yet the empty-id case still fails. A header id
        // of -100 therefore means no box; it is not looked up.
        libraries.boxes.insert({1, 2}, &tree);
        libraries.boxes.insert({1, -100}, &tree);
        TScriptedPrompt prompt;
        QBuffer buffer;
        buffer.setData(c.header + "<Node name=\"X\"/></SubTree>");
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(TBidTreeStream(&tree).Restore(&buffer, libraries)) << c.header.constData();
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral(u"无法恢复。还原的目标树不在。")});
        // A refused restore adds nothing to the tree.
        EXPECT_TRUE(tree.Model()->IsEmpty());
    }
    // Text that does not parse: false, nothing shown.
    TBidSingleTree tree;
    TTestLibraries libraries;
    TScriptedPrompt prompt;
    QBuffer buffer;
    // An unfinished root tag cannot be parsed. Restore returns false before any box is looked up,
    // so no message is shown.
    buffer.setData("<SubTree");
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(TBidTreeStream(&tree).Restore(&buffer, libraries));
    EXPECT_TRUE(prompt.texts().isEmpty());
}
