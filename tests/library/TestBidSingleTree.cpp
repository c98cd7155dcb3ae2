/*
 * Drives TBidSingleTree through editing, asking events, selection, change codes, keys,
 * drag-and-drop and caption editing, then checks the resulting shape with Describe. Shapes are
 * written in the notation BuildTree reads and Describe prints, where parentheses hold a node's
 * children, for example "A(B C D) E". The table from OpCases is run twice: once for the expected
 * effects on a normal tree, and once to show that a locked tree or a tree in editing mode refuses
 * every case without asking any event.
 */
#include "TreeTestUtil.h"

#include "library/TBidSingleTree.h"

namespace {

using Op = std::function<bool(TBidSingleTree &, TBidNode *)>;

// One table row: an operation applied to a node found by caption in a tree built from shape, with
// the expected return value, the resulting shape and the LastChange code.
struct OpCase
{
    // The label is shown on failure so each case can be identified.
    const char *label;
    QString shape;
    QString node;   // caption of the node given to the operation ("" for none)
    Op op;
    // The value the operation is expected to return.
    bool done;
    // The expected Describe output; it equals shape when nothing changes.
    QString after;
    int code;       // LastChange afterwards
};

// Turns the node pointer returned by the Add/Insert calls into the same bool that the other
// operations return.
bool Added(TBidNode *n) { return n != nullptr; }

// Each case starts from a fresh tree. An added sibling goes at the end of the given node's level
// ("new" after D, not after C), InsertNode goes directly before the node, and raising C places it
// right after its former parent A while D stays under A. Lowering makes the node the last child of
// its previous sibling and takes its subtree along.
std::vector<OpCase> OpCases()
{
    const auto add = [](TBidSingleTree &t, TBidNode *n) { return Added(t.AddNode(n)); };
    const auto addChild = [](TBidSingleTree &t, TBidNode *n) { return Added(t.AddChildNode(n)); };
    const auto insert = [](TBidSingleTree &t, TBidNode *n) { return Added(t.InsertNode(n)); };
    const auto remove = [](TBidSingleTree &t, TBidNode *n) { return t.RemoveNode(n); };
    const auto upgrade = [](TBidSingleTree &t, TBidNode *n) { return t.UpgradeNode(n); };
    const auto degrade = [](TBidSingleTree &t, TBidNode *n) { return t.DegradeNode(n); };
    const auto up = [](TBidSingleTree &t, TBidNode *n) { return t.MoveNodeUp(n); };
    const auto down = [](TBidSingleTree &t, TBidNode *n) { return t.MoveNodeDown(n); };
    const QString s = QStringLiteral(u"A(B C D) E");
    return {
        {"add sibling", s, u"C"_s, add, true, u"A(B C D new) E"_s, bcSiblingAdded},
        {"add at the end of the top level", s, QString(), add, true, u"A(B C D) E new"_s, bcSiblingAdded},
        {"add child", s, u"E"_s, addChild, true, u"A(B C D) E(new)"_s, bcChildAdded},
        {"add child needs a node", s, QString(), addChild, false, s, bcNoChange},
        {"insert before", s, u"C"_s, insert, true, u"A(B new C D) E"_s, bcInserted},
        {"insert needs a node", s, QString(), insert, false, s, bcNoChange},
        {"remove with subtree", s, u"A"_s, remove, true, u"E"_s, bcDeleted},
        {"remove needs a node", s, QString(), remove, false, s, bcNoChange},
        {"raise: after the former parent, later siblings stay", s, u"C"_s, upgrade, true, u"A(B D) C E"_s, bcRaised},
        {"raise the last child of the last node", u"A(B)"_s, u"B"_s, upgrade, true, u"A B"_s, bcRaised},
        {"raise a top-level node: nothing", s, u"E"_s, upgrade, false, s, bcNoChange},
        {"lower into the previous sibling", s, u"D"_s, degrade, true, u"A(B C(D)) E"_s, bcLowered},
        {"lower with its subtree", u"A B(C)"_s, u"B"_s, degrade, true, u"A(B(C))"_s, bcLowered},
        {"lower a first child: nothing", s, u"B"_s, degrade, false, s, bcNoChange},
        {"move up", s, u"D"_s, up, true, u"A(B D C) E"_s, bcMovedUp},
        {"move up the first: nothing", s, u"B"_s, up, false, s, bcNoChange},
        {"move down", s, u"B"_s, down, true, u"A(C B D) E"_s, bcMovedDown},
        {"move down the last: nothing", s, u"D"_s, down, false, s, bcNoChange},
        {"move top-level nodes", s, u"A"_s, down, true, u"E A(B C D)"_s, bcMovedDown},
    };
}

} // namespace

TEST(BidSingleTree, EditingOperations)
{
    // A fresh tree per case keeps LastChange and the selection from carrying over between cases.
    for (const OpCase &c : OpCases()) {
        TBidSingleTree tree;
        TModelWatch watch(tree.Model());
        // Added nodes take the default caption, which is why the expected shapes contain "new".
        tree.SetBidDefaultTxt(QStringLiteral(u"new"));
        BuildTree(tree, c.shape);
        // An empty caption passes nullptr, which the cases use to test calls made without a node.
        TBidNode *node = c.node.isEmpty() ? nullptr : Find(tree, c.node);
        EXPECT_EQ(c.op(tree, node), c.done) << c.label;
        EXPECT_EQ(Describe(tree), c.after) << c.label;
        EXPECT_EQ(tree.LastChange(), c.code) << c.label;
    }
}

TEST(BidSingleTree, LockedOrEditingTreeRefusesEveryOperation)
{
    // Mode 0 locks the tree and mode 1 puts it into editing.
    for (int mode = 0; mode < 2; ++mode) {
        for (const OpCase &c : OpCases()) {
            TBidSingleTree tree;
            BuildTree(tree, c.shape);
            if (mode == 0)
                tree.SetBidLocked(true);
            else
                tree.SetEditing(true);
            int asked = 0;
            // Every asking event counts in asked, and each refused case must leave it at 0, so the
            // refusal comes before any event is asked.
            tree.BidOnAdding = [&](TBidSingleTree *, TBidNode *, bool, bool &) { ++asked; };
            tree.BidOnDeleting = [&](TBidSingleTree *, TBidNode *, bool &) { ++asked; };
            tree.BidOnMoving = [&](TBidSingleTree *, TBidNode *, TBidKeytype, bool &) { ++asked; };
            TBidNode *node = c.node.isEmpty() ? nullptr : Find(tree, c.node);
            EXPECT_FALSE(c.op(tree, node)) << c.label << (mode ? " (editing)" : " (locked)");
            EXPECT_EQ(Describe(tree), c.shape) << c.label;
            EXPECT_EQ(asked, 0) << c.label;
            EXPECT_EQ(tree.LastChange(), int(bcNoChange));
        }
    }
}

// While answer is false, each operation on C raises its asking event and then backs out. The moves
// record their key type as an int, in call order.
TEST(BidSingleTree, AskingEventsCanRefuseAndAreSilentWhenNotAnswering)
{
    TBidSingleTree tree;
    BuildTree(tree, QStringLiteral(u"A(B C)"));
    QStringList events;
    bool answer = false;
    tree.BidOnAdding = [&](TBidSingleTree *, TBidNode *n, bool child, bool &can) {
        events << QStringLiteral(u"adding %1 %2").arg(n ? n->Text() : QString()).arg(int(child));
        can = answer;
    };
    tree.BidOnAdd = [&](TBidSingleTree *, TBidNode *n) { events << u"add " + (n ? n->Text() : u"none"_s); };
    tree.BidOnMoving = [&](TBidSingleTree *, TBidNode *n, TBidKeytype k, bool &can) {
        events << QStringLiteral(u"moving %1 %2").arg(n->Text()).arg(int(k));
        can = answer;
    };
    tree.BidOnDeleting = [&](TBidSingleTree *, TBidNode *n, bool &can) {
        events << u"deleting " + n->Text();
        can = answer;
    };
    TBidNode *c = Find(tree, QStringLiteral(u"C"));
    EXPECT_EQ(tree.AddChildNode(c), nullptr);
    EXPECT_FALSE(tree.UpgradeNode(c));
    EXPECT_FALSE(tree.DegradeNode(c));
    EXPECT_FALSE(tree.MoveNodeUp(c));
    EXPECT_FALSE(tree.RemoveNode(c));
    // The events arrive in call order and nothing changes shape, so a refused asking event stops
    // each operation.
    EXPECT_EQ(events, (QStringList{u"adding C 1"_s, u"moving C 4"_s, u"moving C 8"_s, u"moving C 1"_s,
                                   u"deleting C"_s}));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A(B C)"));

    events.clear();
    answer = true;
    tree.SetBidDefaultTxt(QStringLiteral(u"N"));
    // With the answer now true, AddChildNode(nullptr) still asks (the caption is empty, hence the
    // two spaces in "adding  1"), fires BidOnAdd with no node, and returns nullptr.
    EXPECT_TRUE(tree.AddChildNode(nullptr) == nullptr);
    EXPECT_EQ(events, (QStringList{u"adding  1"_s, u"add none"_s}));

    events.clear();
    // With event answering turned off, no event fires. C moves above B, and AddNode(c) appends N
    // at the end of C's level, giving A(C B N).
    tree.SetBidAnswerEvent(false);
    EXPECT_TRUE(tree.MoveNodeUp(c));
    EXPECT_TRUE(tree.AddNode(c));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A(C B N)"));
}

// A child added under D becomes the selection, and both D and its parent A are expanded.
TEST(BidSingleTree, NewNodesAreSelectedAndRemovalSelectsANeighbour)
{
    TBidSingleTree tree;
    TModelWatch watch(tree.Model());
    tree.SetBidDefaultTxt(QStringLiteral(u"新的标题"));
    BuildTree(tree, QStringLiteral(u"A(B C D)"));
    QSignalSpy selected(&tree, &TBidSingleTree::selectedChanged);
    TBidNode *n = tree.AddChildNode(Find(tree, QStringLiteral(u"D")));
    EXPECT_EQ(tree.Selected(), n);
    EXPECT_TRUE(Find(tree, QStringLiteral(u"D"))->Expanded());
    EXPECT_TRUE(Find(tree, QStringLiteral(u"A"))->Expanded());

    struct Case { const char *remove; const char16_t *selects; };
    // After a removal the next sibling is selected, or failing that the previous sibling, or
    // failing that the parent. Removing C selects D, removing D selects B, removing B selects A,
    // and removing A leaves nothing selected.
    const Case cases[] = {{"C", u"D"}, {"D", u"B"}, {"B", u"A"}, {"A", nullptr}};
    for (const Case &c : cases) {
        EXPECT_TRUE(tree.RemoveNode(Find(tree, QString::fromLatin1(c.remove))));
        EXPECT_EQ(tree.Selected() ? tree.Selected()->Text() : QString(),
                  c.selects ? QString::fromUtf16(c.selects) : QString()) << c.remove;
    }
    EXPECT_FALSE(selected.isEmpty());
}

TEST(BidSingleTree, ChangeCodesAndReasons)
{
    struct Case { int code; int reason; };
    // Codes 0 to 9 give reason 1 << code (code 3 gives 8), code 10 gives 2048 and -1 gives 1024.
    // Codes outside the table, such as 11 and -5, give reason 0, yet LastChange still stores them.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {7, 128}, {8, 256},
                          {9, 512}, {10, 2048}, {-1, 1024}, {11, 0}, {-5, 0}};
    TBidSingleTree tree;
    QList<QPair<int, int>> seen;
    tree.BidOnModified = [&](TBidSingleTree *, int reason, int modified) { seen.append({reason, modified}); };
    for (const Case &c : cases) {
        tree.MarkModified(c.code);
        EXPECT_EQ(tree.LastChange(), c.code);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), qMakePair(c.reason, c.code));
    }
}

TEST(BidSingleTree, KeysRaiseLowerMoveCollapseAndExpand)
{
    TBidSingleTree tree;
    TModelWatch watch(tree.Model());
    BuildTree(tree, QStringLiteral(u"A(B(C(D)) E)"));
    TBidNode *a = Find(tree, QStringLiteral(u"A"));
    // Expanding with true expands the whole subtree, C included.
    tree.Expand(a, true);
    EXPECT_TRUE(Find(tree, QStringLiteral(u"C"))->Expanded());

    // Left collapses the whole subtree; Right expands one level only.
    EXPECT_TRUE(tree.LeftKey(a, Qt::NoModifier));
    for (const char16_t *n : {u"A", u"B", u"C"})
        EXPECT_FALSE(Find(tree, QString::fromUtf16(n))->Expanded());
    EXPECT_TRUE(tree.RightKey(a, Qt::NoModifier));
    EXPECT_TRUE(a->Expanded());
    EXPECT_FALSE(Find(tree, QStringLiteral(u"B"))->Expanded());

    // Ctrl+Left on a top-level node and Ctrl+Right on a first child do nothing (but swallow the key).
    EXPECT_TRUE(tree.LeftKey(a, Qt::ControlModifier));
    EXPECT_TRUE(tree.RightKey(Find(tree, QStringLiteral(u"B")), Qt::ControlModifier));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A(B(C(D)) E)"));
    EXPECT_EQ(tree.LastChange(), int(bcNoChange));

    TBidNode *e = Find(tree, QStringLiteral(u"E"));
    // Ctrl+Right on E lowers it into B as B's last child, and Ctrl+Left raises it back to just
    // after B.
    EXPECT_TRUE(tree.RightKey(e, Qt::ControlModifier));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A(B(C(D) E))"));
    EXPECT_TRUE(tree.LeftKey(e, Qt::ControlModifier));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A(B(C(D)) E)"));

    // Up/Down: plain keys are the view's; Ctrl moves, and a refused move swallows the key.
    EXPECT_FALSE(tree.UpKey(e, Qt::NoModifier));
    // A successful Ctrl+Up moves E above B but returns false. Once E is first the move is refused
    // and the key is swallowed (true). Ctrl+Shift+Down still moves it and returns false.
    EXPECT_FALSE(tree.UpKey(e, Qt::ControlModifier));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A(E B(C(D)))"));
    EXPECT_TRUE(tree.UpKey(e, Qt::ControlModifier));
    EXPECT_FALSE(tree.DownKey(e, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(Describe(tree), QStringLiteral(u"A(B(C(D)) E)"));

    // In editing mode the keys return false and change nothing, so A stays expanded.
    tree.SetEditing(true);
    EXPECT_FALSE(tree.LeftKey(a, Qt::NoModifier));
    EXPECT_FALSE(tree.UpKey(e, Qt::ControlModifier));
    EXPECT_TRUE(a->Expanded());
}

TEST(BidSingleTree, DraggingWithinTheTree)
{
    // The selected node is dropped on the target. It becomes the target's last child, or the last
    // top-level node when the target is null, and a drop onto itself or onto any descendant is
    // refused with bcNoChange.
    struct Case { const char *label; const char16_t *node; const char16_t *target; QString after; bool changed; };
    const Case cases[] = {
        {"onto another node", u"B", u"E", u"A(C(D)) E(B)"_s, true},
        {"onto empty space", u"B", nullptr, u"A(C(D)) E B"_s, true},
        {"onto itself", u"C", u"C", u"A(B C(D)) E"_s, false},
        {"onto its own child", u"C", u"D", u"A(B C(D)) E"_s, false},
        {"a parent onto a grandchild", u"A", u"D", u"A(B C(D)) E"_s, false},
    };
    for (const Case &c : cases) {
        TBidSingleTree tree;
        TModelWatch watch(tree.Model());
        BuildTree(tree, QStringLiteral(u"A(B C(D)) E"));
        TBidNode *target = c.target ? Find(tree, QString::fromUtf16(c.target)) : nullptr;
        tree.SetSelected(Find(tree, QString::fromUtf16(c.node)));
        tree.Drop(&tree, target, false);
        EXPECT_EQ(Describe(tree), c.after) << c.label;
        EXPECT_EQ(tree.LastChange(), c.changed ? int(bcDragged) : int(bcNoChange)) << c.label;
        // A successful drop onto a node also expands that node.
        if (c.changed && target) {
            EXPECT_TRUE(target->Expanded()) << c.label;
        }
    }
    // Nothing at all while locked.
    TBidSingleTree locked;
    BuildTree(locked, QStringLiteral(u"A B"));
    locked.SetSelected(Find(locked, QStringLiteral(u"A")));
    locked.SetBidLocked(true);
    locked.Drop(&locked, Find(locked, QStringLiteral(u"B")), false);
    EXPECT_EQ(Describe(locked), QStringLiteral(u"A B"));
}

// F1 is given a file kind, a NodeID and a page break so the test can see which of them the copy
// keeps.
TEST(BidSingleTree, DropFromAnotherTreeCopiesTheSubtreeWithItsData)
{
    TBidSingleTree source;
    BuildTree(source, QStringLiteral(u"S(F1 F2(G))"));
    TBidNode *f1 = Find(source, QStringLiteral(u"F1"));
    f1->SetNodeType(ntFile);
    f1->SetFileKind(fkExcel);
    f1->SetNodeID(31);
    f1->SetPageBreak(true);
    source.SetSelected(Find(source, QStringLiteral(u"S")));

    TBidSingleTree tree;
    TModelWatch watch(tree.Model());
    BuildTree(tree, QStringLiteral(u"T"));
    QStringList added;
    QStringList after;
    tree.BidOnTreeDragAdd = [&](TBidSingleTree *, TBidNode *s, TBidNode *n, bool ctrl) {
        added << s->Text() + u'>' + n->Text() + (ctrl ? u"+" : u"");
    };
    tree.BidOnTreeAfterDrag = [&](TBidSingleTree *, const QList<TBidNode *> &nodes, bool) { after = Captions(nodes); };
    // Dropping from another tree copies the selected subtree under T and leaves the source as it
    // was. BidOnTreeDragAdd fires for each source/copy pair in pre-order with the ctrl flag passed
    // to Drop, and BidOnTreeAfterDrag and NewNodes list the same copies.
    tree.Drop(&source, Find(tree, QStringLiteral(u"T")), true);
    EXPECT_EQ(Describe(tree), QStringLiteral(u"T(S(F1 F2(G)))"));
    EXPECT_EQ(Describe(source), QStringLiteral(u"S(F1 F2(G))"));
    EXPECT_EQ(added, (QStringList{u"S>S+"_s, u"F1>F1+"_s, u"F2>F2+"_s, u"G>G+"_s}));
    EXPECT_EQ(after, (QStringList{u"S"_s, u"F1"_s, u"F2"_s, u"G"_s}));
    EXPECT_EQ(Captions(tree.NewNodes()), after);
    const TBidNode *copy = Find(tree, QStringLiteral(u"F1"));
    EXPECT_EQ(copy->FileKind(), int(fkExcel));
    EXPECT_TRUE(copy->PageBreak());
    EXPECT_EQ(copy->NodeID(), 0); // the box duplicates the file row and sets it
    EXPECT_EQ(tree.LastChange(), int(bcDragged));

    // Refused by the asking event: nothing.
    tree.BidOnTreeDragDroping = [](TBidSingleTree *, TBidNode *, bool, bool &can) { can = false; };
    tree.Drop(&source, nullptr, false);
    EXPECT_EQ(Describe(tree), QStringLiteral(u"T(S(F1 F2(G)))"));
}

TEST(BidSingleTree, EditedCaptionsAreTrimmedUnlessAnOwnerHandlesTheEnd)
{
    TBidSingleTree tree;
    TModelWatch watch(tree.Model());
    BuildTree(tree, QStringLiteral(u"A"));
    TBidNode *a = Find(tree, QStringLiteral(u"A"));
    QString seen;
    tree.BidOnEdited = [&](TBidSingleTree *, TBidNode *, QString &s) { seen = s; };
    // Editing through the model hands BidOnEdited the raw text, then stores it trimmed, including
    // the ideographic space U+3000, and records bcCaptionEdited.
    tree.Model()->setData(tree.Model()->IndexOf(a), QStringLiteral(u"  施工 方案\u3000 "));
    EXPECT_EQ(seen, QStringLiteral(u"  施工 方案\u3000 "));
    EXPECT_EQ(a->Text(), QStringLiteral(u"施工 方案"));
    EXPECT_EQ(tree.LastChange(), int(bcCaptionEdited));

    QString handled;
    // Once an edit-end handler is set, EditEnded gives it the untrimmed text, skips BidOnEdited
    // and leaves the caption unchanged.
    tree.SetEditEndHandler([&](TBidNode *, const QString &text) { handled = text; });
    seen.clear();
    tree.EditEnded(a, QStringLiteral(u" x "));
    EXPECT_EQ(handled, QStringLiteral(u" x "));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(a->Text(), QStringLiteral(u"施工 方案"));
}
