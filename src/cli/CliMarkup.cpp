// tendrix-cli markup check FILE: parses a markup file and lists its elements.
#include "CliCommand.h"

#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"
#include "platform/markup/TTagNode.h"
#include "platform/markup/TXMLStreamWriter.h"
#include "platform/markup/TXMLTagStringReader.h"

#include <QFile>

#include <vector>

namespace {

int markupCheck(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli markup check FILE\n";
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        err << QStringLiteral(u"无法打开文件：") << args.first() << " (" << file.errorString() << ")\n";
        return 1;
    }
    // The whole file is read at once and parsed as bytes; names and values are decoded from
    // GB18030 only when each line is printed.
    const QByteArray bytes = file.readAll();
    // Parsed elements become children of this made-up "Document" node, which is never printed
    // because the walk starts at its children.
    TTagNode root(QByteArray("Document"));
    // Only TBidError is caught; a parse error prints its message and ends the command with exit
    // code 1.
    try {
        TXMLTagStringReader reader(bytes);
        reader.Parse(root);
    } catch (const TBidError &e) {
        err << e.message() << '\n';
        return 1;
    }
    // Pre-order without recursion; depth 0 for the document's own elements.
    std::vector<std::pair<const TTagNode *, int>> pending;
    // Children are pushed last first so that the first child is popped first: for children A, B, C
    // the stack holds C, B, A, and A with its whole subtree prints before B.
    for (int i = root.ChildCount() - 1; i >= 0; --i)
        pending.emplace_back(root.Child(i), 0);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        QString line = CliIndent(depth);
        line += TextCodec::fromGb18030(node->Name());
        for (int a = 0; a < node->AttributeCount(); ++a) {
            // Each value goes through the XML writer's Escape before decoding, so it is shown the
            // way the writer would put it between the quotes.
            line += u' ' + TextCodec::fromGb18030(node->AttributeName(a)) + QStringLiteral(u"=\"")
                + TextCodec::fromGb18030(TXMLStreamWriter::Escape(node->AttributeValue(a))) + u'"';
        }
        out << line << '\n';
        // The same reverse push one level deeper keeps the output in document order.
        for (int i = node->ChildCount() - 1; i >= 0; --i)
            pending.emplace_back(node->Child(i), depth + 1);
    }
    return 0;
}

const TCliRegistration registration({
    {QStringLiteral(u"markup"), QStringLiteral(u"check")},
    QStringLiteral(u"FILE"),
    QStringLiteral(u"parse a markup file (GB18030) and list its elements and attributes"),
    markupCheck,
});

} // namespace
