/*
 * Shows a library as a panel: a title bar above a tab widget holding one TBidBoxPage per box, kept
 * in step with the library's signals. m_pageList holds the pages in tab order, so a tab index and
 * a list index name the same box; each insert, removal and move is applied to both. m_syncing is
 * set around tab changes the frame makes itself, so OnCurrentTabChanged passes only the user's own
 * tab changes to SetActiveBox. The frame owns the library and deletes it after the pages.
 */
#include "TBidLibFrame.h"

#include "TBidBoxPage.h"
#include "TBidTreeView.h"

#include "library/TBidBox.h"
#include "library/TBidLib.h"
#include "library/TBidTree.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The panel's title bar: the caption and a close button; a double-click is
// the panel's own request.
class TTitleBar final : public QFrame
{
public:
    TTitleBar(const QString &title, TBidLibFrame *frame) : QFrame(frame), m_frame(frame)
    {
        setObjectName(QStringLiteral("TitleBar"));
        setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        setAutoFillBackground(true);
        QPalette pal = palette();
        // The colours come from the active highlight group, so the bar looks the same whether or
        // not the window has focus.
        pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Active, QPalette::HighlightedText));
        setPalette(pal);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 1, 1, 1);
        layout->setSpacing(2);
        auto *caption = new QLabel(title, this);
        caption->setObjectName(QStringLiteral("TitleCaption"));
        layout->addWidget(caption, 1);
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("TitleClose"));
        close->setAutoRaise(true);
        close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        close->setIconSize(QSize(10, 10));
        close->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(close);
        // The button only emits closeRequested; closing the panel is left to whoever listens.
        QObject::connect(close, &QToolButton::clicked, frame, &TBidLibFrame::closeRequested);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            emit m_frame->titleDoubleClicked();
        // The event is accepted for any button so the double-click does not reach the parent
        // widget.
        event->accept();
    }

private:
    TBidLibFrame *m_frame;
};

} // namespace

TBidLibFrame::TBidLibFrame(TBidLib *lib, const QString &title, const QString &hint, QWidget *parent)
    : QFrame(parent), m_lib(lib), m_title(title)
{
    // Reparenting ties the library's lifetime to the frame; the destructor still deletes it
    // explicitly so that it goes after the pages.
    lib->setParent(this);
    setFrameStyle(QFrame::NoFrame);
    setToolTip(hint);
    setStatusTip(hint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBar = new TTitleBar(title, this);
    m_titleBar->setToolTip(hint);
    m_titleBar->setStatusTip(hint);
    layout->addWidget(m_titleBar);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcBoxes"));
    m_pages->setDocumentMode(true);
    m_pages->setUsesScrollButtons(true);
    // A custom context menu lets ShowTabMenu learn the clicked position and so the tab under it.
    m_pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pages->tabBar()->setExpanding(false);
    m_pages->setStatusTip(hint);
    layout->addWidget(m_pages, 1);

    connect(lib, &TBidLib::boxAdded, this, &TBidLibFrame::OnBoxAdded);
    connect(lib, &TBidLib::boxAboutToBeRemoved, this, &TBidLibFrame::OnBoxAboutToBeRemoved);
    connect(lib, &TBidLib::boxMoved, this, &TBidLibFrame::OnBoxMoved);
    connect(lib, &TBidLib::activeBoxChanged, this, &TBidLibFrame::OnActiveBoxChanged);
    connect(m_pages, &QTabWidget::currentChanged, this, &TBidLibFrame::OnCurrentTabChanged);
    connect(m_pages->tabBar(), &QWidget::customContextMenuRequested, this, &TBidLibFrame::ShowTabMenu);
}

TBidLibFrame::~TBidLibFrame()
{
    // The pages go before the library whose trees they show.
    disconnect(m_lib, nullptr, this, nullptr);
    // With the tab widget disconnected, removing pages during teardown cannot reach
    // OnCurrentTabChanged and call SetActiveBox on a library being destroyed.
    disconnect(m_pages, nullptr, this, nullptr);
    qDeleteAll(m_pageList);
    m_pageList.clear();
    delete m_lib;
    m_lib = nullptr;
}

void TBidLibFrame::SetTitleBarVisible(bool visible)
{
    m_titleBar->setVisible(visible);
}

// --- menus -------------------------------------------------------------------

QMenu *TBidLibFrame::AddBoxMenu(const QString &name)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(name);
    m_boxMenus.insert(name, menu);
    return menu;
}

void TBidLibFrame::AddActions(QMenu *menu, const TActionLookup &actions, std::initializer_list<const char *> names)
{
    // A null name adds a separator; a name the lookup does not resolve is skipped.
    for (const char *name : names) {
        if (!name)
            menu->addSeparator();
        else if (QAction *action = actions(name))
            menu->addAction(action);
    }
}

void TBidLibFrame::AddSubmenu(QMenu *menu, const QString &title, const TActionLookup &actions,
                              std::initializer_list<const char *> names)
{
    QMenu *sub = menu->addMenu(title);
    AddActions(sub, actions, names);
}

void TBidLibFrame::BuildMenus(const TActionLookup &actions)
{
    // The old box menus are deleted before FillBoxMenus is called to fill m_boxMenus again.
    qDeleteAll(m_boxMenus);
    m_boxMenus.clear();
    FillBoxMenus(actions);

    // Deleting a null pointer does nothing, so the first call needs no check.
    delete m_tabMenu;
    m_tabMenu = new QMenu(this);
    // LibKind 0 gives the system library's object name; any other kind gives the user library's.
    m_tabMenu->setObjectName(Library()->LibKind() == 0 ? QStringLiteral("pmSysBidLib")
                                                       : QStringLiteral("pmUserBidLib"));
    QAction *setup = m_tabMenu->addAction(QStringLiteral(u"设置标书箱..."));
    setup->setObjectName(QStringLiteral("actSetupBoxes"));
    connect(setup, &QAction::triggered, this, &TBidLibFrame::setupBoxesRequested);
    QAction *close = m_tabMenu->addAction(QStringLiteral(u"关闭标书箱"));
    close->setObjectName(QStringLiteral("actCloseBox"));
    connect(close, &QAction::triggered, this, [this] {
        try {
            // The box whose tab was right-clicked; from elsewhere, the active one.
            m_lib->CloseBox(m_menuBox ? m_menuBox.data() : m_lib->ActiveBox());
        } catch (const TBidError &e) {
            ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        }
    });

    // The existing pages still point at the deleted menus, so each one gets the new menu under its
    // box's menu name.
    for (TBidBoxPage *page : std::as_const(m_pageList))
        if (page->Box())
            page->View()->SetPopupMenu(BoxMenu(QString::fromLatin1(page->Box()->MenuName())));
}

void TBidLibFrame::ShowTabMenu(const QPoint &pos)
{
    if (!m_tabMenu)
        return;
    const int tab = m_pages->tabBar()->tabAt(pos);
    // A right click outside any tab leaves m_menuBox null, so "关闭标书箱" closes the active box. The
    // menu's actions run inside exec, which is why m_menuBox is cleared only after exec returns.
    m_menuBox = tab >= 0 && tab < m_pageList.size() ? m_pageList[tab]->Box() : nullptr;
    m_tabMenu->exec(m_pages->tabBar()->mapToGlobal(pos));
    m_menuBox = nullptr;
}

// --- following the library ---------------------------------------------------

int TBidLibFrame::TabOf(const TBidBox *box) const
{
    // Linear search; -1 when the box has no page.
    for (int i = 0; i < m_pageList.size(); ++i)
        if (m_pageList[i]->Box() == box)
            return i;
    return -1;
}

TBidBoxPage *TBidLibFrame::PageOf(const TBidBox *box) const
{
    const int tab = TabOf(box);
    return tab >= 0 ? m_pageList[tab] : nullptr;
}

TBidTreeView *TBidLibFrame::ViewOf(const TBidBox *box) const
{
    TBidBoxPage *page = PageOf(box);
    return page ? page->View() : nullptr;
}

void TBidLibFrame::OnBoxAdded(TBidBox *box, int index)
{
    // The page is created without a parent; insertTab gives it one.
    auto *page = new TBidBoxPage(box, BoxMenu(QString::fromLatin1(box->MenuName())));
    m_syncing = true;
    // Tab and list get the same index, keeping both in one order.
    m_pages->insertTab(index, page, box->Caption());
    m_pageList.insert(index, page);
    m_pages->setTabVisible(index, box->TabVisible());
    m_syncing = false;
    // With the page as context, these connections end when the page is deleted. Each lambda looks
    // up the tab again because moves change its index.
    connect(box, &TBidBox::captionChanged, page, [this, box](const QString &caption) {
        const int tab = TabOf(box);
        if (tab >= 0)
            m_pages->setTabText(tab, caption);
    });
    connect(box, &TBidBox::tabVisibleChanged, page, [this, box](bool visible) {
        const int tab = TabOf(box);
        if (tab < 0)
            return;
        m_syncing = true;
        m_pages->setTabVisible(tab, visible);
        m_syncing = false;
        // The tab widget may have moved to another page; the library follows.
        OnCurrentTabChanged(m_pages->currentIndex());
    });
}

void TBidLibFrame::OnBoxAboutToBeRemoved(TBidBox *box)
{
    const int tab = TabOf(box);
    if (tab < 0)
        return;
    // The page leaves the list first, so list and tabs agree again as soon as removeTab returns.
    TBidBoxPage *page = m_pageList.takeAt(tab);
    m_syncing = true;
    m_pages->removeTab(tab);
    m_syncing = false;
    delete page;
}

void TBidLibFrame::OnBoxMoved(TBidBox *box, int index)
{
    const int from = TabOf(box);
    // An unknown box or a move to the same place changes nothing.
    if (from < 0 || from == index)
        return;
    m_syncing = true;
    m_pages->tabBar()->moveTab(from, index);
    m_pageList.move(from, index);
    m_syncing = false;
}

void TBidLibFrame::OnActiveBoxChanged(TBidBox *box)
{
    const int tab = TabOf(box);
    // Nothing to do without a page, when the tab is already current, or when the tab is hidden,
    // since a hidden tab is not made current.
    if (tab < 0 || m_pages->currentIndex() == tab || !m_pages->isTabVisible(tab))
        return;
    m_syncing = true;
    m_pages->setCurrentIndex(tab);
    m_syncing = false;
}

void TBidLibFrame::OnCurrentTabChanged(int index)
{
    if (m_syncing)
        return;
    // A hidden tab never becomes the library's active box.
    if (index >= 0 && index < m_pageList.size() && m_pages->isTabVisible(index))
        m_lib->SetActiveBox(m_pageList[index]->Box());
}

void TBidLibFrame::ShowBox(TBidBox *box)
{
    // The tab is made visible first, because OnActiveBoxChanged ignores hidden tabs.
    box->SetTabVisible(true);
    m_lib->SetActiveBox(box);
    if (TBidTreeView *view = ViewOf(box))
        view->setFocus(Qt::OtherFocusReason);
}
