/*
 * Checks TTagNode attribute conversions and tree lookups. Integers accept surrounding blanks, a
 * sign and the full 32-bit range, and anything else raises one fixed message. Booleans are true
 * only for "yes" or "true" in any case. Attribute names match without regard to case, and
 * out-of-range indexes give empty values or null. FindTag searches pre-order starting at the node
 * itself. Text attributes round-trip through GB18030.
 */
#include "MarkupTestUtil.h"

#include <gtest/gtest.h>

TEST(TagNode, IntegerAttributes)
{
    struct Case { QByteArray value; std::optional<int> expected; };
    const Case cases[] = {
        {"12", 12}, {"", 0}, {"0", 0}, {"-7", -7}, {"+3", 3}, {" 42 ", 42},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"x", std::nullopt}, {"1x", std::nullopt}, {"1 2", std::nullopt}, {"-", std::nullopt},
        {" ", std::nullopt}, {"2147483648", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"0x10", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const Case &c : cases) {
        TTagNode node(QByteArray("Node"));
        node.AddAttribute("NodeID", c.value);
        if (c.expected) {
            // The lowercase name still finds "NodeID".
            EXPECT_EQ(node.GetIntAttribute("nodeid"), *c.expected) << c.value.constData();
        } else {
            try {
                node.GetIntAttribute("NodeID");
                ADD_FAILURE() << "accepted " << c.value.constData();
            } catch (const TBidError &e) {
                EXPECT_EQ(e.message(), QStringLiteral(u"Param [NodeID] does not contain a valide integer"));
            }
        }
    }
    TTagNode empty(QByteArray("Node"));
    // A missing attribute reads as 0 instead of throwing.
    EXPECT_EQ(empty.GetIntAttribute("NodeID"), 0);
}

TEST(TagNode, BooleanAttributes)
{
    struct Case { QByteArray value; bool expected; };
    const Case cases[] = {
        {"YES", true}, {"yes", true}, {"true", true}, {"TRUE", true}, {"True", true},
        {"1", false}, {"", false}, {"false", false}, {"y", false}, {" true", false},
    };
    for (const Case &c : cases) {
        TTagNode node(QByteArray("Node"));
        node.AddAttribute("Finished", c.value);
        EXPECT_EQ(node.GetBoolAttribute("finished"), c.expected) << c.value.constData();
    }
    TTagNode node(QByteArray("Node"));
    EXPECT_FALSE(node.GetBoolAttribute("Finished"));
    node.AddBoolAttribute("Shared", true);
    // A second add appends a duplicate instead of replacing the first.
    node.AddBoolAttribute("Shared", false);
    EXPECT_EQ(node.AttributeValue(0), QByteArray("true"));
    EXPECT_EQ(node.AttributeValue(1), QByteArray("false"));
    // Returns the position of the n-th case-insensitive match, or -1 when there are fewer matches.
    EXPECT_EQ(node.IndexOfAttribute("SHARED", 1), 1);
    EXPECT_EQ(node.IndexOfAttribute("SHARED", 2), -1);
    EXPECT_EQ(node.AttributeName(5), QByteArray());
    EXPECT_EQ(node.AttributeValue(-1), QByteArray());
}

TEST(TagNode, FindTagIsPreOrderFromTheNodeItself)
{
    const TParseResult r = ParseText(
        "<Tree><SubTree><Node id=\"deep\"/></SubTree><Node id=\"second\"/></Tree>");
    ASSERT_TRUE(r.ok());
    // The search tests the starting node first, so "document" returns the root itself.
    EXPECT_EQ(r.root->FindTag("document"), r.root.get());
    // Pre-order reaches the Node inside SubTree before its later sibling.
    EXPECT_EQ(r.root->FindTag("NODE")->GetAttribute("id"), QByteArray("deep"));
    EXPECT_EQ(r.root->FindTag("NODE")->Parent()->Name(), QByteArray("SubTree"));
    EXPECT_EQ(r.root->FindTag("Missing"), nullptr);
    const TTagNode *tree = r.root->Child(0);
    EXPECT_EQ(tree->Child(1)->FindTag("node")->GetAttribute("id"), QByteArray("second"));
    // Indexes outside 0..ChildCount()-1 yield null.
    EXPECT_EQ(tree->Child(2), nullptr);
    EXPECT_EQ(tree->Child(-1), nullptr);
}

TEST(TagNode, TextAttributesAreGb18030)
{
    TTagNode node(QByteArray("Node"));
    // Includes a character outside the Basic Multilingual Plane, which must also survive the round
    // trip.
    node.AddTextAttribute("name", QStringLiteral(u"第一章 𠀀"));
    EXPECT_TRUE(node.GetAttribute("name").startsWith("\xB5\xDA\xD2\xBB\xD5\xC2"));
    EXPECT_EQ(node.GetTextAttribute("name"), QStringLiteral(u"第一章 𠀀"));
}
