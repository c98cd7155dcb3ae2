/*
 * Builds the one main window: the menus and toolbar from the shared action table, and a central
 * area of the library dock panel, a splitter and the editor panel. It also builds a four-panel
 * status bar. The constructor's order matters: the actions exist before the menus and toolbar look
 * them up, and m_commands and the editor exist before the Wire functions use them. Status tips are
 * routed to the first status panel. Closing asks for confirmation and then consults
 * OnConfirmedExit.
 */
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"
#include "BidSplitter.h"

#include "platform/core/Prompt.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

// This title also serves as the application's display name and as the error box title.
QString TBidMainForm::AppTitle()
{
    return QStringLiteral(u"Kavio标书编制系统3.0（承包商投标版）");
}

// m_actions is made in the initializer, so every action exists before the Build functions fetch
// them by name; the actions' QObject parent is this window.
TBidMainForm::TBidMainForm(QWidget *parent) : QMainWindow(parent), m_actions(std::make_unique<TBidActions>(this))
{
    InitAppResources();
    setObjectName(QStringLiteral("BidMainForm"));
    setWindowTitle(AppTitle());
    if (QFile::exists(QStringLiteral(":/icons/app/tendrix.svg")))
        setWindowIcon(QIcon(QStringLiteral(":/icons/app/tendrix.svg")));
    BuildMenus();
    BuildToolBar();
    BuildCentralArea();
    BuildStatusBar();
    // Exit goes through close, so it meets the same question and OnConfirmedExit check as closing
    // the window by other means.
    connect(Actions()["actExit"], &QAction::triggered, this, &QWidget::close);
    // Made before the Wire functions, because wiring records names in it and the update timer
    // started in WireLibraryCommands uses it.
    m_commands = std::make_unique<TBidMainCommands>(*this);
    CreateEditor();
    WireLibraryCommands();
    WireEditorCommands();
    WireClipboardCommands();
    WireProjectCommands();
    WireStyleCommands();
    WireBidDocCommands();
    WireSplitCommands();
    WirePricingCommands();
    WireSearchCommands();
    WireOrgChartCommands();
    WireCalcCommands();
    WirePlanCommands();
    WireImportCommands();
}

void TBidMainForm::BuildMenus()
{
    TBidActions &a = Actions();
    // Menus add the table's actions by name. An action shared with the toolbar is the same object,
    // so enabling, shortcut and icon stay in step in both places.
    QMenu *system = menuBar()->addMenu(QStringLiteral(u"系统"));
    system->setObjectName(QStringLiteral("mnuSystem"));
    for (const char *name : {"actNewBidPrj", "actSaveBox"})
        system->addAction(a[name]);
    system->addSeparator();
    for (const char *name : {"actUserManage", "actChangePW"})
        system->addAction(a[name]);
    system->addSeparator();
    for (const char *name : {"actOleToolbar", "actSetSystem"})
        system->addAction(a[name]);
    system->addSeparator();
    // The two recent-node submenus start empty; RebuildRecentMenu fills them.
    m_recentSys = system->addMenu(QStringLiteral(u"最近打开的系统节点"));
    m_recentSys->setObjectName(QStringLiteral("mnuRecentSys"));
    m_recentUser = system->addMenu(QStringLiteral(u"最近打开的用户标书节点"));
    m_recentUser->setObjectName(QStringLiteral("mnuRecentUser"));
    system->addSeparator();
    for (const char *name : {"actSetBidStyle", "actCreateBidDoc", "actCheckBid", "actExportBid", "actExportPdf", "actPackBid"})
        system->addAction(a[name]);
    QMenu *print = system->addMenu(QStringLiteral(u"标书打印"));
    print->addAction(a["actPageSetup"]);
    print->addAction(a["actPrintSet"]);
    system->addSeparator();
    system->addAction(a["actExit"]);

    QMenu *node = menuBar()->addMenu(QStringLiteral(u"节点编辑"));
    node->setObjectName(QStringLiteral("mnuNode"));
    for (const char *name : {"actCut", "actCopy", "actPaste", "actDelete"})
        node->addAction(a[name]);
    node->addSeparator();
    for (const char *name : {"actShare", "actNoShare", "actRevert"})
        node->addAction(a[name]);
    node->addSeparator();
    for (const char *name : {"actNewTitle", "actNewChildTitle", "actRenameTitle"})
        node->addAction(a[name]);
    QMenu *level = node->addMenu(QStringLiteral(u"调整级别"));
    level->addAction(a["actUpgrade"]);
    level->addAction(a["actDegrade"]);
    QMenu *order = node->addMenu(QStringLiteral(u"调整顺序"));
    order->addAction(a["actMoveUp"]);
    order->addAction(a["actMoveDown"]);
    node->addSeparator();
    node->addAction(a["actNodeInfo"]);

    QMenu *resource = menuBar()->addMenu(QStringLiteral(u"资源"));
    resource->setObjectName(QStringLiteral("mnuResource"));
    for (const char *name : {"actNewWordFile", "actNewExcelFile", "actHangup", "actHangDir"})
        resource->addAction(a[name]);
    resource->addSeparator();
    for (const char *name : {"actSplitDocFile", "actImportOld"})
        resource->addAction(a[name]);
    resource->addSeparator();
    resource->addAction(a["actSearch"]);
    resource->addSeparator();
    for (const char *name : {"actSaveAsTemp", "actTempManage"})
        resource->addAction(a[name]);
    resource->addSeparator();
    for (const char *name : {"actSortByTime", "actSortByPrjLX", "actClearBox", "actInsertPicToFile"})
        resource->addAction(a[name]);

    QMenu *tools = menuBar()->addMenu(QStringLiteral(u"标书工具"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    for (const char *name : {"actCalculateYS", "actCalculateYD"})
        tools->addAction(a[name]);
    tools->addSeparator();
    for (const char *name : {"actRSManage", "actSBManage", "actOrgChart"})
        tools->addAction(a[name]);
    tools->addSeparator();
    for (const char *name : {"actImportQuarix", "actImportTPrj"})
        tools->addAction(a[name]);
    tools->addSeparator();
    tools->addAction(a["actCalcBestBid"]);

    QMenu *help = menuBar()->addMenu(QStringLiteral(u"标书帮助"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addAction(a["actHelp"]);
    help->addSeparator();
    help->addAction(a["actAbout"]);
}

void TBidMainForm::BuildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral(u"标书工具栏"));
    m_toolBar->setObjectName(QStringLiteral("sysToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(20, 20));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A separator goes before every group except the first: seven groups give six separators.
    const std::initializer_list<std::initializer_list<const char *>> groups = {
        {"actNewBidPrj", "actSetSystem", "actSaveBox", "actCreateBidDoc"},
        {"actCut", "actCopy", "actPaste", "actDelete", "actRevert"},
        {"actUpgrade", "actDegrade", "actMoveUp", "actMoveDown"},
        {"actNewTitle", "actNewChildTitle", "actRenameTitle"},
        {"actHangup"},
        {"actOleToolbar", "actSearch"},
        {"actExit"},
    };
    bool first = true;
    for (const auto &group : groups) {
        if (!first)
            m_toolBar->addSeparator();
        first = false;
        for (const char *name : group)
            m_toolBar->addAction(Actions()[name]);
    }
}

void TBidMainForm::BuildCentralArea()
{
    auto *pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto *layout = new QHBoxLayout(pnlMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pnlBidLib = new QFrame(pnlMain);
    m_pnlBidLib->setObjectName(QStringLiteral("pnlBidLib"));
    // The cast matches the object, which was just created as a QFrame though the member is
    // declared as QWidget.
    static_cast<QFrame *>(m_pnlBidLib)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_pnlBidLib->setFixedWidth(300);
    auto *libLayout = new QVBoxLayout(m_pnlBidLib);
    libLayout->setContentsMargins(1, 1, 1, 1);
    libLayout->setSpacing(0);
    m_libSplitter = new QSplitter(Qt::Vertical, m_pnlBidLib);
    m_libSplitter->setObjectName(QStringLiteral("libDockSite"));
    m_libSplitter->setChildrenCollapsible(false);
    libLayout->addWidget(m_libSplitter, 1);
    // The tab widget starts hidden, so the splitter holds the two library panels until a layout is
    // applied.
    m_pcBidLib = new QTabWidget(m_pnlBidLib);
    m_pcBidLib->setObjectName(QStringLiteral("pcBidLib"));
    m_pcBidLib->setDocumentMode(true);
    m_pcBidLib->hide();
    libLayout->addWidget(m_pcBidLib, 1);

    // The splitter resizes the library panel; a double-click on it shows or hides the whole
    // library area.
    m_splResize = new TBidSplitter(pnlMain);
    m_splResize->SetControl(m_pnlBidLib);
    m_splResize->OnBidDblClick = [this] { ToggleLibraryArea(); };

    m_pnlEditor = new QFrame(pnlMain);
    m_pnlEditor->setObjectName(QStringLiteral("pnlEditor"));
    static_cast<QFrame *>(m_pnlEditor)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *editorLayout = new QVBoxLayout(m_pnlEditor);
    editorLayout->setContentsMargins(0, 0, 0, 0);

    layout->addWidget(m_pnlBidLib);
    layout->addWidget(m_splResize);
    // Only the editor panel takes the stretch; the library panel keeps its fixed 300-pixel width.
    layout->addWidget(m_pnlEditor, 1);
    setCentralWidget(pnlMain);
}

void TBidMainForm::BuildStatusBar()
{
    // Minimum widths of panels 0 to 3. Panel 0 is a stretching normal widget, and the other three
    // are permanent widgets at the right. Panels 1 and 2 show the save states of the system and
    // user libraries.
    const int widths[4] = {400, 120, 120, 50};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("sysStatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i == 0)
            statusBar()->addWidget(m_panels[i], 1);
        else
            statusBar()->addPermanentWidget(m_panels[i]);
    }
    statusBar()->setObjectName(QStringLiteral("sysStatusBar"));
    statusBar()->setSizeGripEnabled(true);
    m_panels[0]->setText(QStringLiteral(u"操作提示： "));
}

void TBidMainForm::SetToolBarVisible(bool visible)
{
    m_toolBar->setVisible(visible);
}

void TBidMainForm::SetStatusBarVisible(bool visible)
{
    statusBar()->setVisible(visible);
}

bool TBidMainForm::ToolBarVisible() const
{
    // isHidden reports the explicit setting even while the window itself is not yet shown, where
    // isVisible would be false.
    return !m_toolBar->isHidden();
}

bool TBidMainForm::StatusBarVisible() const
{
    return !statusBar()->isHidden();
}

void TBidMainForm::ShowSysLibSaveState(bool notSaved)
{
    // A raised frame marks the not-saved state and a sunken frame the saved one; panel 2 below
    // follows the same rule.
    m_panels[1]->setText(notSaved ? QStringLiteral(u"系统标书： 不保存") : QStringLiteral(u"系统标书： 保存"));
    m_panels[1]->setFrameStyle(QFrame::Panel | (notSaved ? QFrame::Raised : QFrame::Sunken));
}

void TBidMainForm::ShowUserLibSaveState(bool notSaved)
{
    m_panels[2]->setText(notSaved ? QStringLiteral(u"用户标书： 不保存") : QStringLiteral(u"用户标书： 保存"));
    m_panels[2]->setFrameStyle(QFrame::Panel | (notSaved ? QFrame::Raised : QFrame::Sunken));
}

QString TBidMainForm::StatusText(int panel) const
{
    // An index outside 0 to 3 gives an empty string.
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

bool TBidMainForm::event(QEvent *event)
{
    // Hints of the control or command under the mouse go to panel 0, only
    // while operation hints are on; otherwise the panel keeps its last text.
    if (event->type() == QEvent::StatusTip) {
        // True is returned even with hints off, so QMainWindow never shows the tip as a status bar
        // message over panel 0.
        if (m_operateHint)
            m_panels[0]->setText(QStringLiteral(u"操作提示： ") + static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TBidMainForm::closeEvent(QCloseEvent *event)
{
    // Unless ClosingWithoutQuestion is set, the user is asked; any answer but OK keeps the window
    // open.
    if (!ClosingWithoutQuestion
        && Prompt().message(QStringLiteral(u"退出提示"), QStringLiteral(u"确定要退出本系统吗？"),
                            TMsgIcon::Information, TMsgButtons::OkCancel)
               != TMsgAnswer::Ok) {
        event->ignore();
        return;
    }
    // OnConfirmedExit runs only when it is set and the question was answered OK; false keeps the
    // window. With ClosingWithoutQuestion set, neither the question nor this check runs.
    if (OnConfirmedExit && !ClosingWithoutQuestion && !OnConfirmedExit()) {
        event->ignore();
        return;
    }
    event->accept();
}
