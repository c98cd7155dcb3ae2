// Fuzz entry point of the tree loader: any bytes end in a tree or in the
// reader's message, never in a crash or a hang; a loaded tree written again
// loads to the same shape.
#include "library/TBidSingleTree.h"
#include "library/TBidTreeModel.h"
#include "library/TBidTreeStream.h"

#include "platform/core/BidError.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray Shape(const TBidTreeModel &model)
{
    QByteArray shape;
    for (TBidNode *n = model.First(); n; n = n->NextInTreeOrder())
        shape += QByteArray::number(n->Depth()) + ':' + n->Text().toUtf8() + ';';
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TBidSingleTree tree;
    TBidTreeStream stream(&tree);
    try {
        stream.LoadBytes(bytes, nullptr, true);
    } catch (const TBidError &) {
        if (!tree.Model()->IsEmpty())
            std::abort();
        return 0;
    }
    stream.HeaderBoxID();
    stream.HeaderLibID();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    stream.WriteTree(&buffer);
    TBidSingleTree again;
    try {
        TBidTreeStream(&again).LoadBytes(buffer.data(), nullptr, true);
    } catch (const TBidError &) {
        std::abort();
    }
    if (Shape(*again.Model()) != Shape(*tree.Model()))
        std::abort();
    return 0;
}
