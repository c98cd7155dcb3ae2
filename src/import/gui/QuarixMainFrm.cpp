/*
 * Lets the user choose a project of the cost database, one contract section and the reports to
 * produce, and hands those choices to the TQuarix tool. Run connects the tool first and falls back
 * to the file choice. The grid shows the tool's projects, and the tree's two top nodes read their
 * sections for the current grid row on first expand or double-click. Changing the project row
 * drops all loaded sections, and the report boxes are enabled only while a section node is
 * current. Confirm checks the choice with TQuarix::ChoiceError and, when it passes, writes the
 * choices into the tool.
 */
#include "QuarixMainFrm.h"

#include "import/TQuarix.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTypeRole = Qt::UserRole;     // the section type of a top node
constexpr int kFidRole = Qt::UserRole + 1;  // the FID of a section

} // namespace

TQuarixMainForm::TQuarixMainForm(TQuarix &tool, QWidget *parent) : QDialog(parent), m_tool(tool)
{
    setObjectName(QStringLiteral("TQuarixMainForm"));
    setWindowTitle(QStringLiteral(u"导入Kavio造价数据"));
    resize(640, NormalHeight);
    setFixedHeight(NormalHeight);

    auto *note = new QLabel(QStringLiteral(u"【注意】：在导入造价数据前，请关闭Quarix程序，并且在导入数据过程中不要操作MS Word程序"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #b00000;"));

    auto *tabs = new QTabWidget;
    m_grid = new QTableWidget(0, 7);
    m_grid->setObjectName(QStringLiteral("grdProject"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral(u"编号"), QStringLiteral(u"名称"), QStringLiteral(u"编制"),
                                       QStringLiteral(u"复核"), QStringLiteral(u"用户名"), QStringLiteral(u"负责"),
                                       QStringLiteral(u"修改日期")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    tabs->addTab(m_grid, QStringLiteral(u"建设项目"));

    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("tvSection"));
    m_tree->setHeaderHidden(true);
    // A double-click loads the sections of a top node and opens it.
    m_tree->setExpandsOnDoubleClick(false);
    // Each top node carries its section type (12 or 13) for LoadContractSections. ShowIndicator
    // draws the expand arrow before any child exists, so the first expand can load the children.
    for (const auto &[text, type] : {std::pair{QStringLiteral(u"路线标"), 12}, std::pair{QStringLiteral(u"独立桥梁标"), 13}}) {
        auto *top = new QTreeWidgetItem(m_tree, {text});
        top->setData(0, kTypeRole, type);
        top->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }

    auto *reports = new QGroupBox(QStringLiteral(u"报表"));
    auto *grid = new QGridLayout(reports);
    grid->setVerticalSpacing(2);
    for (int k = 0; k < qrReportCount; ++k) {
        m_reports[size_t(k)] = new QCheckBox(QuarixReports::Caption(k));
        m_reports[size_t(k)]->setEnabled(false);
        // Twelve boxes fill seven rows of the first column and rows 0–4 of the second (kind 11
        // sits at row 4, column 1). The quota box takes the free row 5 below them.
        grid->addWidget(m_reports[size_t(k)], k % 7, k / 7);
    }
    m_quota = new QCheckBox(QStringLiteral(u"显示定额"));
    m_quota->setEnabled(false);
    grid->addWidget(m_quota, 5, 1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_tree, 2);
    middle->addWidget(reports, 5);

    m_pathPanel = new QWidget;
    auto *pathRow = new QHBoxLayout(m_pathPanel);
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->addWidget(new QLabel(QStringLiteral(u"请输入文件路径：")));
    m_pathEdit = new QLineEdit(tool.DBFile);
    m_pathEdit->setReadOnly(true);
    pathRow->addWidget(m_pathEdit, 1);
    auto *browse = new QPushButton(QStringLiteral("..."));
    browse->setFixedWidth(32);
    pathRow->addWidget(browse);
    m_pathPanel->hide();

    m_pathButton = new QPushButton(QStringLiteral(u"设置Quarix2000所在路径"));
    auto *ok = new QPushButton(QStringLiteral(u"确定"));
    auto *cancel = new QPushButton(QStringLiteral(u"取消"));
    ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pathButton);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(tabs, 3);
    layout->addLayout(middle, 4);
    layout->addWidget(m_pathPanel);
    layout->addLayout(buttons);

    // Sections belong to one project, so a new grid row drops those already read.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row != previous)
            ClearContractSections();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        if (!item->parent())
            LoadContractSections(item);
    });
    // Expanding by the indicator and double-clicking both load; LoadContractSections reads a node
    // only while it has no children.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (!item->parent())
            LoadContractSections(item);
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    connect(browse, &QPushButton::clicked, this, &TQuarixMainForm::ChooseFile);
    connect(m_pathButton, &QPushButton::clicked, this, &TQuarixMainForm::TogglePathPanel);
    connect(ok, &QPushButton::clicked, this, &TQuarixMainForm::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the grid from whatever projects the tool holds at construction; Run refills it after
    // connecting.
    ShowProjects();
}

TQuarixMainForm::~TQuarixMainForm()
{
    ClearContractSections();
}

bool TQuarixMainForm::Run(TQuarix &tool, QWidget *parent)
{
    TQuarixMainForm form(tool, parent);
    // Without a connection, the file dialog opens before this dialog is shown.
    if (tool.Connect())
        form.ShowProjects();
    else
        form.ChooseFile();
    return form.exec() == QDialog::Accepted;
}

void TQuarixMainForm::ShowProjects()
{
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_tool.Projects.size()));
    for (int r = 0; r < m_tool.Projects.size(); ++r) {
        const TQuarixProject &p = m_tool.Projects[r];
        const QStringList cells{p.FileNo, p.Name, p.BZName, p.FHName, p.UserName, p.FZName, p.LastDate};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Selecting row 0 fires currentCellChanged, which clears any sections of the previous project.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
    // The tree stays disabled until the tool is connected, so no sections are read without a
    // database.
    m_tree->setEnabled(m_tool.Connected());
}

void TQuarixMainForm::LoadContractSections(QTreeWidgetItem *top)
{
    const int row = m_grid->currentRow();
    // A node with children has been read already. A type whose read returned nothing stays empty
    // and is read again on the next expand.
    if (!top || top->childCount() > 0 || row < 0 || row >= m_tool.Projects.size())
        return;
    try {
        for (const TProj_File &section : m_tool.LoadContractSections(top->data(0, kTypeRole).toInt(), m_tool.Projects[row].PId)) {
            auto *child = new QTreeWidgetItem(top, {section.Name});
            child->setData(0, kFidRole, section.FID);
        }
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"导入Quarix2000数据"), e.message(), TMsgIcon::Error);
    }
    top->setExpanded(true);
}

void TQuarixMainForm::ClearContractSections()
{
    if (!m_tree)
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        qDeleteAll(m_tree->topLevelItem(i)->takeChildren());
    // The current item may have been one of the deleted children, so the report boxes are updated.
    SelectionChanged();
}

int TQuarixMainForm::SelectedNodeKind() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item->text(0).isEmpty())
        return 0;
    return item->parent() ? 2 : 1;
}

void TQuarixMainForm::SelectionChanged()
{
    const bool section = SelectedNodeKind() == 2;
    // Reports and the quota box can be chosen only while a contract section is current.
    for (int k = 0; k < qrReportCount; ++k)
        m_reports[size_t(k)]->setEnabled(section);
    m_quota->setEnabled(section);
}

void TQuarixMainForm::ChooseFile()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"选择造价数据文件");
    request.filter = QStringLiteral(u"Kavio造价数据文件(*.mdb *.MDB *.accdb *.db *.sqlite)");
    const QStringList files = Prompt().openFiles(request, false);
    // A cancelled dialog leaves the file, the connection and the tree as they were.
    if (files.isEmpty())
        return;
    m_tree->setEnabled(true);
    m_pathEdit->setText(files.first());
    m_tool.SetDBFile(files.first());
    // The tree is enabled first and disabled again only when the new file cannot be connected.
    if (!m_tool.Connect())
        m_tree->setEnabled(false);
    // Sections of the old database are dropped before the new projects are shown.
    ClearContractSections();
    ShowProjects();
}

void TQuarixMainForm::TogglePathPanel()
{
    const bool show = m_pathPanel->isHidden();
    m_pathPanel->setVisible(show);
    // The dialog's height is fixed, so it switches between 447 and 482 to make room for the path
    // row.
    setFixedHeight(show ? PathHeight : NormalHeight);
    m_pathButton->setText(show ? QStringLiteral(u"关闭") : QStringLiteral(u"设置Quarix2000所在路径"));
}

void TQuarixMainForm::Confirm()
{
    bool any = false;
    for (int k = 0; k < qrReportCount; ++k)
        any = any || (m_reports[size_t(k)]->isEnabled() && m_reports[size_t(k)]->isChecked());
    const QString error = TQuarix::ChoiceError(SelectedNodeKind(), any);
    if (!error.isEmpty()) {
        ShowMessage(QStringLiteral(u"导入"), error, TMsgIcon::Warning);
        return;
    }
    const QTreeWidgetItem *item = m_tree->currentItem();
    // Once ChoiceError returns empty, the current item is taken as the section, using its FID role
    // and its text.
    m_tool.Section = {item->data(0, kFidRole).toInt(), item->text(0)};
    const int row = m_grid->currentRow();
    // Without a valid grid row, the tool gets an empty project.
    m_tool.Project = row >= 0 && row < m_tool.Projects.size() ? m_tool.Projects[row] : TQuarixProject();
    m_tool.Reports.clear();
    for (int k = 0; k < qrReportCount; ++k)
        if (m_reports[size_t(k)]->isEnabled() && m_reports[size_t(k)]->isChecked())
            m_tool.Reports.insert(k);
    // The quota flag is read from its check alone, whether the box is enabled or not.
    m_tool.ShowQuota = m_quota->isChecked();
    accept();
}
