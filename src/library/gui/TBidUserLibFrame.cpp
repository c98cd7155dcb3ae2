/*
 * Sets up the user library panel. The constructor gives the base frame a new user library and two
 * captions, a short one and one that says a double click on the title bar maximizes. FillBoxMenus
 * builds one named pop-up menu per box from the action lookup. The data, current bid and template
 * boxes share one base layout, and the latter two then append their own commands. The recycle,
 * share and archive boxes each get a shorter list of their own.
 */
#include "TBidUserLibFrame.h"

#include "library/TUserBidLib.h"

#include <QMenu>

TBidUserLibFrame::TBidUserLibFrame(QWidget *parent)
    : TBidLibFrame(new TUserBidLib, QStringLiteral(u"用户标书库"),
                   QStringLiteral(u"用户标书库（双击标题栏可最大化）"), parent)
{
    setObjectName(QStringLiteral("BidUserLibFrame"));
}

// The cast depends on the constructor having handed the base a TUserBidLib.
TUserBidLib *TBidUserLibFrame::UserLib() const
{
    return static_cast<TUserBidLib *>(Library());
}

void TBidUserLibFrame::FillBoxMenus(const TActionLookup &a)
{
    // The data box menu; the current bid box and the template box start from
    // it until their own commands join.
    for (const QString &name : {QStringLiteral("pmDataBox"), QStringLiteral("pmProjectBox"),
                                QStringLiteral("pmTemplateBox")}) {
        QMenu *menu = AddBoxMenu(name);
        AddSubmenu(menu, QStringLiteral(u"节点操作"), a,
                   {"actCut", "actPaste", "actCopy", "actDelete", "actShare", "actNoShare"});
        AddSubmenu(menu, QStringLiteral(u"调整级别"), a, {"actUpgrade", "actDegrade"});
        AddSubmenu(menu, QStringLiteral(u"调整顺序"), a, {"actMoveUp", "actMoveDown"});
        AddActions(menu, a,
                   {nullptr, "actNewTitle", "actNewChildTitle", "actRenameTitle", nullptr, "actNewWordFile",
                    "actNewExcelFile", "actHangup", nullptr, "actSaveAsTemp", "actSearch", nullptr, "actNodeInfo"});
    }
    // The projects' own commands in the current bid box, the manager in the template box.
    AddActions(BoxMenu(QStringLiteral("pmProjectBox")), a,
               {nullptr, "actNewBidPrj", "actCreateBidDoc", "actCheckBid", "actExportBid", "actExportPdf", "actPackBid"});
    // BoxMenu finds menus by the names the loop registered, so these extras must come after the
    // loop, and they land after the shared items.
    AddActions(BoxMenu(QStringLiteral("pmTemplateBox")), a, {nullptr, "actTempManage"});

    QMenu *recycle = AddBoxMenu(QStringLiteral("pmRecycleBox"));
    AddActions(recycle, a, {"actCopy", "actDelete", "actRevert", "actClearBox", nullptr, "actNodeInfo"});

    QMenu *share = AddBoxMenu(QStringLiteral("pmShareBox"));
    AddActions(share, a, {"actCopy", nullptr, "actNodeInfo"});

    // Only the archive box offers the two sort commands.
    QMenu *archive = AddBoxMenu(QStringLiteral("pmArchiversBox"));
    AddActions(archive, a,
               {"actCopy", "actDelete", nullptr, "actSortByTime", "actSortByPrjLX", nullptr, "actSaveAsTemp",
                "actNodeInfo"});
}
