/*
 * Dialog that edits one name table as a single grid column. Each row carries the row id, 0 for a
 * row not yet posted, and the name last posted. Edits arrive through itemChanged and are posted at
 * once by PostRow. On success it reloads the grid from the table; on refusal it keeps an empty
 * name in edit, drops a new row or restores the old name. Add and done call PostPending first, so
 * a new row is added, or the dialog closed, only when no earlier unposted row is left. m_filling
 * marks every change made by the code so that it is not posted again.
 */
#include "SetNameListFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr int IdRole = Qt::UserRole;
constexpr int PostedRole = Qt::UserRole + 1; // the name as last posted
} // namespace

TSetNameListForm::TSetNameListForm(TNameTable table, QWidget *parent) : QDialog(parent), m_table(std::move(table))
{
    const TNameTableKind &kind = m_table.Kind();
    setWindowTitle(kind.Caption);
    // The object name follows the table name; any table other than the two compared here gets
    // SetMachSortForm.
    setObjectName(kind.Table == u"tab_ZWLB" ? QStringLiteral("SetZWLBForm")
                  : kind.Table == u"tab_Department" ? QStringLiteral("SetDepartmentForm")
                                                    : QStringLiteral("SetMachSortForm"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *add = bar->addAction(QStringLiteral(u"增加"));
    add->setObjectName(QStringLiteral("actAdd"));
    QAction *del = bar->addAction(QStringLiteral(u"删除"));
    del->setObjectName(QStringLiteral("actDelete"));
    QAction *close = bar->addAction(QStringLiteral(u"关闭"));
    close->setObjectName(QStringLiteral("actClose"));
    layout->addWidget(bar);
    m_grid = new QTableWidget(0, 1, this);
    m_grid->setObjectName(QStringLiteral("dbgNames"));
    m_grid->setHorizontalHeaderLabels({kind.Table == u"tab_ZWLB" ? QStringLiteral(u"职务类别")
                                       : kind.Table == u"tab_Department" ? QStringLiteral(u"部门名称")
                                                                         : QStringLiteral(u"机械类别")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected row start editing its name directly.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(m_grid);
    resize(360, 420);
    connect(add, &QAction::triggered, this, &TSetNameListForm::Add);
    connect(del, &QAction::triggered, this, &TSetNameListForm::DeleteCurrent);
    // 关闭 goes through accept and so through the overridden done, which posts pending rows first.
    connect(close, &QAction::triggered, this, &QDialog::accept);
    connect(m_grid, &QTableWidget::itemChanged, this, &TSetNameListForm::ItemChanged);
    Reload();
}

void TSetNameListForm::Reload()
{
    // m_filling stays set while the items are replaced, so none of them is posted.
    m_filling = true;
    const QList<TNameTable::TRow> rows = m_table.Load();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *item = new QTableWidgetItem(rows[r].name);
        item->setData(IdRole, rows[r].id);
        item->setData(PostedRole, rows[r].name);
        m_grid->setItem(r, 0, item);
    }
    m_filling = false;
}

void TSetNameListForm::Add()
{
    if (!PostPending())
        return;
    // The new empty row is inserted under m_filling, so its creation is not posted as an empty
    // name.
    m_filling = true;
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto *item = new QTableWidgetItem;
    // Id 0 marks a row that is not yet in the table: PostRow passes 0 to Post, and DeleteCurrent
    // removes such a row without asking.
    item->setData(IdRole, 0);
    m_grid->setItem(row, 0, item);
    m_filling = false;
    // The editor is opened after m_filling is cleared, so the name typed there is posted when the
    // editor closes.
    m_grid->setCurrentCell(row, 0);
    m_grid->editItem(item);
}

void TSetNameListForm::ItemChanged(QTableWidgetItem *item)
{
    if (m_filling)
        return;
    PostRow(item->row());
}

bool TSetNameListForm::PostRow(int row)
{
    QTableWidgetItem *item = m_grid->item(row, 0);
    // A row without an item has nothing to post and counts as accepted.
    if (!item)
        return true;
    const int id = item->data(IdRole).toInt();
    const QString name = item->text();
    try {
        m_table.Post(id, name);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Information);
        if (name.isEmpty()) {
            // Stays in edit until a name is typed or the row is deleted.
            QTimer::singleShot(0, this, [this, item] {
                if (m_grid->row(item) >= 0) {
                    m_grid->setCurrentItem(item);
                    m_grid->editItem(item);
                }
            });
            return false;
        }
        // An existing name: the edit is cancelled.
        if (id == 0) {
            m_filling = true;
            m_grid->removeRow(row);
            m_filling = false;
        } else {
            m_filling = true;
            item->setText(item->data(PostedRole).toString());
            m_filling = false;
        }
        return false;
    }
    // Reload replaces every item, so the old item pointer is not used after this point and the row
    // is found again by its name.
    Reload();
    // Back on the posted row.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0)->text() == name)
            m_grid->setCurrentCell(r, 0);
    return true;
}

bool TSetNameListForm::PostPending()
{
    // An open editor gives its text to the item (which posts it).
    if (QWidget *editor = m_grid->focusWidget(); editor && editor != m_grid && m_grid->isAncestorOf(editor))
        m_grid->setCurrentItem(nullptr);
    // Every row still carrying id 0 is then posted; the first refusal stops the loop and returns
    // false.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem *item = m_grid->item(r, 0);
        if (item && item->data(IdRole).toInt() == 0 && !PostRow(r))
            return false;
    }
    return true;
}

void TSetNameListForm::DeleteCurrent()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *item = m_grid->item(row, 0);
    // A row whose id is 0 exists only in the grid, so removing it needs no database change.
    if (item->data(IdRole).toInt() == 0) {
        // A row never posted goes without a question.
        m_filling = true;
        m_grid->removeRow(row);
        m_filling = false;
        return;
    }
    if (!AskYesNo(QStringLiteral(u"询问"), m_table.Kind().DeleteQuestion))
        return;
    try {
        // A failing delete is swallowed; Reload below shows what the table holds.
        m_table.Delete(item->data(IdRole).toInt());
    } catch (const TBidError &) {
        // Rolled back; the list shows what the database holds.
    }
    Reload();
}

void TSetNameListForm::done(int result)
{
    // accept and reject both end here, so returning without calling QDialog::done keeps the dialog
    // open while a pending row is refused.
    if (!PostPending())
        return;
    QDialog::done(result);
}
