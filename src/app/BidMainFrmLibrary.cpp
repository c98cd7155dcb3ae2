// The library area of the main window: the two library panels in the dock
// panel, their arrangements and visibility, and the recent-node submenus.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidMainCommands.h"
#include "BidSplitter.h"
#include "BidApplication.h"
#include "SetSysInfoFrm.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidLibGlobals.h"
#include "library/TBidBox.h"
#include "library/TBidDataBox.h"
#include "library/TBidLib.h"
#include "library/TBidTree.h"
#include "library/TRecentNodes.h"
#include "library/gui/TBidLibFrame.h"
#include "library/gui/TBidTreeView.h"
#include "platform/core/BidError.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

TBidMainForm::~TBidMainForm()
{
    // The callbacks set in SetLibraryFrames capture this window, so they are cleared before the
    // window is destroyed.
    for (TRecentNodes *list : {&RecentSysNodes(), &RecentUserNodes()}) {
        list->OnListChanged = nullptr;
        list->OnOpenNode = nullptr;
    }
}

TBidLibFrame *TBidMainForm::SysLibFrame() const
{
    // This is null when no frame has been set or the frame has been deleted.
    return static_cast<TBidLibFrame *>(m_sysFrame.data());
}

TBidLibFrame *TBidMainForm::UserLibFrame() const
{
    return static_cast<TBidLibFrame *>(m_userFrame.data());
}

void TBidMainForm::SetLibraryFrames(TBidLibFrame *sysFrame, TBidLibFrame *userFrame)
{
    m_sysFrame = sysFrame;
    m_userFrame = userFrame;
    // Both frames start in the splitter. ApplyLayout later moves them into the tabs or back again.
    m_libSplitter->addWidget(sysFrame);
    m_libSplitter->addWidget(userFrame);
    for (TBidLibFrame *frame : {sysFrame, userFrame}) {
        // Double-clicking a frame's title changes the other panel's visibility; see PullPanel.
        connect(frame, &TBidLibFrame::titleDoubleClicked, this, [this, frame] { PullPanel(frame); });
        connect(frame, &TBidLibFrame::closeRequested, this, [this, frame] {
            if (frame == m_sysFrame)
                SetSysLibVisible(false);
            else
                SetUserLibVisible(false);
        });
        connect(frame, &TBidLibFrame::setupBoxesRequested, this,
                [this, frame] { OpenSettings(frame == m_sysFrame ? 2 : 3); });
        // The frame builds its menus from the shared actions, looked up by name.
        frame->BuildMenus([this](const char *name) { return Actions()[name]; });
        // The keys of the node commands belong to the library panels: with
        // the focus in a document, Ctrl+I italicises, F2 edits a cell, Del
        // deletes text, and no node command takes the key away.
        for (const char *name : {"actCut", "actCopy", "actPaste", "actDelete", "actShare", "actNoShare", "actRevert",
                                 "actNewTitle", "actNewChildTitle", "actRenameTitle", "actNodeInfo", "actNewWordFile",
                                 "actNewExcelFile", "actHangup"}) {
            QAction *action = Actions()[name];
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // Adding the action to the frame makes its shortcut work only while the focus is
            // inside that frame.
            frame->addAction(action);
        }
    }

    // Each recent-nodes list rebuilds its own submenu and opens nodes through ShowNode.
    RecentSysNodes().OnListChanged = [this](const TRecentNodes &list) { RebuildRecentMenu(m_recentSys, list); };
    RecentUserNodes().OnListChanged = [this](const TRecentNodes &list) { RebuildRecentMenu(m_recentUser, list); };
    RecentSysNodes().OnOpenNode = [this](TBidNode *node) { ShowNode(node); };
    RecentUserNodes().OnOpenNode = [this](TBidNode *node) { ShowNode(node); };
}

// --- arrangements ----------------------------------------------------------------

void TBidMainForm::ApplyLayout(int style)
{
    // The style is stored even when the frames are missing or the style is outside 0 to 2, and
    // then nothing moves. Style 0 stacks the panels vertically, 1 puts them side by side, and 2
    // uses tabs.
    m_layoutStyle = style;
    if (!m_sysFrame || !m_userFrame || style < 0 || style > 2)
        return; // nothing is docked anew
    // While m_docking is set, PullPanel ignores title double-clicks caused by the rearrangement.
    m_docking = true;
    // The panels leave their old place first.
    while (m_pcBidLib->count() > 0)
        m_pcBidLib->removeTab(0);
    if (style == 2) {
        m_libSplitter->hide();
        m_pcBidLib->show();
        m_pcBidLib->addTab(m_sysFrame, QStringLiteral(u"系统标书库"));
        m_pcBidLib->addTab(m_userFrame, QStringLiteral(u"用户标书库"));
        // In tabs the tab labels name the panels, so the title bars are hidden.
        SysLibFrame()->SetTitleBarVisible(false);
        UserLibFrame()->SetTitleBarVisible(false);
    } else {
        m_pcBidLib->hide();
        m_libSplitter->setOrientation(style == 0 ? Qt::Vertical : Qt::Horizontal);
        m_libSplitter->insertWidget(0, m_sysFrame);
        m_libSplitter->insertWidget(1, m_userFrame);
        m_libSplitter->show();
        SysLibFrame()->SetTitleBarVisible(true);
        UserLibFrame()->SetTitleBarVisible(true);
        const int extent = style == 0 ? m_libSplitter->height() : m_libSplitter->width();
        // Each panel gets half of the extent and at least 100. For example, 301 splits into 150
        // and 151, and 150 gives 100 and 100.
        m_libSplitter->setSizes({qMax(extent / 2, 100), qMax(extent - extent / 2, 100)});
        // Side by side needs room for two panels.
        if (style == 1 && m_pnlBidLib->width() < 460)
            m_pnlBidLib->setFixedWidth(460);
        else if (style == 0 && m_pnlBidLib->width() >= 460)
            m_pnlBidLib->setFixedWidth(300);
    }
    // Each panel's visibility is applied again in its new place.
    PlacePanel(SysLibFrame(), m_sysVisible);
    PlacePanel(UserLibFrame(), m_userVisible);
    UpdateLibraryPanel();
    m_docking = false;
}

void TBidMainForm::PlacePanel(TBidLibFrame *frame, bool visible)
{
    if (!frame)
        return;
    // A panel in the tabs has its tab hidden. Anywhere else the frame itself is hidden.
    const int tab = m_pcBidLib->indexOf(frame);
    if (tab >= 0) {
        m_pcBidLib->setTabVisible(tab, visible); // the page control shows its current page
    } else {
        frame->setVisible(visible);
    }
}

void TBidMainForm::UpdateLibraryPanel()
{
    // The stored setting takes precedence over the style remembered here. In tab style the panel
    // area's visibility is left as it is.
    const int style = BidSysInfo() ? BidSysInfo()->ResLayoutStyle() : m_layoutStyle;
    if (style != 2)
        m_pnlBidLib->setVisible(m_sysVisible || m_userVisible);
}

void TBidMainForm::SetSysLibVisible(bool visible)
{
    m_sysVisible = visible;
    PlacePanel(SysLibFrame(), visible);
    // The choice is also saved in the system settings when they exist.
    if (BidSysInfo())
        BidSysInfo()->SetShowSysLib(visible);
    // The area is shown explicitly because UpdateLibraryPanel does not change it in tab style.
    if (visible)
        m_pnlBidLib->show();
    UpdateLibraryPanel();
}

void TBidMainForm::SetUserLibVisible(bool visible)
{
    m_userVisible = visible;
    PlacePanel(UserLibFrame(), visible);
    if (BidSysInfo())
        BidSysInfo()->SetShowUserLib(visible);
    if (visible)
        m_pnlBidLib->show();
    UpdateLibraryPanel();
}

void TBidMainForm::PullPanel(TBidLibFrame *frame)
{
    if (m_docking)
        return;
    if (frame == m_sysFrame) {
        const bool showSys = BidSysInfo() ? BidSysInfo()->ShowSysLib() : m_sysVisible;
        // The user panel is shown if the system library is set to be shown and the user panel is
        // hidden; otherwise it is hidden. So with both visible, the user panel goes, and a second
        // double-click brings it back.
        SetUserLibVisible(showSys && !m_userVisible);
    } else if (frame == m_userFrame) {
        const bool showUser = BidSysInfo() ? BidSysInfo()->ShowUserLib() : m_userVisible;
        SetSysLibVisible(showUser && !m_sysVisible);
    }
}

void TBidMainForm::ToggleLibraryArea()
{
    // This hides the area if it is shown and shows it if it is hidden.
    m_pnlBidLib->setVisible(m_pnlBidLib->isHidden());
}

// --- recent nodes ------------------------------------------------------------------

void TBidMainForm::RebuildRecentMenu(QMenu *menu, const TRecentNodes &list)
{
    if (!menu)
        return;
    // The menu is cleared and rebuilt, one item per node in list order. An item's position becomes
    // the index that OpenRecentEntry passes to Open.
    menu->clear();
    for (TBidNode *node : list.Nodes()) {
        QAction *item = menu->addAction(node->Text());
        connect(item, &QAction::triggered, this, [this, item] { OpenRecentEntry(item); });
    }
}

void TBidMainForm::OpenRecentEntry(QAction *item)
{
    for (auto [menu, list] : {std::pair{m_recentUser, &RecentUserNodes()}, std::pair{m_recentSys, &RecentSysNodes()}}) {
        // The user menu is searched first. An item found in neither menu is ignored.
        const int index = menu->actions().indexOf(item);
        if (index >= 0) {
            list->Open(index);
            return;
        }
    }
}

void TBidMainForm::ShowNode(TBidNode *node)
{
    // A node not in a TBidTree owned by a TBidBox is not shown.
    auto *tree = qobject_cast<TBidTree *>(TBidSingleTree::TreeOf(node));
    auto *box = tree ? dynamic_cast<TBidBox *>(tree->Owner()) : nullptr;
    if (!box)
        return;
    // A box of kind 0 belongs to the system frame, and any other kind belongs to the user frame.
    TBidLibFrame *frame = box->LibKind() == 0 ? SysLibFrame() : UserLibFrame();
    if (frame)
        frame->ShowBox(box);
    // After selection, a data box with the open hook set opens the node's file. Otherwise the node
    // is only added to its recent list.
    tree->SetSelected(node);
    // The node is opened again, which also puts it at the top of its list.
    if (auto *dataBox = qobject_cast<TBidDataBox *>(box); dataBox && OpenNodeFileHook())
        dataBox->OpenNodeFile(node);
    else
        RecentNodesOf(*box).Add(node);
}

// --- settings ----------------------------------------------------------------------

void TBidMainForm::OpenSettings(int page)
{
    TSetSysInfoForm dialog(this, this);
    try {
        // The dialog opens at the given page. Errors are shown, and the commands are updated
        // afterwards in either case.
        dialog.Execute(page);
    } catch (const TBidError &e) {
        TBidApplication::ShowError(e.message());
    }
    UpdateCommands();
}
