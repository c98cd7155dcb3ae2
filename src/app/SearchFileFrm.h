#pragma once

#include "library/TBidSearch.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TBidLib;

// "查找节点文件": finds nodes of the user library and of the system library
// by a part of their caption, by their file's keywords, or by words of their
// file's text, and brings a found node into view in its box. Made once with
// the main window; typed texts and results stay between showings.
class TSearchFileForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSearchFileForm(QWidget *parent = nullptr);

    // Refills the range lists (every box, hidden ones too) and shows the dialog modally.
    int ShowModal();
    // Refills the range lists as every showing does.
    void RefillRanges();

    // "开始查找" of a page: 0 user library, 1 system library, 2 full text.
    void StartSearch(int page);
    // A click and a double click on a result line of a page.
    void SelectResult(int page);
    void OpenResult(int page);

    QTabWidget *Pages() const { return m_pages; }
    QTreeWidget *ResultList(int page) const { return m_pageWidgets[page].results; }

private:
    struct TPage
    {
        QLineEdit *name = nullptr;
        QLineEdit *keyword = nullptr;
        QComboBox *range = nullptr;
        QLabel *busy = nullptr;
        QTreeWidget *results = nullptr;
    };
    QWidget *BuildPage(int page);
    QWidget *BuildFullTextPage();
    TBidLib *LibOf(int page) const;
    void AddResult(int page, const TSearchHit &hit);
    TSearchHit HitOf(QTreeWidgetItem *item) const;
    // Locates the line's node, makes its box active and visible and selects it.
    TBidNode *Locate(int page, QTreeWidgetItem *item, TBidBox **box);
    void ShowFullTextResults(const QList<TSearchHit> &hits);

    QTabWidget *m_pages;
    TPage m_pageWidgets[3];
};
