/*
 * Lists the shared project types in a one-column grid and adds, renames and deletes them through
 * ProjectRows. Each row's item carries the type's ID in Qt::UserRole and its row version in
 * Qt::UserRole + 1. That version goes back with a rename or delete, so a change made elsewhere in
 * the meantime raises TSaveConflict. Each button action runs through Guarded, which shows a
 * TBidError and reloads the grid. After a change the grid is rebuilt with Reload and the affected
 * type is selected again.
 */
#include "ProjectLXManageFrm.h"

#include "library/TBidDataBox.h"

#include "library/TBidProjectRows.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TProjectLXForm::TProjectLXForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProjectLXForm"));
    setWindowTitle(QStringLiteral(u"工程类型管理"));
    setModal(true);

    auto *group = new QGroupBox(QStringLiteral(u"工程类型"), this);
    grdTypes = new QTableWidget(0, 1, group);
    grdTypes->setHorizontalHeaderLabels({QStringLiteral(u"类型名称")});
    grdTypes->horizontalHeader()->setStretchLastSection(true);
    grdTypes->verticalHeader()->setDefaultSectionSize(22);
    // The grid is read-only; names change only through the input boxes the buttons open.
    grdTypes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTypes->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(grdTypes);

    btnAdd = new QPushButton(QStringLiteral(u"增加(&I)"), this);
    btnDelete = new QPushButton(QStringLiteral(u"删除(D)"), this);
    btnModify = new QPushButton(QStringLiteral(u"修改(&M)"), this);
    btnOK = new QPushButton(QStringLiteral(u"确定(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral(u"取消(&C)"), this);
    auto *side = new QVBoxLayout;
    // With auto-default off, a focused side button does not take over Enter, which stays with
    // "确定".
    for (QPushButton *b : {btnAdd, btnDelete, btnModify}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch(1);
    side->addWidget(btnOK);
    side->addWidget(btnCancel);
    btnOK->setDefault(true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(side);
    resize(360, 300);

    connect(btnAdd, &QPushButton::clicked, this, [this] { Guarded(&TProjectLXForm::AddType); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Guarded(&TProjectLXForm::DeleteType); });
    connect(btnModify, &QPushButton::clicked, this, [this] { Guarded(&TProjectLXForm::ModifyType); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // DeleteType and ModifyType treat IDs below 1 as no type, so 0 leaves the first row current.
    Reload(0);
}

void TProjectLXForm::Guarded(void (TProjectLXForm::*work)())
{
    try {
        (this->*work)();
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        // The grid is reread so it shows the rows as stored now, with the user's type still
        // selected where it remains.
        Reload(CurrentTypeID());
    }
}

void TProjectLXForm::Reload(int selectId)
{
    // Each call rebuilds the grid from scratch from ProjectRows::Types().
    grdTypes->setRowCount(0);
    for (const TProjectType &type : ProjectRows::Types()) {
        const int row = grdTypes->rowCount();
        grdTypes->insertRow(row);
        auto *item = new QTableWidgetItem(type.PrjLXName);
        item->setData(Qt::UserRole, type.PrjLXID);
        item->setData(Qt::UserRole + 1, type.RowVer);
        grdTypes->setItem(row, 0, item);
    }
    // The first row is the fallback; SelectType then moves to selectId if it is present. Example:
    // with types 3, 7 and 9, Reload(7) makes row 1 current, while Reload(42) leaves row 0.
    if (grdTypes->rowCount() > 0)
        grdTypes->setCurrentCell(0, 0);
    SelectType(selectId);
    // Only delete depends on having rows; modify with no row returns at once because the ID is 0.
    btnDelete->setEnabled(grdTypes->rowCount() > 0);
}

int TProjectLXForm::CurrentTypeID() const
{
    const QTableWidgetItem *item = grdTypes->item(grdTypes->currentRow(), 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void TProjectLXForm::SelectType(int id)
{
    // When no row matches, the current cell stays where it was.
    for (int row = 0; row < grdTypes->rowCount(); ++row)
        if (grdTypes->item(row, 0)->data(Qt::UserRole).toInt() == id)
            grdTypes->setCurrentCell(row, 0);
}

void TProjectLXForm::AddType()
{
    // Asks again until the name is free; a name that is empty after trimming ends without adding.
    for (;;) {
        const QString name = InputBox(QStringLiteral(u"输入"), QStringLiteral(u"类型名称"), QString()).trimmed();
        if (name.isEmpty())
            return;
        if (ProjectRows::TypeNameTaken(name)) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"该类型已经存在，请输入一个新的类型。"));
            continue;
        }
        // AddType returns the new type's ID, which Reload then selects.
        Reload(ProjectRows::AddType(name));
        return;
    }
}

void TProjectLXForm::DeleteType()
{
    const int id = CurrentTypeID();
    // No current row, so there is nothing to delete.
    if (id <= 0)
        return;
    // Use is checked before the confirmation, so the user is not asked about a deletion that
    // cannot happen.
    if (ProjectRows::TypeInUse(id)) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"某个工程项目正在使用此类型，不能删除！"));
        return;
    }
    if (!AskYesNo(QStringLiteral(u"提示"), QStringLiteral(u"您真的要删除这种类型吗？")))
        return;
    // The position is remembered so that the selection stays in place afterwards. Example: with
    // three rows, deleting row 1 selects the former row 2, now row 1; deleting row 2 selects
    // min(2, 1) = 1.
    const int row = grdTypes->currentRow();
    // This is the version the grid read; each conflict replaces it with the one from the reloaded
    // row.
    qint64 version = CurrentTypeVersion();
    for (;;) {
        try {
            ProjectRows::DeleteType(id, version);
            break;
        } catch (const TSaveConflict &conflict) {
            // Renamed by someone else meanwhile: shown as it is now, and
            // deleted only when the user still wants that.
            Reload(id);
            if (!AskYesNo(QStringLiteral(u"提示"), conflict.News + QStringLiteral(u"\n是否仍要删除这种类型？")))
                return;
            version = CurrentTypeVersion();
        }
    }
    Reload(0);
    if (grdTypes->rowCount() > 0)
        grdTypes->setCurrentCell(qMin(row, grdTypes->rowCount() - 1), 0);
}

void TProjectLXForm::ModifyType()
{
    const int id = CurrentTypeID();
    if (id <= 0)
        return;
    const QString old = grdTypes->item(grdTypes->currentRow(), 0)->text();
    qint64 version = CurrentTypeVersion();
    for (;;) {
        const QString name = InputBox(QStringLiteral(u"输入"), QStringLiteral(u"类型名称"), old).trimmed();
        // Only a name that differs from the current one after trimming goes on to be saved.
        if (name == old.trimmed())
            return;
        // A taken name breaks out to the outer loop, which asks again with the old name as the
        // default. A conflict goes round this inner loop, so the name is checked again against the
        // newly read rows before the retry.
        for (;;) {
            if (ProjectRows::TypeNameTaken(name, id)) {
                ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"该类型名已经存在，请输入一个新的类型名称。"));
                // The type being renamed is made current again after the message.
                SelectType(id);
                break;
            }
            try {
                ProjectRows::RenameType(id, name, version);
                Reload(id);
                return;
            } catch (const TSaveConflict &conflict) {
                // Renamed by someone else meanwhile: their name is shown, and
                // ours replaces it only when the user says so.
                Reload(id);
                if (!AskYesNo(QStringLiteral(u"提示"),
                              conflict.News + QStringLiteral(u"\n是否仍将其改为“%1”？").arg(name)))
                    return;
                // The retry sends the version just reloaded, so the same conflict is not raised
                // again.
                version = CurrentTypeVersion();
            }
        }
    }
}

qint64 TProjectLXForm::CurrentTypeVersion() const
{
    const QTableWidgetItem *item = grdTypes->item(grdTypes->currentRow(), 0);
    // Without a current row the version is -1.
    return item ? item->data(Qt::UserRole + 1).toLongLong() : -1;
}
