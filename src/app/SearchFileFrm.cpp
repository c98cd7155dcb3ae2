/*
 * A three-tab dialog for finding library nodes. Pages 0 and 1 search one library each by node
 * caption and/or keyword within a chosen range, and page 2 searches file text in one or both
 * libraries. Each page's widgets sit in a TPage of m_pageWidgets, indexed by page number.
 * StartSearch runs a TBidSearch and adds each hit through AddResult, which stores the hit's id,
 * library kind, path and box caption in item roles. A click rebuilds the hit with HitOf and passes
 * it to Locate, which activates and shows the box and selects the node. A double click also opens
 * the node's file when the box is a data box.
 */
#include "SearchFileFrm.h"

#include "library/BidLibGlobals.h"
#include "library/TBidBox.h"
#include "library/TBidDataBox.h"
#include "library/TBidLib.h"
#include "library/TBidNode.h"
#include "library/TBidTree.h"
#include "library/gui/TBidNodeImages.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Custom item roles, all stored on column 0 of a result line and read back by HitOf.
enum Role { NodeIdRole = Qt::UserRole + 1, LibKindRole, PathRole, BoxRole };

// Index of the full-text tab, both in m_pages and in m_pageWidgets.
const int kFullText = 2;

// The library choices of the full-text page.
const char16_t *const kBothLibs = u"用户标书库和系统标书库";
const char16_t *const kUserLib = u"用户标书库";
const char16_t *const kSysLib = u"系统标书库";

} // namespace

TSearchFileForm::TSearchFileForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SearchFileForm"));
    setWindowTitle(QStringLiteral(u"查找节点文件"));
    m_pages = new QTabWidget(this);
    m_pages->addTab(BuildPage(0), QStringLiteral(u"查找用户标书库文件"));
    m_pages->addTab(BuildPage(1), QStringLiteral(u"查找资源库文件"));
    m_pages->addTab(BuildFullTextPage(), QStringLiteral(u"全文查找"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    resize(880, 480);
}

// Page 0 maps to library kind 1 and page 1 to kind 0. Full-text lines do not come here in Locate:
// they use the kind stored in the hit.
TBidLib *TSearchFileForm::LibOf(int page) const
{
    return BidLibOfKind(page == 0 ? 1 : 0);
}

QWidget *TSearchFileForm::BuildPage(int page)
{
    // The array holds only pointers; the widgets belong to the page widget through Qt parenting.
    TPage &p = m_pageWidgets[page];
    const bool user = page == 0;
    auto *widget = new QWidget;
    auto *splitter = new QSplitter(Qt::Horizontal, widget);
    auto *panel = new QWidget(splitter);
    panel->setMinimumWidth(200);
    auto *left = new QVBoxLayout(panel);
    p.name = new QLineEdit(panel);
    p.name->setObjectName(user ? QStringLiteral("edtBidNodeName") : QStringLiteral("edtResNodeName"));
    p.keyword = new QLineEdit(panel);
    p.keyword->setObjectName(user ? QStringLiteral("edtBidNodeKeyWord") : QStringLiteral("edtResNodeKeyWord"));
    p.range = new QComboBox(panel);
    // The range list is filled fresh by RefillRanges each time the dialog is shown, not here.
    p.range->setEditable(false);
    p.range->setObjectName(user ? QStringLiteral("cbBidSearchRange") : QStringLiteral("cbSelectResSearchRang"));
    p.busy = new QLabel(QStringLiteral(u"正在查找...."), panel);
    p.busy->hide();
    auto *start = new QPushButton(QStringLiteral(u"开始查找"), panel);
    start->setObjectName(user ? QStringLiteral("btnBidSearch") : QStringLiteral("btnResSearch"));
    auto *hide = new QPushButton(QStringLiteral(u"隐藏"), panel);
    hide->setObjectName(user ? QStringLiteral("btnBidHide") : QStringLiteral("btnResHide"));
    left->addWidget(new QLabel(QStringLiteral(u"请输入节点名"), panel));
    left->addWidget(p.name);
    left->addWidget(new QLabel(QStringLiteral(u"请输入节点关键词"), panel));
    left->addWidget(p.keyword);
    left->addWidget(new QLabel(QStringLiteral(u"请选择查找范围"), panel));
    left->addWidget(p.range);
    left->addWidget(p.busy);
    left->addStretch();
    left->addWidget(start);
    left->addWidget(hide);

    p.results = new QTreeWidget(splitter);
    p.results->setObjectName(user ? QStringLiteral("lvSearchBidResult") : QStringLiteral("lvSearchResFile"));
    p.results->setHeaderLabels({QStringLiteral(u"箱名"), QStringLiteral(u"节点路径")});
    // The results are a flat list of rows, with no tree branches.
    p.results->setRootIsDecorated(false);
    p.results->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.results->header()->resizeSection(0, 120);
    splitter->addWidget(panel);
    splitter->addWidget(p.results);
    // When the dialog is resized, the results list takes the extra width and the search panel
    // keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});
    auto *layout = new QHBoxLayout(widget);
    layout->addWidget(splitter);

    // Each lambda captures its page number by value, so each page's buttons and list act only on
    // that page's widgets.
    connect(start, &QPushButton::clicked, this, [this, page] { StartSearch(page); });
    // "隐藏" only rejects the dialog; the widgets and their text and results remain for the next
    // showing.
    connect(hide, &QPushButton::clicked, this, &QDialog::reject);
    connect(p.results, &QTreeWidget::itemClicked, this, [this, page] { SelectResult(page); });
    connect(p.results, &QTreeWidget::itemDoubleClicked, this, [this, page] { OpenResult(page); });
    return widget;
}

QWidget *TSearchFileForm::BuildFullTextPage()
{
    // The full-text page reuses TPage but never creates keyword; the full-text branch of
    // StartSearch never reads it.
    TPage &p = m_pageWidgets[kFullText];
    auto *widget = new QWidget;
    auto *splitter = new QSplitter(Qt::Horizontal, widget);
    auto *panel = new QWidget(splitter);
    panel->setMinimumWidth(200);
    auto *left = new QVBoxLayout(panel);
    p.name = new QLineEdit(panel);
    p.name->setObjectName(QStringLiteral("edtFullTextWords"));
    p.name->setPlaceholderText(QStringLiteral(u"多个词用空格分开"));
    p.range = new QComboBox(panel);
    p.range->setObjectName(QStringLiteral("cbFullTextRange"));
    // Index 0, both libraries, is the default; RefillRanges does not touch this fixed list.
    p.range->addItems({QString::fromUtf16(kBothLibs), QString::fromUtf16(kUserLib), QString::fromUtf16(kSysLib)});
    p.busy = new QLabel(QStringLiteral(u"正在查找...."), panel);
    p.busy->hide();
    auto *start = new QPushButton(QStringLiteral(u"开始查找"), panel);
    start->setObjectName(QStringLiteral("btnFullTextSearch"));
    auto *hide = new QPushButton(QStringLiteral(u"隐藏"), panel);
    left->addWidget(new QLabel(QStringLiteral(u"请输入要查找的文字"), panel));
    left->addWidget(p.name);
    left->addWidget(new QLabel(QStringLiteral(u"请选择查找范围"), panel));
    left->addWidget(p.range);
    auto *hint = new QLabel(QStringLiteral(u"在节点的Word文档、Excel表格和文本文件的内容中查找；"
                                           u"有多个词时，列出含有全部词的节点。"),
                            panel);
    hint->setWordWrap(true);
    left->addWidget(hint);
    left->addWidget(p.busy);
    left->addStretch();
    left->addWidget(start);
    left->addWidget(hide);

    p.results = new QTreeWidget(splitter);
    p.results->setObjectName(QStringLiteral("lvFullTextResult"));
    p.results->setHeaderLabels(
        {QStringLiteral(u"标书库"), QStringLiteral(u"箱名"), QStringLiteral(u"节点路径"), QStringLiteral(u"内容")});
    p.results->setRootIsDecorated(false);
    p.results->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.results->header()->resizeSection(0, 80);
    p.results->header()->resizeSection(1, 90);
    p.results->header()->resizeSection(2, 160);
    splitter->addWidget(panel);
    splitter->addWidget(p.results);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 600});
    auto *layout = new QHBoxLayout(widget);
    layout->addWidget(splitter);

    // Only the full-text page starts a search when Enter is pressed in its text field.
    connect(p.name, &QLineEdit::returnPressed, this, [this] { StartSearch(kFullText); });
    connect(start, &QPushButton::clicked, this, [this] { StartSearch(kFullText); });
    connect(hide, &QPushButton::clicked, this, &QDialog::reject);
    connect(p.results, &QTreeWidget::itemClicked, this, [this] { SelectResult(kFullText); });
    connect(p.results, &QTreeWidget::itemDoubleClicked, this, [this] { OpenResult(kFullText); });
    return widget;
}

// Runs for the two name/keyword pages only. If a library of that kind is missing, its list stays
// empty, and StartSearch returns before it reads the range.
void TSearchFileForm::RefillRanges()
{
    for (int page : {0, 1}) {
        TPage &p = m_pageWidgets[page];
        p.range->clear();
        if (TBidLib *lib = LibOf(page))
            p.range->addItems(TBidSearch(lib).RangeEntries());
        p.range->setCurrentIndex(0);
    }
}

// The name field of the current tab gets focus with its text selected, so typing replaces the
// previous search text.
int TSearchFileForm::ShowModal()
{
    RefillRanges();
    const int page = m_pages->currentIndex();
    m_pageWidgets[page].name->setFocus();
    m_pageWidgets[page].name->selectAll();
    return exec();
}

// Full-text lines have the columns library, box, path and content; the other pages have box and
// path. The icon goes on column 2 for full text and column 0 otherwise.
void TSearchFileForm::AddResult(int page, const TSearchHit &hit)
{
    auto *item = new QTreeWidgetItem(m_pageWidgets[page].results);
    int column = 0;
    if (page == kFullText)
        item->setText(column++, hit.libKind == 1 ? QString::fromUtf16(kUserLib) : QString::fromUtf16(kSysLib));
    item->setText(column++, hit.boxCaption);
    item->setText(column++, hit.path);
    if (page == kFullText) {
        item->setText(column, hit.snippet);
        item->setToolTip(column, hit.snippet);
    }
    item->setIcon(page == kFullText ? 2 : 0, TBidNodeImages::Icon(hit.image));
    // The node id is stored as text and turned back into a number in HitOf.
    item->setData(0, NodeIdRole, QString::number(hit.nodeId));
    item->setData(0, LibKindRole, hit.libKind);
    item->setData(0, PathRole, hit.path);
    item->setData(0, BoxRole, hit.boxCaption);
}

void TSearchFileForm::StartSearch(int page)
{
    TPage &p = m_pageWidgets[page];
    if (page == kFullText) {
        // Text that is empty or only spaces starts nothing and shows no message.
        const QString words = p.name->text().trimmed();
        if (words.isEmpty())
            return;
        // The library kinds come from the range text: both gives [1, 0], user library gives [1],
        // system library gives [0]. Each kind is added unless the text names only the other
        // library.
        QList<int> kinds;
        if (p.range->currentText() != QString::fromUtf16(kSysLib))
            kinds.append(1);
        if (p.range->currentText() != QString::fromUtf16(kUserLib))
            kinds.append(0);
        // The index takes in what changed since the last search; on first use every file.
        int pending = 0;
        for (int kind : kinds)
            if (TBidLib *lib = BidLibOfKind(kind))
                pending += TBidSearch(lib).FullTextPending();
        QList<TSearchHit> hits;
        try {
            // Only when more than 50 files are waiting is the index built first under a
            // cancellable progress dialog; otherwise the search goes straight on.
            if (pending > 50) {
                QProgressDialog progress(QStringLiteral(u"正在建立全文索引..."), QStringLiteral(u"取消"), 0, pending, this);
                progress.setWindowTitle(QStringLiteral(u"全文查找"));
                progress.setWindowModality(Qt::WindowModal);
                // A minimum duration of 0 makes the progress dialog appear at once rather than
                // after a delay.
                progress.setMinimumDuration(0);
                int before = 0;
                for (int kind : kinds) {
                    TBidLib *lib = BidLibOfKind(kind);
                    if (!lib)
                        continue;
                    // The callback moves the bar, capped at pending, and returns false once "取消"
                    // is pressed; a false result from PrepareFullText means the index was left
                    // unfinished.
                    const bool done = TBidSearch(lib).PrepareFullText([&](int done, int) {
                        progress.setValue(std::min(pending, before + done));
                        return !progress.wasCanceled();
                    });
                    if (!done) {
                        ShowMessage(QStringLiteral(u"提示"),
                                    QStringLiteral(u"全文索引没有建完，下次全文查找时接着建立。"));
                        // The return comes before the results are cleared, so the previous
                        // search's lines stay in the list.
                        return;
                    }
                    before += TBidSearch(lib).FullTextPending();
                }
            }
            // The old results are cleared only after indexing has finished.
            p.results->clear();
            p.busy->show();
            QApplication::setOverrideCursor(Qt::WaitCursor);
            for (int kind : kinds)
                if (TBidLib *lib = BidLibOfKind(kind))
                    hits += TBidSearch(lib).SearchFullText(words, TBidSearch(lib).AllBoxesEntry());
            QApplication::restoreOverrideCursor();
        } catch (const TBidError &e) {
            // The exception may come during indexing, before the wait cursor was set, so the
            // cursor is restored only if an override is active.
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            p.busy->hide();
            ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
            return;
        }
        p.busy->hide();
        for (const TSearchHit &hit : hits)
            AddResult(page, hit);
        if (hits.isEmpty()) {
            QApplication::beep();
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"没有查到含有这些文字的节点"));
        }
        return;
    }

    const bool user = page == 0;
    const QString name = p.name->text();
    const QString keyword = p.keyword->text();
    // The system page keeps its earlier results when both fields are empty.
    if (user)
        p.results->clear();
    if (name.isEmpty() && keyword.isEmpty())
        return;
    if (!user)
        p.results->clear();
    TBidLib *lib = LibOf(page);
    if (!lib)
        return;
    p.busy->show();
    // Non-input events are handled so the busy label is painted before the blocking query.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const TBidSearch search(lib);
    // The keyword is wrapped in % on both sides, for example abc becomes %abc%; the name is passed
    // as typed.
    const QString pattern = u'%' + keyword + u'%';
    const QString range = p.range->currentText();
    QList<TSearchHit> hits;
    try {
        // Name only searches by name, keyword only by keyword, and both by both. Two empty fields
        // returned earlier.
        if (!name.isEmpty() && keyword.isEmpty())
            hits = search.SearchByName(name, range);
        else if (name.isEmpty())
            hits = search.SearchByKeyword(pattern, range);
        else
            hits = search.SearchByNameAndKeyword(name, pattern, range);
    } catch (const TBidError &e) {
        p.busy->hide();
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        return;
    }
    for (const TSearchHit &hit : hits)
        AddResult(page, hit);
    p.busy->hide();
    if (p.results->topLevelItemCount() == 0) {
        QApplication::beep();
        ShowMessage(QStringLiteral(u"提示"),
                    user ? QStringLiteral(u"没有查到您所指的节点") : QStringLiteral(u"没有查到你所指的节点"));
    }
}

// Only the four stored fields are restored; the snippet and image of the original hit are not kept
// on the item.
TSearchHit TSearchFileForm::HitOf(QTreeWidgetItem *item) const
{
    TSearchHit hit;
    hit.nodeId = item->data(0, NodeIdRole).toString().toInt();
    hit.libKind = item->data(0, LibKindRole).toInt();
    hit.path = item->data(0, PathRole).toString();
    hit.boxCaption = item->data(0, BoxRole).toString();
    return hit;
}

TBidNode *TSearchFileForm::Locate(int page, QTreeWidgetItem *item, TBidBox **boxOut)
{
    const TSearchHit hit = HitOf(item);
    // Full-text lines carry their own library kind; other pages use the page's library.
    TBidLib *lib = page == kFullText ? BidLibOfKind(hit.libKind) : LibOf(page);
    if (!lib)
        return nullptr;
    const TBidSearch search(lib);
    TBidBox *box = search.ResultBox(hit);
    // If the hit's box cannot be found, nothing changes and the caller gets null.
    if (!box)
        return nullptr;
    // Its tab is shown (its setting to show it is left as it is), then made active.
    box->SetTabVisible(true);
    lib->SetActiveBox(box);
    TBidNode *node = search.LocateResult(hit);
    // The node is selected only when it was found and the box has a tree.
    if (node && box->Tree())
        box->Tree()->SetSelected(node);
    if (boxOut)
        *boxOut = box;
    return node;
}

void TSearchFileForm::SelectResult(int page)
{
    QTreeWidget *list = m_pageWidgets[page].results;
    // Nothing happens when the list is empty or has no current line.
    if (list->topLevelItemCount() == 0 || !list->currentItem())
        return;
    Locate(page, list->currentItem(), nullptr);
}

void TSearchFileForm::OpenResult(int page)
{
    QTreeWidget *list = m_pageWidgets[page].results;
    if (!list->currentItem())
        return;
    TBidBox *box = nullptr;
    TBidNode *node = Locate(page, list->currentItem(), &box);
    // Nothing opens when the node is not found, when the stored id is 0, or when the node's
    // NodeType() is 0.
    if (!node || HitOf(list->currentItem()).nodeId == 0 || node->NodeType() == 0)
        return;
    // Only a data box can open a node's file; for other boxes the double click only locates the
    // node, as a single click does.
    if (auto *dataBox = qobject_cast<TBidDataBox *>(box)) {
        try {
            dataBox->ShowNodeFile(node);
        } catch (const TBidError &e) {
            ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        }
    }
}
