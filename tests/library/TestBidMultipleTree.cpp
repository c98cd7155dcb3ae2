/*
 * Drives a TBidMultipleTree through mouse presses and clicks, Shift and plain arrow focus changes,
 * deletion, drops and single-node edits, then checks the tree shape, the selected-node list, the
 * focused node and the callbacks it fires. Trees are built from a caption shape string by
 * BuildTree and compared through Describe, where parentheses hold a node's children. Select turns
 * a space-separated caption list into one plain click followed by Ctrl+clicks. Each test builds
 * its own tree. Where a model watch is used, TModelWatch is attached to the model before the tree
 * is built.
 */
#include "TreeTestUtil.h"

#include "library/TBidMultipleTree.h"

namespace {

// Each click is sent as a press followed by a click, the pair every test here uses. Every name
// must be a caption in the tree, since Find's result is used unchecked. For example, "P C1" gives
// a plain click on P and a Ctrl+click on C1.
void Select(TBidMultipleTree &tree, const QString &captions)
{
    // Ctrl+clicks on each caption in turn, after a plain click on the first.
    const QStringList names = captions.split(u' ');
    TBidNode *first = Find(tree, names.first());
    tree.MousePressed(first, THitKind::Label, Qt::NoModifier);
    tree.MouseClicked(first, THitKind::Label, Qt::NoModifier);
    for (const QString &name : names.mid(1)) {
        TBidNode *n = Find(tree, name);
        tree.MousePressed(n, THitKind::Label, Qt::ControlModifier);
        tree.MouseClicked(n, THitKind::Label, Qt::ControlModifier);
    }
}

} // namespace

TEST(BidMultipleTree, DeletingASelectionLiftsTheUnselectedChildren)
{
    // shape is the tree before, selected the captions passed to Select, and after the expected
    // Describe output once the selection has been removed.
    struct Case { const char *label; QString shape; QString selected; QString after; };
    // In "child of a selected child goes up twice", deleting P and S lifts C past S and then past
    // P. C therefore lands at the top level between A and B, giving A C B Z.
    const Case cases[] = {
        {"parent and one of two children", u"X P(C1 C2) Y"_s, u"P C1"_s, u"X C2 Y"_s},
        {"child of a selected child goes up twice", u"P(A S(C) B) Z"_s, u"P S"_s, u"A C B Z"_s},
        {"unselected child keeps its subtree", u"P(A(A1 A2)) Q"_s, u"P Q"_s, u"A(A1 A2)"_s},
        {"lifted only to the nearest unselected ancestor", u"R(P(C) D)"_s, u"P D"_s, u"R(C)"_s},
        {"separate nodes", u"A B C D"_s, u"A C"_s, u"B D"_s},
        {"order of unselected nodes kept", u"P(A S(C) B)"_s, u"P S"_s, u"A C B"_s},
    };
    // A fresh tree per case keeps selection and last-change state from carrying over between
    // cases.
    for (const Case &c : cases) {
        TBidMultipleTree tree;
        TModelWatch watch(tree.Model());
        BuildTree(tree, c.shape);
        Select(tree, c.selected);
        ASSERT_TRUE(tree.MultiSelecting()) << c.label;
        QStringList asked;
        // The callback records which nodes the tree asks to delete; leaving the bool untouched
        // lets the deletion go ahead.
        tree.BidOnMulTreeDeleting = [&](TBidMultipleTree *, const QList<TBidNode *> &nodes, bool &) {
            asked = Captions(nodes);
        };
        // RemoveNode is handed only the focused node, yet every selected node goes.
        EXPECT_TRUE(tree.RemoveNode(tree.Selected())) << c.label;
        EXPECT_EQ(Describe(tree), c.after) << c.label;
        // Only the count of reported nodes is compared, not their order.
        QStringList sorted = c.selected.split(u' ');
        EXPECT_EQ(asked.size(), sorted.size()) << c.label;
        // After the deletion the multi-selection has ended and the list is empty, yet some node is
        // still focused and LastChange records a deletion.
        EXPECT_FALSE(tree.MultiSelecting());
        EXPECT_TRUE(tree.SelectedNodes().isEmpty());
        EXPECT_EQ(tree.LastChange(), int(bcDeleted));
        EXPECT_TRUE(tree.Selected() != nullptr) << c.label;
    }
}

TEST(BidMultipleTree, RefusedDeletionChangesNothing)
{
    TBidMultipleTree tree;
    BuildTree(tree, QStringLiteral(u"P(A B) Q"));
    Select(tree, QStringLiteral(u"P B"));
    // Setting the bool to false vetoes the deletion: RemoveNode returns false, the shape stays as
    // built and the multi-selection stays active.
    tree.BidOnMulTreeDeleting = [](TBidMultipleTree *, const QList<TBidNode *> &, bool &can) { can = false; };
    EXPECT_FALSE(tree.RemoveNode(tree.Selected()));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"P(A B) Q"));
    EXPECT_TRUE(tree.MultiSelecting());
}

TEST(BidMultipleTree, OperationsOnOneNodeWaitForTheSelectionToEnd)
{
    TBidMultipleTree tree;
    BuildTree(tree, QStringLiteral(u"A B(C D)"));
    Select(tree, QStringLiteral(u"C D"));
    TBidNode *d = Find(tree, QStringLiteral(u"D"));
    // While several nodes are selected, insert, upgrade, degrade and both moves each refuse, even
    // for a node inside the selection, and the tree is left as it was.
    EXPECT_EQ(tree.InsertNode(d), nullptr);
    EXPECT_FALSE(tree.UpgradeNode(d));
    EXPECT_FALSE(tree.DegradeNode(d));
    EXPECT_FALSE(tree.MoveNodeUp(d));
    EXPECT_FALSE(tree.MoveNodeDown(Find(tree, QStringLiteral(u"C"))));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A B(C D)"));
    // Adding works and reduces the selection to the new, focused node.
    TBidNode *n = tree.AddNode(d);
    ASSERT_TRUE(n);
    EXPECT_FALSE(tree.MultiSelecting());
    EXPECT_EQ(tree.GetSelectedNodes(), QList<TBidNode *>{n});
}

TEST(BidMultipleTree, ClicksBuildTheSelection)
{
    TBidMultipleTree tree;
    BuildTree(tree, QStringLiteral(u"A(A1 A2) B C D"));
    auto click = [&](const char16_t *caption, Qt::KeyboardModifiers mods, THitKind hit = THitKind::Label) {
        TBidNode *n = Find(tree, QString::fromUtf16(caption));
        tree.MousePressed(n, hit, mods);
        tree.MouseClicked(n, hit, mods);
    };
    click(u"B", Qt::NoModifier);
    EXPECT_FALSE(tree.MultiSelecting());
    // Shift+click from B to D selects the visible range B, C, D anchored at B, which starts the
    // multi-selection.
    click(u"D", Qt::ShiftModifier);
    EXPECT_TRUE(tree.MultiSelecting());
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
    // The range keeps its anchor; hidden nodes inside it are taken too.
    click(u"A", Qt::ShiftModifier);
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"A"_s, u"A1"_s, u"A2"_s, u"B"_s}));
    EXPECT_EQ(tree.RangeAnchor()->Text(), u"B"_s);
    // Ctrl+click adds and removes; removing focuses the first listed node.
    click(u"D", Qt::ControlModifier);
    EXPECT_EQ(tree.RangeAnchor(), nullptr);
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"A"_s, u"A1"_s, u"A2"_s, u"B"_s, u"D"_s}));
    // Removing A1 leaves its sibling A2 selected while their parent A stays selected too.
    click(u"A1", Qt::ControlModifier);
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"A"_s, u"A2"_s, u"B"_s, u"D"_s}));
    EXPECT_EQ(tree.Selected()->Text(), u"A"_s);
    // A click on the icon or beside the caption ends it, whatever the keys.
    click(u"C", Qt::ControlModifier, THitKind::Icon);
    EXPECT_FALSE(tree.MultiSelecting());
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), QStringList{u"C"_s});
    // Ctrl+click when the list was empty takes the previously focused node too.
    tree.ClearSelection();
    click(u"D", Qt::ControlModifier);
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"C"_s, u"D"_s}));
    // Indentation and empty space change nothing.
    click(u"A", Qt::NoModifier, THitKind::Indent);
    EXPECT_TRUE(tree.MultiSelecting());
    // A plain click on a caption ends it.
    click(u"B", Qt::NoModifier);
    EXPECT_FALSE(tree.MultiSelecting());
    EXPECT_EQ(Captions(tree.SelectedNodes()), QStringList{u"B"_s});
}

// With multi-select switched off, Shift and Ctrl clicks act like plain clicks, and a Shift focus
// change does not start a multi-selection.
TEST(BidMultipleTree, WithMultiSelectOffClicksSelectSingleNodes)
{
    TBidMultipleTree tree;
    tree.SetMultiSelect(false);
    BuildTree(tree, QStringLiteral(u"A B C"));
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        // Each pass focuses A again first, so both modifiers are checked from the same starting
        // point.
        Select(tree, QStringLiteral(u"A"));
        TBidNode *c = Find(tree, QStringLiteral(u"C"));
        tree.MousePressed(c, THitKind::Label, mods);
        tree.MouseClicked(c, THitKind::Label, mods);
        EXPECT_FALSE(tree.MultiSelecting());
        EXPECT_EQ(Captions(tree.GetSelectedNodes()), QStringList{u"C"_s});
    }
    tree.ChangeSelected(Find(tree, QStringLiteral(u"B")), TSelectCause::ShiftKey);
    EXPECT_FALSE(tree.MultiSelecting());
}

TEST(BidMultipleTree, ShiftArrowsGrowAndShrinkTheRange)
{
    TBidMultipleTree tree;
    BuildTree(tree, QStringLiteral(u"A B(B1) C D"));
    // A is focused first, so the first Shift move selects from A to B.
    tree.SetSelected(Find(tree, QStringLiteral(u"A")));
    tree.ChangeSelected(Find(tree, QStringLiteral(u"B")), TSelectCause::ShiftKey);
    EXPECT_TRUE(tree.MultiSelecting());
    // B is collapsed: its child comes with it.
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"A"_s, u"B"_s, u"B1"_s}));
    tree.ChangeSelected(Find(tree, QStringLiteral(u"C")), TSelectCause::ShiftKey);
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"A"_s, u"B"_s, u"B1"_s, u"C"_s}));
    // Moving back removes the node left behind.
    tree.ChangeSelected(Find(tree, QStringLiteral(u"B")), TSelectCause::ShiftKey);
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), (QStringList{u"A"_s, u"B"_s, u"B1"_s}));
    // A plain arrow ends the selection.
    tree.ChangeSelected(Find(tree, QStringLiteral(u"C")), TSelectCause::Key);
    EXPECT_FALSE(tree.MultiSelecting());
    EXPECT_EQ(Captions(tree.GetSelectedNodes()), QStringList{u"C"_s});
}

TEST(BidMultipleTree, DraggingASelectionWithinTheTree)
{
    // A null target means a drop on empty space, which appends the moved nodes at the top level in
    // selection order, as in "onto empty space": A B C gives C A B.
    struct Case { const char *label; QString shape; QString selected; const char16_t *target; QString after; };
    // In "children are lifted first", P's unselected child K takes P's place before P and X move
    // under T, giving K T(P X).
    const Case cases[] = {
        {"onto a node", u"A B(B1) C T"_s, u"A C"_s, u"T", u"B(B1) T(A C)"_s},
        {"onto empty space", u"A B C"_s, u"A B"_s, nullptr, u"C A B"_s},
        {"children are lifted first", u"P(K) X T"_s, u"P X"_s, u"T", u"K T(P X)"_s},
        {"onto a selected node: nothing", u"A B C"_s, u"A B"_s, u"B", u"A B C"_s},
        {"onto an unselected child of a selected node", u"P(K) X"_s, u"P X"_s, u"K", u"K(P X)"_s},
    };
    for (const Case &c : cases) {
        TBidMultipleTree tree;
        TModelWatch watch(tree.Model());
        BuildTree(tree, c.shape);
        Select(tree, c.selected);
        // Dropping a tree's selection onto the same tree moves the nodes; the last argument is
        // false in every case.
        tree.Drop(&tree, c.target ? Find(tree, QString::fromUtf16(c.target)) : nullptr, false);
        EXPECT_EQ(Describe(tree), c.after) << c.label;
    }
}

TEST(BidMultipleTree, DropOfAnotherTreesSelectionCopiesCaptionsOnly)
{
    TBidMultipleTree source;
    BuildTree(source, QStringLiteral(u"P(C1(G) C2) Q"));
    // C1 is made a file node but is not selected; only P, G and Q are dragged.
    Find(source, QStringLiteral(u"C1"))->SetNodeType(ntFile);
    Select(source, QStringLiteral(u"P G Q"));

    TBidMultipleTree tree;
    TModelWatch watch(tree.Model());
    BuildTree(tree, QStringLiteral(u"T"));
    QStringList dragged, created;
    // The drag callback receives the source nodes and the newly created copies; both lists are
    // expected to read P, G, Q.
    tree.BidOnMulTreeDrag = [&](TBidMultipleTree *, const QList<TBidNode *> &s, const QList<TBidNode *> &d, bool) {
        dragged = Captions(s);
        created = Captions(d);
    };
    tree.Drop(&source, Find(tree, QStringLiteral(u"T")), false);
    // G's nearest selected ancestor is P: its copy goes below P's copy.
    EXPECT_EQ(Describe(tree), QStringLiteral(u"T(P(G) Q)"));
    EXPECT_EQ(dragged, (QStringList{u"P"_s, u"G"_s, u"Q"_s}));
    EXPECT_EQ(created, dragged);
    // G's copy is a title, P's copy is expanded, and the source tree is left exactly as built.
    EXPECT_EQ(Find(tree, QStringLiteral(u"G"))->NodeType(), int(ntTitle));
    EXPECT_TRUE(Find(tree, QStringLiteral(u"P"))->Expanded());
    EXPECT_EQ(Describe(source), QStringLiteral(u"P(C1(G) C2) Q"));
}

TEST(BidMultipleTree, DeletedNodesLeaveTheSelection)
{
    TBidMultipleTree tree;
    BuildTree(tree, QStringLiteral(u"A(A1) B C"));
    Select(tree, QStringLiteral(u"A1 B C"));
    // Deleting A takes A1 with it, so A1 also leaves the selection.
    tree.DeleteNode(Find(tree, QStringLiteral(u"A")));
    EXPECT_EQ(Captions(tree.SelectedNodes()), (QStringList{u"B"_s, u"C"_s}));
    // ClearNodes empties the selection and resets both the focused node and the previously focused
    // node to null.
    tree.ClearNodes();
    EXPECT_TRUE(tree.SelectedNodes().isEmpty());
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_EQ(tree.PrevSelected(), nullptr);
}

TEST(BidMultipleTree, ARefusedAddLeavesTheSelectionAlone)
{
    TBidMultipleTree tree;
    BuildTree(tree, QStringLiteral(u"A B"));
    Select(tree, QStringLiteral(u"A B"));
    // With the tree locked, AddNode returns null. Unlike a successful add, the multi-selection
    // stays with both nodes.
    tree.SetBidLocked(true);
    EXPECT_EQ(tree.AddNode(tree.Selected()), nullptr);
    EXPECT_TRUE(tree.MultiSelecting());
    EXPECT_EQ(tree.SelectedNodes().size(), 2);
}
