// Fuzz entry point of the markup reader: any bytes end in a parsed document
// or in the reader's error, never in a crash or a hang.
#include "platform/core/BidError.h"
#include "platform/markup/TTagNode.h"
#include "platform/markup/TXMLStreamWriter.h"
#include "platform/markup/TXMLTagStringReader.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

// Writes a parsed document back with the writer and parses that again: the
// second parse must succeed and give the same elements and attributes.
void writeTree(TXMLStreamWriter &w, const TTagNode &node)
{
    struct Frame { const TTagNode *node; int next; };
    std::vector<Frame> stack{{&node, -1}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.next < 0) {
            w.WriteTag(f.node->Name(), xtkStart, true);
            for (int i = 0; i < f.node->AttributeCount(); ++i)
                w.WriteAttribute(f.node->AttributeName(i), f.node->AttributeValue(i));
            w.CloseTag(xtkStart);
            f.next = 0;
        }
        if (f.next < f.node->ChildCount()) {
            const TTagNode *child = f.node->Child(f.next++);
            stack.push_back({child, -1});
        } else {
            w.WriteTag(f.node->Name(), xtkEnd);
            stack.pop_back();
        }
    }
}

bool sameTree(const TTagNode &a, const TTagNode &b)
{
    std::vector<std::pair<const TTagNode *, const TTagNode *>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x->Name() != y->Name() || x->AttributeCount() != y->AttributeCount()
            || x->ChildCount() != y->ChildCount())
            return false;
        for (int i = 0; i < x->AttributeCount(); ++i)
            if (x->AttributeName(i) != y->AttributeName(i) || x->AttributeValue(i) != y->AttributeValue(i))
                return false;
        for (int i = 0; i < x->ChildCount(); ++i)
            pending.emplace_back(x->Child(i), y->Child(i));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TTagNode root(QByteArray("Document"));
    try {
        TXMLTagStringReader(bytes).Parse(root);
    } catch (const TBidError &) {
        return 0;
    }
    // The element (after an optional declaration) written again parses to the same tree.
    const TTagNode *element = root.Child(root.ChildCount() - 1);
    if (!element || element->Name() == "?xml")
        return 0;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TXMLStreamWriter writer(&buffer);
    writeTree(writer, *element);
    TTagNode again(QByteArray("Document"));
    try {
        TXMLTagStringReader(buffer.data()).Parse(again);
    } catch (const TBidError &) {
        std::abort();
    }
    if (again.ChildCount() != 1 || !sameTree(*element, *again.Child(0)))
        std::abort();
    return 0;
}
