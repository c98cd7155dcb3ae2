/*
 * Drives TBidTreeView over a real TBidTree with synthetic mouse, keyboard and drag-and-drop
 * events, then checks the tree's selection, structure and edit state against the view's current
 * index and expansion. ViewFixture builds a tree from a shape string, binds the view, shows it and
 * waits until it is exposed, so hit tests and painting run on real geometry. Its At helper scans a
 * row for a point whose hit test gives the wanted kind, and Click and Key send input there or to
 * the view. NavyPixels checks how a multi-selection is painted by counting pixels, and SendDrop
 * feeds enter, move and drop events by hand.
 */
#include "TestOwner.h"
#include "TreeTestUtil.h"

#include "library/TBidTree.h"
#include "library/gui/TBidTreeDelegate.h"
#include "library/gui/TBidTreeMimeData.h"
#include "library/gui/TBidTreeView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// tree is declared before view, so it is built first and destroyed after the view that points at
// it.
struct ViewFixture
{
    TBidTree tree;
    TBidTreeView view;
    explicit ViewFixture(const QString &shape, TBidTreeOwner *owner = nullptr)
    {
        tree.SetOwner(owner);
        BuildTree(tree, shape);
        view.SetTree(&tree);
        // A fixed size and an exposed window give every row real geometry, which NodeRect and
        // HitTest in At depend on.
        view.resize(320, 400);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    TBidNode *N(const char16_t *caption) { return Find(tree, QString::fromUtf16(caption)); }
    QModelIndex I(const char16_t *caption) { return tree.Model()->IndexOf(N(caption)); }
    // A point of the row of `node` where the hit test gives `kind`.
    QPoint At(TBidNode *node, THitKind kind)
    {
        const QRect row = view.NodeRect(node);
        // Scans left to right along the row's vertical centre and returns the first x where
        // HitTest reports both the wanted kind and this very node. If no point matches, it records
        // a non-fatal failure and returns a null point, so the test goes on and the next check
        // fails.
        for (int x = 0; x < view.viewport()->width(); ++x) {
            TBidNode *hitNode = nullptr;
            const QPoint p(x, row.center().y());
            if (view.HitTest(p, &hitNode) == kind && hitNode == node)
                return p;
        }
        ADD_FAILURE() << "no such spot on " << node->Text().toStdString();
        return {};
    }
    // Kind defaults to Label so a plain click lands on the caption rather than on the expand
    // button.
    void Click(const char16_t *caption, Qt::KeyboardModifiers mods = Qt::NoModifier, THitKind kind = THitKind::Label)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, At(N(caption), kind));
    }
    // Keys go to the view itself, not to its viewport, so they reach the view's own key handling.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&view, Qt::Key(key), mods); }
};

int NavyPixels(QWidget *widget)
{
    // Counts only exact matches with MultiSelectColor, so anti-aliased edges in other shades are
    // not counted.
    const QImage image = widget->grab().toImage(); // the whole view: it paints its viewport
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += QColor(image.pixel(x, y)) == TBidTreeDelegate::MultiSelectColor;
    return count;
}

} // namespace

TEST(BidTreeView, ClicksAndArrowsSelect)
{
    ViewFixture f(u"A B C D"_s);
    TModelWatch watch(f.tree.Model());
    f.Click(u"B");
    EXPECT_EQ(f.tree.Selected(), f.N(u"B"));
    EXPECT_EQ(f.view.currentIndex(), f.I(u"B"));
    f.Click(u"C", Qt::ControlModifier);
    EXPECT_TRUE(f.tree.MultiSelecting());
    EXPECT_EQ(Captions(f.tree.GetSelectedNodes()), (QStringList{u"B"_s, u"C"_s}));
    // More than 50 pixels in that colour shows the two selected rows are painted as a
    // multi-selection.
    EXPECT_GT(NavyPixels(&f.view), 50);

    // Down moves on from C, the last clicked node, to D and ends the multi-selection, so no pixel
    // keeps that colour.
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.tree.Selected(), f.N(u"D"));
    EXPECT_FALSE(f.tree.MultiSelecting());
    EXPECT_EQ(NavyPixels(&f.view), 0);

    // Two Shift+Up presses from D stretch the range over C and then B.
    f.Key(Qt::Key_Up, Qt::ShiftModifier);
    f.Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(f.tree.MultiSelecting());
    EXPECT_EQ(Captions(f.tree.GetSelectedNodes()), (QStringList{u"B"_s, u"C"_s, u"D"_s}));

    // A press on empty space clears the focused node.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(5, f.view.viewport()->height() - 5));
    EXPECT_EQ(f.tree.Selected(), nullptr);
}

TEST(BidTreeView, LeftCollapsesTheSubtreeAndRightOpensOneLevel)
{
    // A holds B and E, B holds C and C holds D; Expand with true opens the whole subtree, so C is
    // open before Left is pressed.
    ViewFixture f(u"A(B(C(D)) E) F"_s);
    f.tree.Expand(f.N(u"A"), true);
    EXPECT_TRUE(f.view.isExpanded(f.I(u"C")));
    f.tree.SetSelected(f.N(u"A"));
    f.Key(Qt::Key_Left);
    EXPECT_FALSE(f.view.isExpanded(f.I(u"A")));
    EXPECT_FALSE(f.view.isExpanded(f.I(u"B")));
    EXPECT_FALSE(f.view.isExpanded(f.I(u"C")));
    // Right opens only A: B stays closed although it was open before Left, and the focus stays on
    // A.
    f.Key(Qt::Key_Right);
    EXPECT_TRUE(f.view.isExpanded(f.I(u"A")));
    EXPECT_FALSE(f.view.isExpanded(f.I(u"B")));
    EXPECT_EQ(f.tree.Selected(), f.N(u"A"));

    // The expand button works with the mouse and the tree hears of it.
    f.Click(u"B", Qt::NoModifier, THitKind::Button);
    EXPECT_TRUE(f.view.isExpanded(f.I(u"B")));
    EXPECT_TRUE(f.N(u"B")->Expanded());
    QTest::keyClick(&f.view, Qt::Key_Minus);
}

TEST(BidTreeView, CtrlArrowsMoveRaiseAndLowerTheFocusedNode)
{
    // Ctrl+Up swaps C with its previous sibling, Ctrl+Left lifts it out of A to sit just after its
    // old parent, and Ctrl+Right puts it back under the sibling before it, A, as the last child.
    // After each move the view's current index stays on C.
    ViewFixture f(u"A(B C) D"_s);
    TModelWatch watch(f.tree.Model());
    f.tree.SetSelected(f.N(u"C"));
    f.Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Describe(f.tree), u"A(C B) D"_s);
    EXPECT_EQ(f.view.currentIndex(), f.I(u"C"));
    f.Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Describe(f.tree), u"A(B) C D"_s);
    f.Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Describe(f.tree), u"A(B C) D"_s);
    EXPECT_EQ(f.tree.Selected(), f.N(u"C"));
    EXPECT_EQ(f.view.currentIndex(), f.I(u"C"));
    EXPECT_TRUE(f.view.isExpanded(f.I(u"A")));
    // Refused (already last): nothing moves and the focus stays.
    f.Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Describe(f.tree), u"A(B C) D"_s);
    EXPECT_EQ(f.tree.Selected(), f.N(u"C"));
}

TEST(BidTreeView, InPlaceEditTrimsTheCaption)
{
    ViewFixture f(u"A B"_s);
    TModelWatch watch(f.tree.Model());
    f.tree.SetSelected(f.N(u"B"));
    f.tree.StartEdit(f.N(u"B"));
    EXPECT_TRUE(f.tree.IsEditing());
    // The editor is found through the focus widget, so StartEdit has to give it focus.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    // Keys go to the editor, not to the tree's rules.
    QTest::keyClick(editor, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Describe(f.tree), u"A B"_s);
    editor->selectAll();
    // The surrounding spaces are stripped on commit, which the Describe check after Return shows.
    editor->insert(u"  第二章 施工部署  "_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits on a queued call
    EXPECT_FALSE(f.tree.IsEditing());
    EXPECT_EQ(Describe(f.tree), u"A 第二章 施工部署"_s);
    EXPECT_EQ(f.tree.LastChange(), int(bcCaptionEdited));

    // A locked tree refuses to start an edit at all.
    f.tree.SetBidLocked(true);
    f.tree.StartEdit(f.N(u"A"));
    EXPECT_FALSE(f.tree.IsEditing());
}

TEST(BidTreeView, DoubleClickOpensThroughTheBox)
{
    ViewFixture f(u"A(F)"_s);
    int opened = 0;
    f.tree.OnItemDblClick = [&](TBidTree *) { ++opened; };
    // A is expanded first so F has a visible row for At to find.
    f.tree.Expand(f.N(u"A"));
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.At(f.N(u"F"), THitKind::Label));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(f.tree.Selected(), f.N(u"F"));
}

namespace {

// accepted tells only whether the enter event was taken; move and drop are sent only then, each
// offering both copy and move with the given modifiers.
void SendDrop(TBidTreeView &view, TBidSingleTree *source, const QPoint &at, Qt::KeyboardModifiers mods, bool *accepted)
{
    TBidTreeMimeData data(source);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(view.viewport(), &enter);
    *accepted = enter.isAccepted();
    if (!*accepted)
        return;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(view.viewport(), &drop);
}

} // namespace

TEST(BidTreeView, DropsWithinATreeAndFromAnotherTree)
{
    ViewFixture source(u"S(S1) R"_s);
    ViewFixture target(u"T U"_s);
    TModelWatch watch(target.tree.Model());
    bool accepted = false;

    source.tree.SetSelected(source.N(u"S"));
    // With Ctrl held, the selected S is dropped from the other tree onto T's label and lands with
    // its child under T, which is then expanded.
    SendDrop(target.view, &source.tree, target.At(target.N(u"T"), THitKind::Label), Qt::ControlModifier, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(Describe(target.tree), u"T(S(S1)) U"_s);
    EXPECT_TRUE(target.view.isExpanded(target.I(u"T")));

    // S is expanded so S1 has a row to drop on.
    target.tree.Expand(target.N(u"S"));
    target.tree.SetSelected(target.N(u"U"));
    // Without a modifier a drop within one tree moves: U leaves the top level and becomes S1's
    // child.
    SendDrop(target.view, &target.tree, target.At(target.N(u"S1"), THitKind::Label), Qt::NoModifier, &accepted);
    EXPECT_EQ(Describe(target.tree), u"T(S(S1(U)))"_s);

    // Onto its own descendant: the node stays.
    target.tree.Expand(target.N(u"S1"));
    target.tree.SetSelected(target.N(u"S"));
    SendDrop(target.view, &target.tree, target.At(target.N(u"U"), THitKind::Label), Qt::NoModifier, &accepted);
    EXPECT_EQ(Describe(target.tree), u"T(S(S1(U)))"_s);

    // A locked tree takes nothing.
    target.tree.SetBidLocked(true);
    SendDrop(target.view, &source.tree, target.At(target.N(u"T"), THitKind::Label), Qt::NoModifier, &accepted);
    EXPECT_FALSE(accepted);
}

TEST(BidTreeView, ABoxThatTakesOnlyItsOwnDragsRefusesOthers)
{
    TTestOwner owner;
    ViewFixture box(u"T"_s, &owner);
    // ownTree is set after the fixture is built but before the drop, which is when the owner is
    // consulted.
    owner.ownTree = &box.tree;
    ViewFixture other(u"X"_s);
    other.tree.SetSelected(other.N(u"X"));
    bool accepted = true;
    SendDrop(box.view, &other.tree, box.At(box.N(u"T"), THitKind::Label), Qt::NoModifier, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(Describe(box.tree), u"T"_s);
    EXPECT_TRUE(owner.asked.isEmpty());
}

TEST(BidTreeView, NodesDeletedByTheBoxLeaveViewAndTreeInStep)
{
    // C is selected, so deleting its parent A removes the focused node along with it.
    ViewFixture f(u"A(B C) D"_s);
    TModelWatch watch(f.tree.Model());
    f.tree.SetSelected(f.N(u"C"));
    f.tree.DeleteNode(f.N(u"A"));
    EXPECT_EQ(f.tree.Selected(), nullptr);
    EXPECT_FALSE(f.view.currentIndex().isValid());
    f.tree.SetSelected(f.N(u"D"));
    f.tree.ClearNodes();
    EXPECT_EQ(f.tree.Selected(), nullptr);
    EXPECT_FALSE(f.view.currentIndex().isValid());
    // The same tree is rebuilt after ClearNodes, and a click still selects the new node, so the
    // view follows nodes that did not exist when it was bound.
    BuildTree(f.tree, u"X Y"_s);
    f.Click(u"Y");
    EXPECT_EQ(f.tree.Selected(), f.N(u"Y"));
}
