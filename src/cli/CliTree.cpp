// tendrix-cli tree dump FILE: loads node markup into a tree and lists its nodes.
#include "CliCommand.h"
#include "CliNodeLine.h"

#include "library/TBidNode.h"
#include "library/TBidSingleTree.h"
#include "library/TBidTreeModel.h"
#include "library/TBidTreeStream.h"

#include "platform/core/BidError.h"

#include <QFile>

#include <vector>

// Each node is printed on a line of its own by CliNodeLine, with top-level nodes at depth 0 and
// each child one deeper than its parent.
void CliPrintTree(const TBidSingleTree &tree, QTextStream &out)
{
    // Tree order without recursion; depth kept on the stack, not recounted per node.
    std::vector<std::pair<const TBidNode *, int>> pending;
    // Top nodes are pushed last-first so that the first one is popped first; children are pushed
    // the same way, which gives tree order: a parent, then all of its subtree, then its next
    // sibling.
    for (int i = tree.Model()->TopCount() - 1; i >= 0; --i)
        pending.emplace_back(tree.Model()->Top(i), 0);
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        for (int i = n->ChildCount() - 1; i >= 0; --i)
            pending.emplace_back(n->Child(i), depth + 1);
        // The node is printed after its children are pushed, but they are only popped on later
        // turns, so it still comes before them.
        out << CliNodeLine(n, depth) << '\n';
    }
}

namespace {

int treeDump(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli tree dump FILE\n";
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        err << QStringLiteral(u"无法打开文件：") << args.first() << " (" << file.errorString() << ")\n";
        return 1;
    }
    TBidSingleTree tree;
    TBidTreeStream stream(&tree);
    try {
        // A load that fails with TBidError is reported below with exit code 1; any other exception
        // goes up to main's handlers.
        stream.Load(&file, nullptr, true);
    } catch (const TBidError &e) {
        err << e.message() << '\n';
        return 1;
    }
    CliPrintTree(tree, out);
    return 0;
}

const TCliRegistration registration({
    {QStringLiteral(u"tree"), QStringLiteral(u"dump")},
    QStringLiteral(u"FILE"),
    QStringLiteral(u"load node markup (GB18030) into a tree and list its nodes in tree order"),
    treeDump,
});

} // namespace
