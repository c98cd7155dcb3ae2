#pragma once

#include "library/TBidNode.h"
#include "library/TBidSingleTree.h"
#include "library/TBidTreeOwner.h"

#include <QStringList>

// A box stand-in for tests: answers every question with `allow` (or per
// question through `refuse`), records the questions asked, and names its box.
class TTestOwner : public TBidTreeOwner
{
public:
    TTestOwner(int libKind = 1, int boxId = 2) : libKind(libKind), boxId(boxId) {}

    bool allow = true;
    QStringList refuse;    // names of the questions answered false
    QStringList asked;     // "CanAddNode:<caption>", ...
    const TBidSingleTree *ownTree = nullptr; // accepts drags only from this tree when set
    int libKind;
    int boxId;

    bool CanAddNode(TBidNode *n) override { return Ask(u"CanAddNode", n); }
    bool CanAddChildNode(TBidNode *n) override { return Ask(u"CanAddChildNode", n); }
    bool CanInsertNode(TBidNode *n) override { return Ask(u"CanInsertNode", n); }
    bool CanDeleteNode(TBidNode *n) override { return Ask(u"CanDeleteNode", n); }
    bool CanUpgradeNode(TBidNode *n) override { return Ask(u"CanUpgradeNode", n); }
    bool CanDegradeNode(TBidNode *n) override { return Ask(u"CanDegradeNode", n); }
    bool CanMoveNodeUp(TBidNode *n) override { return Ask(u"CanMoveNodeUp", n); }
    bool CanMoveNodeDown(TBidNode *n) override { return Ask(u"CanMoveNodeDown", n); }
    bool CanDragNode(TBidNode *n, TBidNode *) override { return Ask(u"CanDragNode", n); }
    bool CanDropNode(TBidNode *n, TBidNode *, bool) override { return Ask(u"CanDropNode", n); }
    bool AcceptsDragFrom(const TBidSingleTree *source) const override
    {
        return ownTree ? source == ownTree : source != nullptr;
    }
    int BoxID() const override { return boxId; }
    int LibKind() const override { return libKind; }

private:
    bool Ask(const char16_t *question, TBidNode *node)
    {
        const QString q = QString::fromUtf16(question);
        asked << q + u':' + (node ? node->Text() : QStringLiteral(u"<null>"));
        return allow && !refuse.contains(q);
    }
};
