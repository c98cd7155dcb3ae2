/*
 * Dialog that lists the register's machines as check-box rows, filtered by a category combo box,
 * and reports the rows the user checked. The constructor builds the widgets and fills the category
 * box with a 全部 entry holding an invalid QVariant, followed by each category with its id. It wires
 * category changes to FillList, which rebuilds the list from the data module. SelectMachines shows
 * the dialog through the replaceable RunModal hook, and Checked then reads the checked rows back
 * with their machine ids.
 */
#include "SelectFromDBFrm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The default hook runs the dialog modally; replacing this static changes how every instance is
// shown and lets a result be returned without user input.
std::function<int(TSelectMachForm &)> TSelectMachForm::RunModal = [](TSelectMachForm &form) { return form.exec(); };

namespace {
// Role under which column 0 of each row keeps the machine id, read back by Checked.
constexpr int JxidRole = Qt::UserRole;
}

TSelectMachForm::TSelectMachForm(TMachDataModule &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral(u"选择该工程所需机械设备"));
    setObjectName(QStringLiteral("SelectMachForm"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral(u"机械类别："), this));
    m_ckbSelectMachSort = new QComboBox(this);
    m_ckbSelectMachSort->setObjectName(QStringLiteral("ckbSelectMachSort"));
    m_ckbSelectMachSort->setMinimumWidth(200);
    top->addWidget(m_ckbSelectMachSort);
    top->addStretch();
    layout->addLayout(top);
    m_lvMachList = new QTreeWidget(this);
    m_lvMachList->setObjectName(QStringLiteral("lvMachList"));
    m_lvMachList->setRootIsDecorated(false);
    m_lvMachList->setHeaderLabels({QStringLiteral(u"机械名称"), QStringLiteral(u"规格型号"), QStringLiteral(u"数量"),
                                   QStringLiteral(u"功率/容量/吨位"), QStringLiteral(u"厂牌及出厂时间"),
                                   QStringLiteral(u"新旧程度（％）")});
    m_lvMachList->header()->resizeSection(0, 150);
    m_lvMachList->header()->resizeSection(1, 130);
    m_lvMachList->header()->resizeSection(3, 130);
    m_lvMachList->header()->resizeSection(4, 130);
    layout->addWidget(m_lvMachList);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral(u"确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral(u"取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(820, 480);

    // The invalid QVariant stands for all categories: FillList turns it into std::nullopt so no
    // category filter is applied.
    m_ckbSelectMachSort->addItem(QStringLiteral(u"全部"), QVariant());
    for (const TNameTable::TRow &c : m_data.Categories())
        m_ckbSelectMachSort->addItem(c.name, c.id);
    // The signal is connected after the index is set and FillList is called once by hand, so the
    // list is built exactly once during construction.
    m_ckbSelectMachSort->setCurrentIndex(0);
    connect(m_ckbSelectMachSort, &QComboBox::currentIndexChanged, this, &TSelectMachForm::FillList);
    FillList();
}

void TSelectMachForm::FillList()
{
    m_lvMachList->clear();
    const QVariant category = m_ckbSelectMachSort->currentData();
    // Example: choosing a category whose id is 3 gives currentData 3 and Machines(3), while the 全部
    // entry gives Machines(std::nullopt).
    const auto machines = m_data.Machines(category.isValid() ? std::optional<int>(category.toInt()) : std::nullopt);
    for (const TMachDataModule::TMachine &m : machines) {
        // Null quantities and degrees are shown as empty cells instead of being converted to text.
        const auto text = [](const QVariant &v) { return v.isNull() ? QString() : v.toString(); };
        auto *item = new QTreeWidgetItem(m_lvMachList, {m.JXName, m.Model, text(m.Quantity), m.Power, m.CPSJ, text(m.Degree)});
        // Rows can be checked but not edited, so the texts that Checked reads are the ones loaded
        // from the register.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
        // Only column 0 carries the id; Checked reads it from there.
        item->setData(0, JxidRole, m.JXID);
    }
}

bool TSelectMachForm::SelectMachines()
{
    return RunModal(*this) == QDialog::Accepted;
}

QList<TMachDataModule::TChosen> TSelectMachForm::Checked() const
{
    QList<TMachDataModule::TChosen> list;
    for (int i = 0; i < m_lvMachList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_lvMachList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            list.append({item->data(0, JxidRole).toInt(), item->text(0), item->text(2)});
    }
    return list;
}
