// The recent-node lists: newest first, eight entries, deleted nodes known without touching them.
#include "library/TBidSingleTree.h"
#include "library/TBidTreeModel.h"
#include "library/TRecentNodes.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

QStringList Captions(const TRecentNodes &list)
{
    QStringList captions;
    for (TBidNode *n : list.Nodes())
        captions << n->Text();
    return captions;
}

} // namespace

TEST(RecentNodes, NewNodesGoOnTopAndTheOldestDropsOutOfAFullList)
{
    TBidSingleTree tree;
    QList<TBidNode *> nodes;
    for (int i = 1; i <= 10; ++i)
        nodes << tree.AppendNode(nullptr, QString::number(i));
    TRecentNodes list(8);
    int changes = 0;
    list.OnListChanged = [&changes](const TRecentNodes &) { ++changes; };
    EXPECT_EQ(list.Add(nullptr), -1);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list.Add(nodes[i]), 0);
    EXPECT_EQ(changes, 9);
    EXPECT_EQ(Captions(list), (QStringList{u"9"_qs, u"8"_qs, u"7"_qs, u"6"_qs, u"5"_qs, u"4"_qs, u"3"_qs, u"2"_qs}));
    // A listed node changes places with the top entry.
    EXPECT_EQ(list.Add(nodes[4]), -1);
    EXPECT_EQ(Captions(list), (QStringList{u"5"_qs, u"8"_qs, u"7"_qs, u"6"_qs, u"9"_qs, u"4"_qs, u"3"_qs, u"2"_qs}));
    // A deleted entry makes room before a live one is pushed out.
    tree.DeleteNode(nodes[6]);
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.Add(nodes[9]), 0);
    EXPECT_EQ(Captions(list), (QStringList{u"10"_qs, u"5"_qs, u"8"_qs, u"6"_qs, u"9"_qs, u"4"_qs, u"3"_qs, u"2"_qs}));
}

TEST(RecentNodes, OpeningADeletedNodeSaysSoAndKeepsTheEntry)
{
    TScriptedPrompt prompt;
    auto tree = std::make_unique<TBidSingleTree>();
    TBidNode *a = tree->AppendNode(nullptr, u"A"_qs);
    TBidNode *b = tree->AppendNode(nullptr, u"B"_qs);
    TRecentNodes list(8);
    QList<TBidNode *> opened;
    list.OnOpenNode = [&opened](TBidNode *n) { opened << n; };
    list.Add(a);
    list.Add(b);
    list.Open(1);
    EXPECT_EQ(opened, QList<TBidNode *>{a});
    EXPECT_EQ(list.Node(0), a);
    list.Open(7); // beyond the end: nothing
    EXPECT_EQ(opened.size(), 1);

    tree.reset(); // the whole tree goes
    list.Open(0);
    EXPECT_EQ(prompt.lastText(), u"该节点已不存在"_qs);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(list.Count(), 2);
    list.Prune();
    EXPECT_EQ(list.Count(), 0);
}
