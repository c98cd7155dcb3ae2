/*
 * Builds the panel for the system library: it creates the library object, hands it with the
 * panel's title and hint to TBidLibFrame, and supplies the three box menus that the base class
 * asks for through FillBoxMenus. Each menu is filled by name from the main window's commands,
 * looked up through the given action lookup.
 */
#include "TBidSysLibFrame.h"

#include "library/TSysBidLib.h"

#include <QMenu>

TBidSysLibFrame::TBidSysLibFrame(QWidget *parent)
    : TBidLibFrame(new TSysBidLib, QStringLiteral(u"系统标书库"),
                   QStringLiteral(u"系统标书库（双击标题栏可自动调整大小）"), parent)
{
    setObjectName(QStringLiteral("BidSysLibFrame"));
}

TSysBidLib *TBidSysLibFrame::SysLib() const
{
    // The constructor passes a TSysBidLib to the base class, which is why this downcast is done
    // without a check.
    return static_cast<TSysBidLib *>(Library());
}

void TBidSysLibFrame::FillBoxMenus(const TActionLookup &a)
{
    // The menu names given here are the keys that BoxMenu later looks up.
    QMenu *data = AddBoxMenu(QStringLiteral("pmDataBox"));
    AddSubmenu(data, QStringLiteral(u"节点操作"), a, {"actCut", "actCopy", "actPaste", "actDelete"});
    AddSubmenu(data, QStringLiteral(u"调整级别"), a, {"actUpgrade", "actDegrade"});
    AddSubmenu(data, QStringLiteral(u"调整顺序"), a, {"actMoveUp", "actMoveDown"});
    AddActions(data, a,
               {nullptr, "actNewTitle", "actNewChildTitle", "actRenameTitle", nullptr, "actNewWordFile",
                "actNewExcelFile", "actHangup", nullptr, "actSearch", "actSaveAsTemp", nullptr, "actNodeInfo"});

    // The recycle box menu is a flat list without submenus and is the only one with actRevert and
    // actClearBox.
    QMenu *recycle = AddBoxMenu(QStringLiteral("pmRecycleBox"));
    AddActions(recycle, a, {"actCopy", "actDelete", "actRevert", "actClearBox", nullptr, "actNodeInfo"});

    // The cover box menu repeats the data box menu, with the same three submenus and the same
    // items, plus actInsertPicToFile before actSearch.
    QMenu *cover = AddBoxMenu(QStringLiteral("pmCoverBox"));
    AddSubmenu(cover, QStringLiteral(u"节点操作"), a, {"actCut", "actCopy", "actPaste", "actDelete"});
    AddSubmenu(cover, QStringLiteral(u"调整级别"), a, {"actUpgrade", "actDegrade"});
    AddSubmenu(cover, QStringLiteral(u"调整顺序"), a, {"actMoveUp", "actMoveDown"});
    AddActions(cover, a,
               {nullptr, "actNewTitle", "actNewChildTitle", "actRenameTitle", nullptr, "actNewWordFile",
                "actNewExcelFile", "actHangup", nullptr, "actInsertPicToFile", "actSearch", "actSaveAsTemp", nullptr,
                "actNodeInfo"});
}
