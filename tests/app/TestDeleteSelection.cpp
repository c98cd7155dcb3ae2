// Deleting always takes the node the user sees as the current one, however
// it became current, and the recycle box gets exactly that node back.
#include "LibraryAppFixture.h"

#include "library/TBidRecycleBox.h"

#include <QMenu>
#include <QTest>

namespace {

// A point of `node`'s row in `view` where the hit test gives `kind`.
QPoint SpotOf(TBidTreeView *view, TBidNode *node, THitKind kind)
{
    const QRect row = view->NodeRect(node);
    for (int x = 0; x < view->viewport()->width(); ++x) {
        TBidNode *hit = nullptr;
        const QPoint p(x, row.center().y());
        if (view->HitTest(p, &hit) == kind && hit == node)
            return p;
    }
    ADD_FAILURE() << "no such spot on " << node->Text().toStdString();
    return {};
}

} // namespace

TEST_F(LibraryAppTest, DeleteRecyclesTheCurrentNodeWhicheverWayItBecameCurrent)
{
    ASSERT_TRUE(Start());
    const int userId = BidUserManage().UserID;
    auto newFileRow = [&] {
        return Db::Exec(UserDb(), QStringLiteral("INSERT INTO Sys_UserBidLib (UserID, FileData) VALUES (?, x'00')"),
                        {userId})
            .lastInsertId()
            .toInt();
    };
    TBidDataBox *box = UserBox(2);
    TBidTree *tree = box->Tree();
    TBidTreeView *view = ViewOf(box);
    TBidRecycleBox *recycle = UserLib().RecycleBox();

    struct Move
    {
        const char *label;
        // Makes the node `b` current after a click on the caption of `a`;
        // returns the node that is then current.
        std::function<TBidNode *(TBidNode *a, TBidNode *b)> run;
    };
    const auto click = [&](TBidNode *node, THitKind kind) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, SpotOf(view, node, kind));
    };
    const Move moves[] = {
        {"a click in the indentation left of B", [&](TBidNode *, TBidNode *b) { click(b, THitKind::Indent); return b; }},
        {"a click on B's expand button", [&](TBidNode *, TBidNode *b) { click(b, THitKind::Button); return b; }},
        {"a click on B's icon", [&](TBidNode *, TBidNode *b) { click(b, THitKind::Icon); return b; }},
        {"a click beside B's caption", [&](TBidNode *, TBidNode *b) { click(b, THitKind::RightOfLabel); return b; }},
        {"the Down key", [&](TBidNode *, TBidNode *b) { QTest::keyClick(view, Qt::Key_Down); return b; }},
        {"the program", [&](TBidNode *, TBidNode *b) { tree->SetSelected(b); return b; }},
        {"the recent user nodes menu",
         [&](TBidNode *, TBidNode *b) {
             RecentUserNodes().Add(b);
             auto *menu = Form().findChild<QMenu *>(QStringLiteral("mnuRecentUser"));
             for (QAction *item : menu->actions())
                 if (item->text() == b->Text())
                     item->trigger();
             return b;
         }},
        {"a new title", [&](TBidNode *, TBidNode *) {
             Trigger("actNewTitle");
             return tree->Selected();
         }},
    };

    for (const Move &move : moves) {
        SCOPED_TRACE(move.label);
        tree->ClearNodes();
        const int fileA = newFileRow();
        const int fileC = newFileRow();
        box->LoadNodes(QStringLiteral("<Tree><Node name=\"P\" NodeType=\"0\">"
                                      "<Node name=\"A\" NodeType=\"1\" NodeID=\"%1\"></Node>"
                                      "<Node name=\"B\" NodeType=\"0\"><Node name=\"C\" NodeType=\"1\" NodeID=\"%2\">"
                                      "</Node></Node></Node></Tree>")
                           .arg(fileA)
                           .arg(fileC)
                           .toUtf8(),
                       nullptr);
        TBidNode *p = tree->Model()->First();
        tree->Expand(p);
        Focus(box);
        TBidNode *a = p->Child(0);
        TBidNode *b = p->Child(1);
        click(a, THitKind::Label);
        ASSERT_EQ(tree->Selected(), a);

        TBidNode *current = move.run(a, b);
        ASSERT_TRUE(current);
        ASSERT_EQ(tree->Selected(), current);
        ASSERT_NE(current, a);
        const QString before = Outline(tree->Model());
        const QString caption = current->Text();
        prompt.nextAnswer(TMsgAnswer::Yes);
        Focus(box);
        ASSERT_TRUE(Trigger("actDelete"));

        // The node that left the tree is the one in the recycle box; A stays.
        ASSERT_EQ(recycle->Tree()->Model()->TopCount(), 1);
        EXPECT_EQ(recycle->Tree()->Model()->First()->Text(), caption);
        EXPECT_EQ(tree->Model()->First()->Child(0), a);
        EXPECT_FALSE(Outline(tree->Model()).contains(caption));

        // Putting it back gives the tree as it was, and every file row is still there.
        recycle->Tree()->SetSelected(recycle->Tree()->Model()->First());
        recycle->RevertEntry();
        EXPECT_TRUE(recycle->Tree()->Model()->IsEmpty());
        EXPECT_EQ(Outline(tree->Model()), before);
        for (const int id : {fileA, fileC})
            EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE NodeID = ?"), {id})
                          .toInt(),
                      1);
    }
}
