/*
 * Implements the markup tree node and the two helpers its lookups use: SameName for ASCII
 * case-blind name matching and ParseMarkupInt for integer values. Attributes stay raw bytes; the
 * typed getters and setters convert through GB18030 text, decimal digits or "true"/"false", and
 * the getters read through IndexOfAttribute, so a missing attribute reads as empty. Destruction
 * and FindTag walk the tree with an explicit stack instead of recursion.
 */
#include "TTagNode.h"

#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"

#include <limits>
#include <optional>

bool SameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        uchar x = uchar(a[i]);
        uchar y = uchar(b[i]);
        // Only A–Z are lowered, so bytes of GB18030 characters must match exactly.
        if (x == y)
            continue;
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

std::optional<int> ParseMarkupInt(QByteArrayView text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    bool negative = false;
    if (b < e && (text[b] == '+' || text[b] == '-')) {
        negative = text[b] == '-';
        ++b;
    }
    if (b == e)
        return std::nullopt;
    // The magnitude is kept in 64 bits and cut off once it passes 2147483648, the one value
    // allowed only with a minus sign: "-2147483648" passes, "2147483648" is refused by the range
    // test below, and longer digit strings stop before they can overflow.
    qint64 value = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

TTagNode::~TTagNode()
{
    // Free the subtree without recursion: parsed markup may be nested very deeply.
    std::vector<std::unique_ptr<TTagNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        // Each node's children are moved onto the stack before the node goes out of scope, so its
        // own destructor finds an empty child list and has nothing to recurse into.
        std::unique_ptr<TTagNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto &child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

TTagNode *TTagNode::AddChild(std::unique_ptr<TTagNode> node)
{
    // Ownership moves into this node; the returned pointer stays valid as long as this node keeps
    // the child.
    node->m_parent = this;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

void TTagNode::AddIntAttribute(QByteArray name, qint64 value)
{
    AddAttribute(std::move(name), QByteArray::number(value));
}

void TTagNode::AddBoolAttribute(QByteArray name, bool value)
{
    AddAttribute(std::move(name), value ? QByteArray("true") : QByteArray("false"));
}

void TTagNode::AddTextAttribute(QByteArray name, const QString &value)
{
    AddAttribute(std::move(name), TextCodec::toGb18030(value));
}

QByteArray TTagNode::AttributeName(int i) const
{
    return i >= 0 && i < AttributeCount() ? m_attributes[size_t(i)].name : QByteArray();
}

QByteArray TTagNode::AttributeValue(int i) const
{
    return i >= 0 && i < AttributeCount() ? m_attributes[size_t(i)].value : QByteArray();
}

int TTagNode::IndexOfAttribute(QByteArrayView name, int occurrence) const
{
    if (occurrence < 0)
        return -1;
    for (size_t i = 0; i < m_attributes.size(); ++i) {
        // occurrence is counted down only on matching names, so occurrence 1 returns the second
        // matching attribute.
        if (SameName(m_attributes[i].name, name) && occurrence-- == 0)
            return int(i);
    }
    return -1;
}

QByteArray TTagNode::GetAttribute(QByteArrayView name, int occurrence) const
{
    return AttributeValue(IndexOfAttribute(name, occurrence));
}

QString TTagNode::GetTextAttribute(QByteArrayView name, int occurrence) const
{
    return TextCodec::fromGb18030(GetAttribute(name, occurrence));
}

bool TTagNode::GetBoolAttribute(QByteArrayView name, int occurrence) const
{
    const QByteArray value = GetAttribute(name, occurrence);
    return SameName(value, "true") || SameName(value, "yes");
}

int TTagNode::GetIntAttribute(QByteArrayView name, int occurrence) const
{
    const QByteArray value = GetAttribute(name, occurrence);
    // An empty value is taken as 0 before parsing, since ParseMarkupInt refuses empty text; a
    // value of only blanks is not empty here and raises.
    if (value.isEmpty())
        return 0;
    if (const std::optional<int> number = ParseMarkupInt(value))
        return *number;
    throw TBidError(QStringLiteral(u"Param [") + TextCodec::fromGb18030(name.toByteArray())
                    + QStringLiteral(u"] does not contain a valide integer"));
}

const TTagNode *TTagNode::FindTag(QByteArrayView name) const
{
    // Pre-order without recursion.
    std::vector<const TTagNode *> pending{this};
    while (!pending.empty()) {
        const TTagNode *node = pending.back();
        pending.pop_back();
        if (SameName(node->m_name, name))
            return node;
        // Children are pushed last to first so the first child is popped next, keeping document
        // order.
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.push_back(it->get());
    }
    return nullptr;
}

TTagNode *TTagNode::FindTag(QByteArrayView name)
{
    // Removing const only gives back the mutability the caller already has on this node.
    return const_cast<TTagNode *>(std::as_const(*this).FindTag(name));
}
