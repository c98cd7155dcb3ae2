#pragma once

#include "CliCommand.h"

#include "library/TBidNode.h"

// One line of a listed tree: the node's caption after its indentation, its
// fields, and its marks.
inline QString CliNodeLine(const TBidNode *n, int depth)
{
    QString line = CliIndent(depth);
    line += n->Text();
    line += QStringLiteral(u" [id=%1 level=%2 type=%3 kind=%4]")
                .arg(n->NodeID())
                .arg(n->NodeLevel())
                .arg(n->NodeType())
                .arg(n->FileKind());
    if (n->Finished())
        line += QStringLiteral(u" finished");
    if (n->PageBreak())
        line += QStringLiteral(u" pagebreak");
    if (n->Shared())
        line += QStringLiteral(u" shared");
    return line;
}
