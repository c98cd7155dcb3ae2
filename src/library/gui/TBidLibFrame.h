#pragma once

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class TBidBox;
class TBidBoxPage;
class TBidLib;
class TBidTreeView;

// The panel of a library: a title bar (double-click: the main window toggles
// the other library; the close button hides the panel) above a page control
// with one tab per box. It holds the library's tab menu and its box menus,
// which carry the main window's commands.
class TBidLibFrame : public QFrame
{
    Q_OBJECT

public:
    // Finds a command of the main window by name ("actCopy", ...).
    using TActionLookup = std::function<QAction *(const char *name)>;

    ~TBidLibFrame() override;

    TBidLib *Library() const { return m_lib; }
    QString Title() const { return m_title; }
    QTabWidget *PageControl() const { return m_pages; }
    QWidget *TitleBar() const { return m_titleBar; }
    void SetTitleBarVisible(bool visible);

    // Builds the box menus and the tab menu from the main window's commands;
    // runs before the library loads its boxes.
    void BuildMenus(const TActionLookup &actions);
    // The box menu `name` ("pmDataBox", "pmRecycleBox", ...), or null.
    QMenu *BoxMenu(const QString &name) const { return m_boxMenus.value(name); }
    QMenu *TabMenu() const { return m_tabMenu; }

    TBidBoxPage *PageOf(const TBidBox *box) const;
    TBidTreeView *ViewOf(const TBidBox *box) const;
    // Makes `box` the active tab, shows it, and gives its tree the focus.
    void ShowBox(TBidBox *box);

signals:
    void titleDoubleClicked();
    void closeRequested();
    // "设置标书箱...": the box settings on this library's page.
    void setupBoxesRequested();

protected:
    TBidLibFrame(TBidLib *lib, const QString &title, const QString &hint, QWidget *parent);
    // The items of the box menus, which differ between the libraries.
    virtual void FillBoxMenus(const TActionLookup &actions) = 0;
    QMenu *AddBoxMenu(const QString &name);
    static void AddActions(QMenu *menu, const TActionLookup &actions, std::initializer_list<const char *> names);
    static void AddSubmenu(QMenu *menu, const QString &title, const TActionLookup &actions,
                           std::initializer_list<const char *> names);

private:
    void OnBoxAdded(TBidBox *box, int index);
    void OnBoxAboutToBeRemoved(TBidBox *box);
    void OnBoxMoved(TBidBox *box, int index);
    void OnActiveBoxChanged(TBidBox *box);
    void OnCurrentTabChanged(int index);
    void ShowTabMenu(const QPoint &pos);
    int TabOf(const TBidBox *box) const;

    TBidLib *m_lib;
    QString m_title;
    QWidget *m_titleBar;
    QTabWidget *m_pages;
    QMenu *m_tabMenu = nullptr;
    QHash<QString, QMenu *> m_boxMenus;
    QList<TBidBoxPage *> m_pageList; // in tab order
    bool m_syncing = false;
    // The box whose tab the tab menu was opened on, while it is shown.
    QPointer<TBidBox> m_menuBox;
};
