/*
 * Runs the personnel dialog over TRYDataModule. On the left is a tree of position categories; on
 * the right is a two-page stack, where page 0 lists the people with at least one position and page
 * 1 shows the chosen department's people with check boxes above the people of the selected
 * category. Selecting the tree's root shows page 0, and selecting a category shows page 1 with its
 * people checked. A tick is caught by the event filter and handed to ApplyAssignment, which writes
 * or removes the assignment and patches page 1's lists in place. The sub-dialogs are shown through
 * the Run* hooks, and 生成文档 accepts the dialog.
 */
#include "ManageRYMainFrm.h"

#include "SetNameListFrm.h"
#include "SetRYInfoFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the PID on person rows and the ZWLBID on tree nodes. The root node holds 0, the same value
// SelectedCategory returns for the root or for no selection.
constexpr int IdRole = Qt::UserRole;

// The three lists show 姓名, 职务, 专业 and 项目职务; the PID is the hidden fourth value.
QTreeWidget *PeopleList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral(u"姓名"), QStringLiteral(u"职务"), QStringLiteral(u"专业"), QStringLiteral(u"项目职务")});
    list->header()->resizeSection(0, 110);
    list->header()->resizeSection(1, 100);
    list->header()->resizeSection(2, 110);
    return list;
}

// A framed label that serves as the caption bar above a list or the tree.
QWidget *Panel(const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(3);
    return label;
}

} // namespace

TManageRYMainForm::TManageRYMainForm(TRYDataModule &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral(u"企业管理人员信息中心"));
    setObjectName(QStringLiteral("ManageRYMainForm"));
    // Each hook defaults to a modal exec. The Open methods ignore the value it returns, so a
    // replacement only changes how the sub-dialog is run.
    RunCategories = [](TSetZWLBForm &f) { return f.exec(); };
    RunDepartments = [](TSetDepartmentForm &f) { return f.exec(); };
    RunPeople = [](TSetRYInfoForm &f) { return f.exec(); };

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *departments = bar->addAction(QStringLiteral(u"设置企业部门"));
    departments->setObjectName(QStringLiteral("actDepartment"));
    QAction *people = bar->addAction(QStringLiteral(u"设置管理人员信息"));
    people->setObjectName(QStringLiteral("actPersonnel"));
    people->setToolTip(QStringLiteral(u"设置人员信息"));
    bar->addSeparator();
    QAction *quit = bar->addAction(QStringLiteral(u"退出"));
    quit->setObjectName(QStringLiteral("actExit"));
    layout->addWidget(bar);

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    auto *pageLayout = new QHBoxLayout(page);
    auto *splitter = new QSplitter(page);

    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *leftHead = new QHBoxLayout;
    leftHead->addWidget(Panel(QStringLiteral(u"职位列表"), left), 1);
    auto *refreshTree = new QPushButton(QStringLiteral(u"刷新"), left);
    refreshTree->setObjectName(QStringLiteral("btnRefreshTree"));
    leftHead->addWidget(refreshTree);
    leftLayout->addLayout(leftHead);
    m_tvZWLB = new QTreeWidget(left);
    m_tvZWLB->setObjectName(QStringLiteral("tvZWLB"));
    m_tvZWLB->setHeaderHidden(true);
    leftLayout->addWidget(m_tvZWLB);
    auto *smallBar = new QToolBar(left);
    smallBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *categories = smallBar->addAction(QStringLiteral(u"设置职务类别"));
    categories->setObjectName(QStringLiteral("actZWLB"));
    QAction *generate = smallBar->addAction(QStringLiteral(u"生成文档"));
    generate->setObjectName(QStringLiteral("actGenerate"));
    leftLayout->addWidget(smallBar);

    // The fills switch between the two pages, and CurrentView reports which one is up.
    m_views = new QStackedWidget(splitter);
    auto *first = new QWidget(m_views);
    auto *firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    firstLayout->addWidget(Panel(QStringLiteral(u"投入本项目的人员列表"), first));
    m_lvSelected = PeopleList(first, "lvSelected");
    firstLayout->addWidget(m_lvSelected);
    m_views->addWidget(first);

    auto *second = new QWidget(m_views);
    auto *secondLayout = new QVBoxLayout(second);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral(u"  选择项目人员"), second));
    head->addStretch();
    head->addWidget(new QLabel(QStringLiteral(u"部门分类："), second));
    m_ckbDepartmentSort = new QComboBox(second);
    m_ckbDepartmentSort->setObjectName(QStringLiteral("ckbDepartmentSort"));
    m_ckbDepartmentSort->setMinimumWidth(150);
    head->addWidget(m_ckbDepartmentSort);
    auto *refreshPeople = new QPushButton(QStringLiteral(u"刷新"), second);
    refreshPeople->setObjectName(QStringLiteral("btnRefreshPeople"));
    head->addWidget(refreshPeople);
    secondLayout->addLayout(head);
    m_lvPersonnel = PeopleList(second, "lvPersonnel");
    secondLayout->addWidget(m_lvPersonnel, 3);
    secondLayout->addWidget(Panel(QStringLiteral(u"投入选中职位的人员列表"), second));
    m_lvPrjPersonnel = PeopleList(second, "lvPrjPersonnel");
    secondLayout->addWidget(m_lvPrjPersonnel, 2);
    m_views->addWidget(second);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 560});
    pageLayout->addWidget(splitter);
    tabs->addTab(page, QStringLiteral(u"本项目人员"));
    layout->addWidget(tabs);
    resize(900, 600);

    connect(departments, &QAction::triggered, this, &TManageRYMainForm::OpenDepartments);
    connect(people, &QAction::triggered, this, &TManageRYMainForm::OpenPeople);
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    connect(categories, &QAction::triggered, this, &TManageRYMainForm::OpenCategories);
    connect(generate, &QAction::triggered, this, &TManageRYMainForm::Generate);
    connect(refreshTree, &QPushButton::clicked, this, &TManageRYMainForm::FillPositionTree);
    // Rebuilding the filter resets it to 全部, so this refresh reloads every person and then
    // re-marks the selected category.
    connect(refreshPeople, &QPushButton::clicked, this, [this] {
        FillDepartmentFilter();
        DepartmentChanged();
    });
    connect(m_tvZWLB, &QTreeWidget::itemSelectionChanged, this, &TManageRYMainForm::PositionSelected);
    connect(m_tvZWLB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // A click reselects the node; on the root the department refresh comes first.
        if (!item->parent())
            DepartmentChanged();
        PositionSelected();
    });
    // activated fires only on a user choice, so the setCurrentIndex in FillDepartmentFilter does
    // not refill the list.
    connect(m_ckbDepartmentSort, &QComboBox::activated, this, &TManageRYMainForm::DepartmentChanged);
    // Mouse releases arrive at the viewport and key releases at the list itself, so the filter is
    // installed on both.
    m_lvPersonnel->viewport()->installEventFilter(this);
    m_lvPersonnel->installEventFilter(this);

    // FillPersonnelList runs while the combo box is still empty. Its current index is -1, not
    // above 0, so all people are loaded. FillProjectMemberList runs after it and leaves page 0
    // showing.
    FillPositionTree();
    FillPersonnelList();
    FillProjectMemberList();
    FillDepartmentFilter();
    generate->setEnabled(true);
}

int TManageRYMainForm::CurrentView() const
{
    return m_views->currentIndex();
}

QTreeWidgetItem *TManageRYMainForm::PersonRow(int pid, const QString &positions)
{
    // The person is read again by PID. When no row is found, the first three columns stay empty
    // and only the positions text shows.
    const std::optional<TRYDataModule::TPerson> p = m_data.Person(pid);
    auto *item = new QTreeWidgetItem({p ? p->Name : QString(), p ? p->ZW : QString(), p ? p->BYDepartment : QString(), positions});
    item->setData(0, IdRole, pid);
    return item;
}

void TManageRYMainForm::FillPositionTree()
{
    // Clearing the tree raises itemSelectionChanged; with the flag set, PositionSelected returns
    // at once instead of acting on a half-built tree.
    m_filling = true;
    m_tvZWLB->clear();
    auto *root = new QTreeWidgetItem(m_tvZWLB, {QStringLiteral(u"项目各职务")});
    root->setData(0, IdRole, 0);
    for (const TRYDataModule::TCategory &c : m_data.Categories()) {
        auto *item = new QTreeWidgetItem(root, {c.ZWLBName});
        item->setData(0, IdRole, c.ZWLBID);
    }
    root->setExpanded(true);
    m_filling = false;
}

void TManageRYMainForm::FillPersonnelList()
{
    m_filling = true;
    m_lvPersonnel->clear();
    // Index 0 is 全部 and carries a null value, and -1 means the box is empty; in either case no
    // department is passed and all people load. Index 2, for example, passes the id stored with
    // the second department.
    const QVariant department = m_ckbDepartmentSort->currentIndex() > 0 ? m_ckbDepartmentSort->currentData() : QVariant();
    const auto people = m_data.People(department.isValid() ? std::optional<int>(department.toInt()) : std::nullopt);
    for (const TRYDataModule::TPerson &p : people) {
        QTreeWidgetItem *item = PersonRow(p.PID, m_data.PositionsText(p.PID));
        // Every box starts unchecked; MarkPositionPeople checks those of the selected category
        // afterwards.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        m_lvPersonnel->addTopLevelItem(item);
    }
    m_views->setCurrentIndex(1);
    m_filling = false;
}

void TManageRYMainForm::FillProjectMemberList()
{
    m_lvSelected->clear();
    // People are taken from the whole register, not from the department filter, and only those
    // with a non-empty positions text are listed.
    for (const TRYDataModule::TPerson &p : m_data.People()) {
        const QString positions = m_data.PositionsText(p.PID);
        if (!positions.isEmpty())
            m_lvSelected->addTopLevelItem(PersonRow(p.PID, positions));
    }
    m_views->setCurrentIndex(0);
}

void TManageRYMainForm::FillDepartmentFilter()
{
    m_ckbDepartmentSort->clear();
    // The null value of 全部 is what FillPersonnelList reads as no filter.
    m_ckbDepartmentSort->addItem(QStringLiteral(u"全部"), QVariant());
    TNameTable departments = m_data.Departments();
    for (const TNameTable::TRow &d : departments.Load())
        m_ckbDepartmentSort->addItem(d.name, d.id);
    m_ckbDepartmentSort->setCurrentIndex(0);
}

int TManageRYMainForm::SelectedCategory() const
{
    // Returns 0 for no selection or for the root, so callers treat 0 as no category chosen.
    const QList<QTreeWidgetItem *> items = m_tvZWLB->selectedItems();
    if (items.isEmpty() || !items.first()->parent())
        return 0;
    return items.first()->data(0, IdRole).toInt();
}

void TManageRYMainForm::SelectPosition(int zwlbid)
{
    QTreeWidgetItem *root = m_tvZWLB->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem *target = root;
    // Without a matching child the root is selected; with duplicate ids the last match wins.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, IdRole).toInt() == zwlbid)
            target = root->child(i);
    // setCurrentItem raises no selection change when the node is already current, so
    // PositionSelected is called directly to redo the view in either case.
    m_tvZWLB->setCurrentItem(target);
    PositionSelected();
}

void TManageRYMainForm::PositionSelected()
{
    if (m_filling)
        return;
    const QList<QTreeWidgetItem *> items = m_tvZWLB->selectedItems();
    if (items.isEmpty())
        return;
    // The root rebuilds page 0 from the database; a category shows page 1 with its people marked.
    if (!items.first()->parent()) {
        FillProjectMemberList();
        return;
    }
    m_views->setCurrentIndex(1);
    MarkPositionPeople();
}

void TManageRYMainForm::MarkPositionPeople()
{
    m_filling = true;
    m_lvPrjPersonnel->clear();
    // All boxes are cleared first, so checks left from another category do not survive.
    for (int i = 0; i < m_lvPersonnel->topLevelItemCount(); ++i)
        m_lvPersonnel->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    // For each assignment of the category, the matching row of the department list is checked only
    // if the filter shows it. The lower list gets a copy of the person whatever their department.
    for (const TRYDataModule::TAssignment &a : m_data.Assignments(SelectedCategory())) {
        for (int i = 0; i < m_lvPersonnel->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = m_lvPersonnel->topLevelItem(i);
            if (row->data(0, IdRole).toInt() == a.PID)
                row->setCheckState(0, Qt::Checked);
        }
        QTreeWidgetItem *copy = PersonRow(a.PID, m_data.PositionsText(a.PID));
        copy->setFlags(copy->flags() | Qt::ItemIsUserCheckable);
        copy->setCheckState(0, Qt::Checked);
        m_lvPrjPersonnel->addTopLevelItem(copy);
    }
    m_filling = false;
}

void TManageRYMainForm::ApplyAssignment(QTreeWidgetItem *row)
{
    // Nothing is written for the root or for an empty selection, since no category is chosen.
    const int category = SelectedCategory();
    if (!row || category == 0)
        return;
    const int pid = row->data(0, IdRole).toInt();
    QString name;
    // The category name is needed to patch the row's 项目职务 text without reloading it.
    for (const TRYDataModule::TCategory &c : m_data.Categories())
        if (c.ZWLBID == category)
            name = c.ZWLBName;
    // The database is written only when the box and the stored assignment disagree, so a call that
    // finds them agreeing changes nothing.
    const bool wanted = row->checkState(0) == Qt::Checked;
    const bool assigned = m_data.IsAssigned(pid, category);
    m_filling = true;
    if (wanted && !assigned) {
        m_data.Assign(pid, category);
        // For example, "项目经理；" becomes "项目经理；安全员；" when 安全员 is assigned. The clone keeps the PID
        // in IdRole, so the removal branch can find it later.
        row->setText(3, row->text(3) + name + QStringLiteral(u"；"));
        QTreeWidgetItem *copy = row->clone();
        copy->setCheckState(0, Qt::Checked);
        m_lvPrjPersonnel->addTopLevelItem(copy);
    } else if (!wanted && assigned) {
        m_data.Unassign(pid, category);
        // Only the first item equal to the name is dropped, and only the first lower-list row with
        // this PID is deleted. Page 0 is not touched here and catches up when the root is selected
        // again.
        row->setText(3, TRYDataModule::WithoutPosition(row->text(3), name));
        for (int i = 0; i < m_lvPrjPersonnel->topLevelItemCount(); ++i)
            if (m_lvPrjPersonnel->topLevelItem(i)->data(0, IdRole).toInt() == pid) {
                delete m_lvPrjPersonnel->takeTopLevelItem(i);
                break;
            }
    }
    m_filling = false;
}

bool TManageRYMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The check box state is applied when the left button is released over a
    // row, or when the space key is pressed with a row selected.
    if (watched == m_lvPersonnel->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            QTreeWidgetItem *row = m_lvPersonnel->itemAt(mouse->position().toPoint());
            if (row) {
                const bool handled = QDialog::eventFilter(watched, event);
                // The view toggles the box on this release; apply the state it leaves.
                QMetaObject::invokeMethod(this, [this, row] {
                    // The row is used only if it is still one of the list's items, since a refill
                    // before the queued call would have deleted it.
                    for (int i = 0; i < m_lvPersonnel->topLevelItemCount(); ++i)
                        if (m_lvPersonnel->topLevelItem(i) == row)
                            ApplyAssignment(row);
                }, Qt::QueuedConnection);
                return handled;
            }
        }
    } else if (watched == m_lvPersonnel && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // ApplyAssignment reads the box as it stands at the release and writes nothing when it
        // already matches the database.
        if (key->key() == Qt::Key_Space && m_lvPersonnel->currentItem())
            ApplyAssignment(m_lvPersonnel->currentItem());
    }
    return QDialog::eventFilter(watched, event);
}

void TManageRYMainForm::DepartmentChanged()
{
    // Refilling unchecks every row and shows page 1. With a category selected, SelectPosition
    // re-marks its people; with the root selected, page 1 stays up without marks until
    // PositionSelected runs.
    FillPersonnelList();
    const int category = SelectedCategory();
    if (category != 0)
        SelectPosition(category);
}

void TManageRYMainForm::OpenCategories()
{
    // The tree keeps what it shows until "刷新".
    TSetZWLBForm form(m_data.PositionCategories(), this);
    RunCategories(form);
}

void TManageRYMainForm::OpenDepartments()
{
    // The department filter keeps its old entries until its 刷新 button rebuilds it.
    TSetDepartmentForm form(m_data.Departments(), this);
    RunDepartments(form);
}

void TManageRYMainForm::OpenPeople()
{
    TSetRYInfoForm form(m_data, this);
    RunPeople(form);
    // The lists are reloaded whatever the dialog returns. FillProjectMemberList leaves page 0 up,
    // and SelectPosition then brings back page 1 when a category is selected.
    FillPersonnelList();
    FillProjectMemberList();
    const int category = SelectedCategory();
    if (category != 0)
        SelectPosition(category);
}

void TManageRYMainForm::Generate()
{
    // Accepted is the only result on which TManageRY::Execute goes on to write the two documents.
    accept();
}
