/*
 * Checks the per-node rules of TBidNode. These cover how the level follows from the node type and
 * its ancestors, and which image and overlay indices follow from type, file kind, finished and
 * shared. They also cover how the finished flag spreads through a subtree, what Assign copies, how
 * file extensions map to file kinds, and that a very deep chain can be deleted. Nodes either stand
 * alone or are appended to a TBidSingleTree, where a null parent makes a top-level node.
 */
#include "TreeTestUtil.h"

#include "library/BidNodeKinds.h"

TEST(BidNode, LevelFollowsTheParentAndIsCappedAtEight)
{
    // By the labelled cases, a title is one level below its parent and a file takes its parent's
    // level, both capped at 8. Project, category and template nodes give -1, and a title below a
    // project starts at 0. For "title below a file at level 1": title 1, file 1, title 2.
    struct Case { const char *label; std::vector<int> chainTypes; int expectedLevel; };
    // Each case builds a chain of nodes, one below the other, with these types;
    // the expected level is the last one's.
    const Case cases[] = {
        {"top-level title", {ntTitle}, 1},
        {"top-level file", {ntFile}, 0},
        {"file below a title", {ntTitle, ntFile}, 1},
        {"title below a file at level 1", {ntTitle, ntFile, ntTitle}, 2},
        {"title below a title at level 8", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
        {"title twelve deep", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
        {"file below a title at level 8", {0, 0, 0, 0, 0, 0, 0, 0, 1}, 8},
        {"project node", {ntProject}, -1},
        {"template category", {ntTemplateCategory}, -1},
        {"template below a category", {ntTemplateCategory, ntTemplate}, -1},
        {"title below a project node", {ntProject, ntTitle}, 0},
    };
    for (const Case &c : cases) {
        TBidSingleTree tree;
        TBidNode *parent = nullptr;
        // Each node is appended under the previous one, so the last node's level reflects the
        // whole chain.
        for (int type : c.chainTypes) {
            parent = tree.AppendNode(parent, QStringLiteral(u"n"));
            parent->SetNodeType(type);
        }
        EXPECT_EQ(parent->NodeLevel(), c.expectedLevel) << c.label;
    }
}

TEST(BidNode, ImagesFollowTypeKindAndFinished)
{
    // image is expected from both ImageIndex and SelectedIndex. Finished titles and files move to
    // other indices, and the three picture kinds share index 5 while unfinished, but a finished
    // metafile gives 9.
    struct Case { int type; int kind; bool finished; int image; };
    const Case cases[] = {
        {ntTitle, fkWord, false, 0}, {ntTitle, fkWord, true, 1},
        {ntFile, fkWord, false, 2}, {ntFile, fkExcel, false, 3}, {ntFile, fkDrawing, false, 4},
        {ntFile, fkJpeg, false, 5}, {ntFile, fkBitmap, false, 5}, {ntFile, fkMetafile, false, 5},
        {ntFile, fkWord, true, 6}, {ntFile, fkExcel, true, 7}, {ntFile, fkDrawing, true, 8},
        {ntFile, fkMetafile, true, 9},
        {ntProject, fkWord, false, 11}, {ntTemplateCategory, fkWord, true, 12}, {ntTemplate, fkWord, false, 13},
    };
    for (const Case &c : cases) {
        TBidNode node;
        node.SetFinished(c.finished);
        node.SetNodeType(c.type);
        node.SetFileKind(c.kind);
        EXPECT_EQ(node.ImageIndex(), c.image) << c.type << '/' << c.kind << '/' << c.finished;
        EXPECT_EQ(node.SelectedIndex(), c.image);
    }
}

TEST(BidNode, FinishedGoesDownTheWholeSubtree)
{
    TBidSingleTree tree;
    TModelWatch watch(tree.Model());
    BuildTree(tree, QStringLiteral(u"T(A(A1 A2) B)"));
    TBidNode *t = Find(tree, QStringLiteral(u"T"));
    TBidNode *a = Find(tree, QStringLiteral(u"A"));
    a->SetFinished(true);
    Find(tree, QStringLiteral(u"A2"))->SetFinished(false); // A stays finished

    // The spy is created after setup, so only changes caused by T's SetFinished are seen; at least
    // one dataChanged must arrive.
    QSignalSpy changed(tree.Model(), &QAbstractItemModel::dataChanged);
    // Finishing T marks every node below it in tree order, including A2, which had been
    // unfinished.
    t->SetFinished(true);
    for (TBidNode *n = t; n; n = n->NextInTreeOrder())
        EXPECT_TRUE(n->Finished()) << n->Text().toStdString();
    EXPECT_FALSE(changed.isEmpty());

    // Unfinishing a child does not clear its ancestor: T stays finished and keeps the
    // finished-title image.
    Find(tree, QStringLiteral(u"B"))->SetFinished(false);
    EXPECT_TRUE(t->Finished());
    EXPECT_EQ(t->ImageIndex(), int(niTitleFinished));
}

TEST(BidNode, SharedShowsTheOverlay)
{
    TBidNode node;
    EXPECT_EQ(node.OverlayIndex(), NoOverlay);
    // Setting and clearing shared switches the overlay between the two values.
    node.SetShared(true);
    EXPECT_EQ(node.OverlayIndex(), SharedOverlay);
    node.SetShared(false);
    EXPECT_EQ(node.OverlayIndex(), NoOverlay);
}

TEST(BidNode, AssignCopiesAllButTheIdAndRecomputesTheLevel)
{
    TBidSingleTree tree;
    BuildTree(tree, QStringLiteral(u"A(B(C(Src))) Dst"));
    TBidNode *src = Find(tree, QStringLiteral(u"Src"));
    // All nodes are titles, so Src, made a file under three titles at levels 1, 2 and 3, takes
    // level 3.
    for (TBidNode *n = tree.Model()->First(); n; n = n->NextInTreeOrder())
        n->SetNodeType(ntTitle);
    src->SetNodeType(ntFile);
    src->SetFileKind(fkExcel);
    src->SetNodeID(17);
    src->SetPageBreak(true);
    src->SetFinished(true);
    src->SetShared(true);
    src->SetData(42);
    ASSERT_EQ(src->NodeLevel(), 3);

    TBidNode *dst = tree.AppendNode(nullptr, QString());
    // Assign copies text, type, kind, flags and data. The node ID stays 0, and the level is
    // recomputed from dst's own top-level place, giving 0 for a file.
    dst->Assign(*src);
    EXPECT_EQ(dst->Text(), QStringLiteral(u"Src"));
    EXPECT_EQ(dst->NodeID(), 0);
    EXPECT_EQ(dst->NodeLevel(), 0);
    EXPECT_EQ(dst->NodeType(), int(ntFile));
    EXPECT_EQ(dst->FileKind(), int(fkExcel));
    EXPECT_TRUE(dst->PageBreak());
    EXPECT_TRUE(dst->Finished());
    EXPECT_TRUE(dst->Shared());
    EXPECT_EQ(dst->OverlayIndex(), SharedOverlay);
    // The image is derived anew from the copied kind and finished flag.
    EXPECT_EQ(dst->ImageIndex(), niExcel + niFinishedOffset);
    EXPECT_EQ(dst->Data().toInt(), 42);
}

TEST(BidNode, FileKindsOfExtensions)
{
    struct Case { const char16_t *ext; int kind; };
    // Extensions match with or without a leading dot and in any letter case. Newer Office
    // extensions map to the same kinds as the older ones, png and gif count as fkJpeg, and empty,
    // tif and pdf are not attachable.
    const Case cases[] = {
        {u".doc", fkWord}, {u"TXT", fkWord}, {u".Xls", fkExcel}, {u"dwg", fkDrawing}, {u".JPG", fkJpeg},
        {u"bmp", fkBitmap}, {u".wmf", fkMetafile}, {u".DOCX", fkWord}, {u"xlsx", fkExcel}, {u".jpeg", fkJpeg},
        {u".png", fkJpeg}, {u"GIF", fkJpeg}, {u"", fkNotAttachable}, {u".tif", fkNotAttachable}, {u".pdf", fkNotAttachable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BidNodeKinds::FileKindOfExtension(QStringView(c.ext)), c.kind) << QString::fromUtf16(c.ext).toStdString();
    EXPECT_EQ(BidNodeKinds::FileKindExtension(fkExcel), QStringLiteral(u"xls"));
    EXPECT_EQ(BidNodeKinds::FileKindName(fkDrawing), QStringLiteral(u"Autocad"));
    EXPECT_EQ(BidNodeKinds::FileKindName(fkNotAttachable), QString());
}

TEST(BidNode, DeepSubtreesAreFreedWithoutRecursion)
{
    TBidSingleTree tree;
    TBidNode *parent = nullptr;
    // Builds a chain of 200000 nested nodes; deleting the top one must finish and leave the model
    // empty.
    for (int i = 0; i < 200000; ++i)
        parent = tree.AppendNode(parent, QString());
    EXPECT_EQ(parent->Depth(), 199999);
    tree.DeleteNode(tree.Model()->First());
    EXPECT_TRUE(tree.Model()->IsEmpty());
}
