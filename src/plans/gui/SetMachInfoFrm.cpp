/*
 * Dialog for editing the machine register in a table, one row per machine, filtered by a category
 * combo box, with a per-row combo box for the machine's category. Fill rebuilds the whole grid
 * while m_filling is set, so the table's itemChanged signal is ignored during loading. ItemChanged
 * writes one edited cell back through the data module. It then either records the text as stored
 * or puts the previous text back. Add and DeleteCurrent change the register and call Fill, so the
 * grid is reloaded rather than patched.
 */
#include "SetMachInfoFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The machine id is set on every cell of a row, so ItemChanged can find the machine from whichever
// column was edited.
constexpr int JxidRole = Qt::UserRole;
// Put back into the cell when a write is refused or throws.
constexpr int ValueRole = Qt::UserRole + 1; // the text as stored

// Both null and invalid variants give an empty text, so missing counts show as blank cells.
QString Text(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}
} // namespace

TSetMachInfoForm::TSetMachInfoForm(TMachDataModule &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral(u"设置企业机械设备信息"));
    setObjectName(QStringLiteral("SetMachInfoForm"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QVBoxLayout(page);
    auto *bar = new QToolBar(page);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *add = bar->addAction(QStringLiteral(u"增加"));
    add->setObjectName(QStringLiteral("actAdd"));
    QAction *del = bar->addAction(QStringLiteral(u"删除"));
    del->setObjectName(QStringLiteral("actDelete"));
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral(u"机械类别："), bar));
    m_cbSelectMachSort = new QComboBox(bar);
    m_cbSelectMachSort->setObjectName(QStringLiteral("cbSelectMachSort"));
    m_cbSelectMachSort->setMinimumWidth(180);
    bar->addWidget(m_cbSelectMachSort);
    pageLayout->addWidget(bar);
    m_dbgEnterpMachList = new QTableWidget(0, 7, page);
    m_dbgEnterpMachList->setObjectName(QStringLiteral("dbgEnterpMachList"));
    m_dbgEnterpMachList->setHorizontalHeaderLabels(
        {QStringLiteral(u"机械名称"), QStringLiteral(u"机械类别名称"), QStringLiteral(u"规格型号"),
         QStringLiteral(u"厂牌及出厂日期"), QStringLiteral(u"功率/容量/吨位(kW/m3/t)"), QStringLiteral(u"数量（台）"),
         QStringLiteral(u"新旧程度（％）")});
    m_dbgEnterpMachList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dbgEnterpMachList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_dbgEnterpMachList->horizontalHeader()->resizeSection(ColCategory, 150);
    m_dbgEnterpMachList->horizontalHeader()->resizeSection(ColPower, 170);
    pageLayout->addWidget(m_dbgEnterpMachList);
    tabs->addTab(page, QStringLiteral(u"设置设备信息"));
    layout->addWidget(tabs);
    resize(980, 520);

    // As in the chooser, the 全部 entry holds an invalid QVariant, which Fill turns into no category
    // filter.
    m_cbSelectMachSort->addItem(QStringLiteral(u"全部"), QVariant());
    for (const TNameTable::TRow &c : m_data.Categories())
        m_cbSelectMachSort->addItem(c.name, c.id);
    connect(m_cbSelectMachSort, &QComboBox::currentIndexChanged, this, &TSetMachInfoForm::Fill);
    connect(add, &QAction::triggered, this, &TSetMachInfoForm::Add);
    connect(del, &QAction::triggered, this, &TSetMachInfoForm::DeleteCurrent);
    connect(m_dbgEnterpMachList, &QTableWidget::itemChanged, this, &TSetMachInfoForm::ItemChanged);
    // Fill is called directly because setting up the combo box above does not go through the
    // connected slot.
    Fill();
}

// Returns 0 when the row has no name item, for example an index outside the grid; callers compare
// against real ids.
int TSetMachInfoForm::MachineAt(int row) const
{
    const QTableWidgetItem *item = m_dbgEnterpMachList->item(row, ColName);
    return item ? item->data(JxidRole).toInt() : 0;
}

void TSetMachInfoForm::Fill()
{
    m_filling = true;
    const QVariant category = m_cbSelectMachSort->currentData();
    const auto machines = m_data.Machines(category.isValid() ? std::optional<int>(category.toInt()) : std::nullopt);
    const auto categories = m_data.Categories();
    // Dropping all rows first deletes the old items and cell widgets, including each row's
    // category box and its connection, before new ones are made.
    m_dbgEnterpMachList->setRowCount(0);
    m_dbgEnterpMachList->setRowCount(int(machines.size()));
    for (int r = 0; r < machines.size(); ++r) {
        const TMachDataModule::TMachine &m = machines[r];
        // Column 1 gets an empty text because the category is shown by the combo box placed over
        // that cell, and its item is made read-only below.
        const QStringList texts = {m.JXName, QString(), m.Model, m.CPSJ, m.Power, Text(m.Quantity), Text(m.Degree)};
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setData(JxidRole, m.JXID);
            item->setData(ValueRole, texts[c]);
            if (c == ColCategory)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_dbgEnterpMachList->setItem(r, c, item);
        }
        // The category is chosen from the list of categories.
        auto *box = new QComboBox(m_dbgEnterpMachList);
        // Entry 0 is blank with id 0; it is used when the machine's category id is not among the
        // categories.
        box->addItem(QString(), 0);
        for (const TNameTable::TRow &c : categories)
            box->addItem(c.name, c.id);
        // findData gives -1 for an unknown id, which std::max turns into the blank entry.
        box->setCurrentIndex(std::max(0, box->findData(m.JXLBID.toInt())));
        // When no id matched, the stored name is tried: on a non-editable box setCurrentText
        // selects an entry with that text if one exists.
        if (box->currentIndex() == 0 && !m.JXLBName.isEmpty())
            box->setCurrentText(m.JXLBName);
        const int jxid = m.JXID;
        // The connection is made after the index is set, so building the box writes nothing back;
        // choosing the blank entry passes id 0 to SetMachineCategory.
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, jxid] {
            try {
                m_data.SetMachineCategory(jxid, box->currentData().toInt());
            } catch (const TBidError &e) {
                ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
            }
        });
        // The table takes ownership of the box and deletes it on the next Fill.
        m_dbgEnterpMachList->setCellWidget(r, ColCategory, box);
    }
    m_filling = false;
}

void TSetMachInfoForm::ItemChanged(QTableWidgetItem *item)
{
    // Changes made by Fill and by the restore at the end of this method arrive here too and must
    // not be written.
    if (m_filling)
        return;
    const int jxid = item->data(JxidRole).toInt();
    const QString text = item->text();
    bool written = true;
    try {
        switch (item->column()) {
        case ColName: m_data.SetMachineText(jxid, QStringLiteral("JXName"), text); break;
        case ColModel: m_data.SetMachineText(jxid, QStringLiteral("Model"), text); break;
        case ColMake: m_data.SetMachineText(jxid, QStringLiteral("CPSJ"), text); break;
        case ColPower: m_data.SetMachineText(jxid, QStringLiteral("Power"), text); break;
        // SetMachineCount reports whether it took the text; false is handled like an error, and
        // the cell gets its stored text back.
        case ColQuantity: written = m_data.SetMachineCount(jxid, TMachDataModule::TCount::Quantity, text); break;
        case ColDegree: written = m_data.SetMachineCount(jxid, TMachDataModule::TCount::Degree, text); break;
        // Other columns, such as the read-only category cell, are not written and leave ValueRole
        // unchanged.
        default: return;
        }
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
        written = false;
    }
    // setText fires itemChanged again, so m_filling is raised to keep this method from handling
    // its own restore.
    m_filling = true;
    if (written)
        item->setData(ValueRole, text);
    else
        item->setText(item->data(ValueRole).toString()); // the field keeps its value
    m_filling = false;
}

void TSetMachInfoForm::Add()
{
    // The filter's current text is passed as the new machine's category name; Fill then reloads
    // under the current filter.
    const int jxid = m_data.AddMachine(m_cbSelectMachSort->currentText());
    Fill();
    // The new row is found by id and its name cell opened for editing; if the filter hides the new
    // machine, nothing is selected.
    for (int r = 0; r < m_dbgEnterpMachList->rowCount(); ++r)
        if (MachineAt(r) == jxid) {
            m_dbgEnterpMachList->setCurrentCell(r, ColName);
            m_dbgEnterpMachList->editItem(m_dbgEnterpMachList->item(r, ColName));
        }
}

void TSetMachInfoForm::DeleteCurrent()
{
    const int row = m_dbgEnterpMachList->currentRow();
    // currentRow is -1 when no cell is current, and then nothing is asked or deleted.
    if (m_dbgEnterpMachList->rowCount() == 0 || row < 0)
        return;
    if (!AskYesNo(QStringLiteral(u"询问"), QStringLiteral(u"您要删除选中项吗？")))
        return;
    try {
        // MachineAt yields 0 for a row without a name item.
        m_data.DeleteMachine(MachineAt(row));
    } catch (const TBidError &) {
        // Rolled back as a whole; the grid shows what the register holds.
    }
    // Fill runs whether or not the delete threw, so the grid matches the register either way.
    Fill();
}
