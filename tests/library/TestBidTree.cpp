/*
 * Tests of TBidTree's permission checks and mouse handling, run through TTestOwner, which records
 * each question the tree asks and answers it from its allow flag and refuse list. Each editing
 * operation must ask its owner once about the selected node before it fires any Bid event. When
 * the owner refuses, the tree's shape and LastChange must stay as they were. Drops from another
 * tree go through the owner's AcceptsDragFrom and CanDropNode, and mouse presses move or clear the
 * selection.
 */
#include "TestOwner.h"
#include "TreeTestUtil.h"

#include "library/TBidTree.h"

TEST(BidTree, AsksItsBoxBeforeEveryOperationAndBeforeAnyEvent)
{
    // Each case pairs the owner question it expects with a call that should raise it. The drag
    // case ignores the node argument and drops the tree onto its own node A, so the node being
    // dragged is the selection, C.
    struct Case { const char *question; std::function<void(TBidTree &, TBidNode *)> op; };
    const Case cases[] = {
        {"CanAddNode", [](TBidTree &t, TBidNode *n) { t.AddNode(n); }},
        {"CanAddChildNode", [](TBidTree &t, TBidNode *n) { t.AddChildNode(n); }},
        {"CanInsertNode", [](TBidTree &t, TBidNode *n) { t.InsertNode(n); }},
        {"CanDeleteNode", [](TBidTree &t, TBidNode *n) { t.RemoveNode(n); }},
        {"CanUpgradeNode", [](TBidTree &t, TBidNode *n) { t.UpgradeNode(n); }},
        {"CanDegradeNode", [](TBidTree &t, TBidNode *n) { t.DegradeNode(n); }},
        {"CanMoveNodeUp", [](TBidTree &t, TBidNode *n) { t.MoveNodeUp(n); }},
        {"CanMoveNodeDown", [](TBidTree &t, TBidNode *n) { t.MoveNodeDown(n); }},
        {"CanDragNode", [](TBidTree &t, TBidNode *) { t.Drop(&t, Find(t, u"A"_s), false); }},
    };
    for (const Case &c : cases) {
        // Every operation runs twice, refused and then allowed. Each run builds a fresh owner and
        // tree, so one run cannot leave state behind for the next.
        for (const bool allow : {false, true}) {
            TTestOwner owner;
            owner.allow = allow;
            TBidTree tree(&owner);
            TModelWatch watch(tree.Model());
            BuildTree(tree, u"A(B C D)"_s);
            TBidNode *c2 = Find(tree, u"C"_s);
            tree.SetSelected(c2);
            int events = 0;
            // All four Bid event hooks bump one shared counter, so the check below catches an
            // event of any kind, or a second event.
            tree.BidOnAdding = [&](TBidSingleTree *, TBidNode *, bool, bool &) { ++events; };
            tree.BidOnDeleting = [&](TBidSingleTree *, TBidNode *, bool &) { ++events; };
            tree.BidOnMoving = [&](TBidSingleTree *, TBidNode *, TBidKeytype, bool &) { ++events; };
            tree.BidOnDragDroping = [&](TBidSingleTree *, TBidNode *, bool &) { ++events; };
            c.op(tree, c2);
            // The list must hold exactly one entry, naming C. That proves the tree asks once, and
            // asks about the selected node rather than the drop target A.
            EXPECT_EQ(owner.asked, QStringList{QString::fromLatin1(c.question) + u":C"_s}) << c.question;
            EXPECT_EQ(events, allow ? 1 : 0) << c.question;
            // LastChange stays bcNoChange only when refused. When allowed, any change code passes.
            EXPECT_EQ(tree.LastChange() != int(bcNoChange), allow) << c.question;
            if (!allow) {
                EXPECT_EQ(Describe(tree), u"A(B C D)"_s) << c.question;
            }
        }
    }
}

TEST(BidTree, DropsFromAnotherTreeAskTheBox)
{
    TBidTree source;
    BuildTree(source, u"S(S1) R"_s);
    TTestOwner owner;
    owner.refuse << u"CanDropNode"_s;
    TBidTree tree(&owner);
    owner.ownTree = &tree;
    BuildTree(tree, u"T"_s);
    // With ownTree set, the owner accepts drags only from its own tree, so the other tree is
    // turned away.
    EXPECT_FALSE(tree.AcceptsDragFrom(&source));
    EXPECT_TRUE(tree.AcceptsDragFrom(&tree));

    source.SetSelected(Find(source, u"S"_s));
    // The owner refuses CanDropNode, so the drop leaves T without children. The owner is still
    // asked, about S.
    tree.Drop(&source, Find(tree, u"T"_s), false);
    EXPECT_EQ(Describe(tree), u"T"_s);
    // A multiple selection is refused the same way.
    source.MousePressed(Find(source, u"R"_s), THitKind::Label, Qt::ControlModifier);
    source.MouseClicked(Find(source, u"R"_s), THitKind::Label, Qt::ControlModifier);
    ASSERT_TRUE(source.MultiSelecting());
    tree.Drop(&source, Find(tree, u"T"_s), false);
    EXPECT_EQ(Describe(tree), u"T"_s);
    // Both refused drops asked once, each time about S. A multiple selection is therefore not
    // asked about node by node.
    EXPECT_EQ(owner.asked, (QStringList{u"CanDropNode:S"_s, u"CanDropNode:S"_s}));

    owner.refuse.clear();
    tree.Drop(&source, Find(tree, u"T"_s), false);
    // Once the refusal is lifted, both selected nodes S and R land under T in selection order. S's
    // child S1 is not shown because Describe shows only the dropped level here.
    EXPECT_EQ(Describe(tree), u"T(S R)"_s);
}

TEST(BidTree, PressesFocusTheRowAndEmptySpaceClearsIt)
{
    TBidTree tree;
    BuildTree(tree, u"A B"_s);
    tree.MousePressed(Find(tree, u"B"_s), THitKind::RightOfLabel, Qt::NoModifier);
    EXPECT_EQ(tree.Selected(), Find(tree, u"B"_s));
    // A press on empty space clears the selection rather than keeping the last row.
    tree.MousePressed(nullptr, THitKind::Nowhere, Qt::NoModifier);
    EXPECT_EQ(tree.Selected(), nullptr);

    int opened = 0;
    tree.OnItemDblClick = [&](TBidTree *sender) {
        EXPECT_EQ(sender, &tree);
        ++opened;
    };
    tree.ItemDoubleClicked(Find(tree, u"A"_s));
    EXPECT_EQ(opened, 1);
}
