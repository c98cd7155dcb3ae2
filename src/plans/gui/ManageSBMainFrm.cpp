/*
 * Runs the machinery dialog over TMachDataModule: a five-column grid of the project's machines
 * whose 拥有, 新购 and 租赁 cells are edited in place. Fill rebuilds the grid from ProjectRows and tags
 * each cell with its row id and the text it showed. ItemChanged sends an edited count to
 * SetProjectCount and then either restores the old text or refreshes that one row. Choose,
 * DeleteCurrent and the register dialog change the rows and then call Fill. The m_filling flag
 * marks changes the code makes itself, so ItemChanged does not take them for edits.
 */
#include "ManageSBMainFrm.h"

#include "SelectFromDBFrm.h"
#include "SetMachInfoFrm.h"
#include "SetNameListFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QAction>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Every cell carries its project row id. ValueRole keeps the text last shown from the database,
// which is used to put back a refused edit.
constexpr int RowIdRole = Qt::UserRole;
constexpr int ValueRole = Qt::UserRole + 1;

// Null and invalid values both show as an empty cell.
QString Text(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}
} // namespace

TManageSBMainForm::TManageSBMainForm(TMachDataModule &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral(u"企业机械设备信息中心"));
    setObjectName(QStringLiteral("ManageSBMainForm"));
    // The hooks default to a modal exec, and their result is not used.
    RunCategories = [](TSetMachSortForm &f) { return f.exec(); };
    RunRegister = [](TSetMachInfoForm &f) { return f.exec(); };
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *categories = bar->addAction(QStringLiteral(u"设置设备类别 "));
    categories->setObjectName(QStringLiteral("actMachSort"));
    QAction *machines = bar->addAction(QStringLiteral(u"设置设备信息"));
    machines->setObjectName(QStringLiteral("actMachInfo"));
    bar->addSeparator();
    QAction *quit = bar->addAction(QStringLiteral(u"退出"));
    quit->setObjectName(QStringLiteral("actExit"));
    layout->addWidget(bar);

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QVBoxLayout(page);
    auto *pageBar = new QToolBar(page);
    pageBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *choose = pageBar->addAction(QStringLiteral(u"选择..."));
    choose->setObjectName(QStringLiteral("actSelect"));
    choose->setIconText(choose->text()); // a tool button would drop the "..."
    QAction *del = pageBar->addAction(QStringLiteral(u"删除"));
    del->setObjectName(QStringLiteral("actDelete"));
    pageBar->addSeparator();
    QAction *generate = pageBar->addAction(QStringLiteral(u"生成文档"));
    generate->setObjectName(QStringLiteral("actGenerate"));
    pageLayout->addWidget(pageBar);
    m_dbgThisProjMachList = new QTableWidget(0, 5, page);
    m_dbgThisProjMachList->setObjectName(QStringLiteral("dbgThisProjMachList"));
    m_dbgThisProjMachList->setHorizontalHeaderLabels({QStringLiteral(u"机械名称"), QStringLiteral(u"拥有"), QStringLiteral(u"新购"),
                                                      QStringLiteral(u"租赁"), QStringLiteral(u"小计")});
    m_dbgThisProjMachList->horizontalHeader()->resizeSection(ColName, 220);
    m_dbgThisProjMachList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dbgThisProjMachList->setSelectionMode(QAbstractItemView::SingleSelection);
    pageLayout->addWidget(m_dbgThisProjMachList);
    tabs->addTab(page, QStringLiteral(u"项目机械"));
    layout->addWidget(tabs);
    resize(720, 480);

    connect(categories, &QAction::triggered, this, &TManageSBMainForm::OpenCategories);
    connect(machines, &QAction::triggered, this, &TManageSBMainForm::OpenRegister);
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    connect(choose, &QAction::triggered, this, &TManageSBMainForm::Choose);
    connect(del, &QAction::triggered, this, &TManageSBMainForm::DeleteCurrent);
    connect(generate, &QAction::triggered, this, &TManageSBMainForm::Generate);
    connect(m_dbgThisProjMachList, &QTableWidget::itemChanged, this, &TManageSBMainForm::ItemChanged);
    Fill();
}

void TManageSBMainForm::Fill()
{
    m_filling = true;
    // The current row is kept by position, not by row id. With three rows and row 1 current,
    // deleting row 1 leaves the next machine current; deleting the last row leaves no current
    // cell.
    const int current = m_dbgThisProjMachList->currentRow();
    const auto rows = m_data.ProjectRows();
    // Dropping to zero rows first discards every old item before the new ones are made.
    m_dbgThisProjMachList->setRowCount(0);
    m_dbgThisProjMachList->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const TMachDataModule::TProjectRow &p = rows[r];
        const QStringList texts = {p.JXName, Text(p.Quantity), Text(p.New), Text(p.Rent), QString::number(p.Total)};
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setData(RowIdRole, p.RowId);
            item->setData(ValueRole, texts[c]);
            // Name and 小计 are read-only; the three counts stay editable.
            if (c == ColName || c == ColTotal)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c != ColName)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_dbgThisProjMachList->setItem(r, c, item);
        }
    }
    if (current >= 0 && current < rows.size())
        m_dbgThisProjMachList->setCurrentCell(current, ColName);
    m_filling = false;
}

void TManageSBMainForm::ItemChanged(QTableWidgetItem *item)
{
    // Changes made by the code itself, and any on the read-only columns, are not treated as edits.
    if (m_filling || item->column() == ColName || item->column() == ColTotal)
        return;
    const TMachDataModule::TCount column = item->column() == ColOwned ? TMachDataModule::TCount::Owned
                                         : item->column() == ColNew   ? TMachDataModule::TCount::New
                                                                      : TMachDataModule::TCount::Rent;
    const int row = item->row();
    // The typed text goes to the data module as it is. On refusal the previous text comes back
    // from ValueRole, with the flag set so that restoring it is not taken for another edit.
    if (!m_data.SetProjectCount(item->data(RowIdRole).toLongLong(), column, item->text())) {
        m_filling = true;
        item->setText(item->data(ValueRole).toString());
        m_filling = false;
        return;
    }
    // The row's cells are brought up to date in place: rebuilding the grid
    // here would free the item whose change is still being reported.
    const qint64 rowId = item->data(RowIdRole).toLongLong();
    // The row is found again by id, and its cells, 小计 included, get the values the data module now
    // reports.
    for (const TMachDataModule::TProjectRow &p : m_data.ProjectRows()) {
        if (p.RowId != rowId)
            continue;
        const QStringList texts = {p.JXName, Text(p.Quantity), Text(p.New), Text(p.Rent), QString::number(p.Total)};
        m_filling = true;
        for (int c = 0; c < texts.size(); ++c)
            if (QTableWidgetItem *cell = m_dbgThisProjMachList->item(row, c)) {
                cell->setText(texts[c]);
                cell->setData(ValueRole, texts[c]);
            }
        m_filling = false;
        break;
    }
}

void TManageSBMainForm::Choose()
{
    TSelectMachForm chooser(m_data, this);
    if (!chooser.SelectMachines())
        return;
    // AddToProject returns, as one text, the machines that were already in the project. The grid
    // is refilled before the warning, so the added machines show behind it.
    const QString repeats = m_data.AddToProject(chooser.Checked());
    Fill();
    if (!repeats.isEmpty())
        ShowMessage(QStringLiteral(u"重复选择"),
                    QStringLiteral(u"所选的机械设备（%1）已经选取，取消该机械设备的选择！").arg(repeats), TMsgIcon::Warning);
}

void TManageSBMainForm::DeleteCurrent()
{
    const int row = m_dbgThisProjMachList->currentRow();
    // Nothing happens with an empty grid or no current row; the row id is read from the name cell.
    if (m_dbgThisProjMachList->rowCount() == 0 || row < 0)
        return;
    if (!AskYesNo(QStringLiteral(u"询问"), QStringLiteral(u"您要删除选中项吗？")))
        return;
    m_data.DeleteProjectRow(m_dbgThisProjMachList->item(row, ColName)->data(RowIdRole).toLongLong());
    Fill();
}

void TManageSBMainForm::Generate()
{
    // A count still being typed is written (or refused) first.
    m_dbgThisProjMachList->setCurrentItem(nullptr);
    accept();
}

void TManageSBMainForm::OpenCategories()
{
    TSetMachSortForm form(m_data.MachineCategories(), this);
    RunCategories(form);
}

void TManageSBMainForm::OpenRegister()
{
    TSetMachInfoForm form(m_data, this);
    RunRegister(form);
    // The grid is reloaded whatever the register dialog returns.
    Fill();
}
