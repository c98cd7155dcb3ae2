/*
 * A settings dialog with display options, the resource library's location, a Word password option,
 * and two grids for the boxes of the system library (kind 0) and the user library (kind 1).
 * Adding, deleting, renaming, moving and showing boxes go to the TBidBoxRows objects at once, not
 * when OK is pressed. FillGrid redraws a grid from those rows, and SyncBoxTabs brings the live
 * boxes' captions, order and tab visibility into line only after OK. Execute loads the pages, runs
 * the dialog through Run, applies the choices to TBidSysInfo and the main form, and saves them.
 * m_onServer, set while loading, decides whether the library location can be edited.
 */
#include "SetSysInfoFrm.h"

#include "ui_SetSysInfoFrm.h"

#include "BidApplication.h"
#include "BidMainFrm.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidLibGlobals.h"
#include "library/TBidBoxRows.h"
#include "library/TBidDataBox.h"
#include "library/TBidLib.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"
#include "users/BidUserManage.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Stored on the "显示" item of each grid row and read by CurrentBoxID and ToggleShow.
constexpr int BoxIdRole = Qt::UserRole + 1;

// The space bar in the "显示" column toggles the row's Show, like a click.
class TShowKeyFilter final : public QObject
{
public:
    TShowKeyFilter(TSetSysInfoForm *form, int libKind, QObject *parent)
        : QObject(parent), m_form(form), m_libKind(libKind)
    {
    }

protected:
    // The space key is consumed only when the current cell is in column 0 of an existing row; any
    // other key, or a space elsewhere, gets the default handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            QTableWidget *grid = m_form->Grid(m_libKind);
            if (grid->currentColumn() == 0 && grid->currentRow() >= 0) {
                m_form->ToggleShow(m_libKind, grid->currentRow());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TSetSysInfoForm *m_form;
    int m_libKind;
};

void ShowError(const TBidError &e)
{
    TBidApplication::ShowError(e.message());
}

} // namespace

TSetSysInfoForm::TSetSysInfoForm(TBidMainForm *mainForm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSetSysInfoForm>()), m_mainForm(mainForm),
      m_sysRows(std::make_unique<TBidBoxRows>(0)), m_userRows(std::make_unique<TBidBoxRows>(1))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("SetSysInfoForm"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    BuildBoxPage(0);
    BuildBoxPage(1);
    connect(ui->btnOK, &QPushButton::clicked, this, &TSetSysInfoForm::OkClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnDefault, &QPushButton::clicked, this, &TSetSysInfoForm::UseDefaultLibrary);
    connect(ui->btnBrowse, &QPushButton::clicked, this, &TSetSysInfoForm::ChooseLibrary);
    // The name-uniqueness check picks its rows from the page currently shown, so AddBox and
    // RenameBox switch to the box's page before they open the editor.
    m_editForm = std::make_unique<TEditBidBoxForm>(
        [this](const QString &name, const QString &except) {
            const int libKind = ui->pcSetSystem->currentIndex() == PageSysBoxes ? 0 : 1;
            return Rows(libKind).NameTaken(name, except);
        },
        this);
    // Execute calls Run rather than exec directly; by default Run runs the modal loop and reports
    // whether the dialog was accepted.
    Run = [](TSetSysInfoForm &form) { return form.exec() == QDialog::Accepted; };
    resize(560, 440);
    // The dialog is fixed at the size set just above.
    setFixedSize(size());
}

TSetSysInfoForm::~TSetSysInfoForm() = default;

// Kind 0 gives the system rows; any other value gives the user rows.
TBidBoxRows &TSetSysInfoForm::Rows(int libKind) const
{
    return libKind == 0 ? *m_sysRows : *m_userRows;
}

QTableWidget *TSetSysInfoForm::Grid(int libKind) const
{
    return libKind == 0 ? ui->grdBoxesSys : ui->grdBoxesUser;
}

void TSetSysInfoForm::BuildBoxPage(int libKind)
{
    QWidget *holder = libKind == 0 ? ui->barHolderSys : ui->barHolderUser;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(holder);
    bar->setObjectName(libKind == 0 ? QStringLiteral("barSysBoxes") : QStringLiteral("barUserBoxes"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    layout->addWidget(bar);
    // Kept so LoadSettingsPages can enable the system bar's actions only for an administrator.
    m_bars[libKind] = bar;
    const QString suffix = libKind == 0 ? QStringLiteral("Sys") : QStringLiteral("User");
    // Each action's object name gets a Sys or User suffix, for example actAddBoxSys.
    const struct
    {
        const char16_t *text;
        const char *name;
        QStyle::StandardPixmap icon;
        std::function<void()> run;
    } buttons[] = {
        {u"增加箱", "actAddBox", QStyle::SP_FileDialogNewFolder, [this, libKind] { AddBox(libKind); }},
        {u"删除箱", "actDeleteBox", QStyle::SP_TrashIcon, [this, libKind] { DeleteBox(libKind); }},
        {u"重命名箱", "actRenameBox", QStyle::SP_FileDialogDetailedView, [this, libKind] { RenameBox(libKind); }},
        {u"上移", "actBoxUp", QStyle::SP_ArrowUp, [this, libKind] { MoveBoxRow(libKind, -1); }},
        {u"下移", "actBoxDown", QStyle::SP_ArrowDown, [this, libKind] { MoveBoxRow(libKind, 1); }},
    };
    for (const auto &b : buttons) {
        QAction *action = bar->addAction(style()->standardIcon(b.icon), QString::fromUtf16(b.text));
        action->setObjectName(QString::fromLatin1(b.name) + suffix);
        connect(action, &QAction::triggered, this, b.run);
    }

    QTableWidget *grid = Grid(libKind);
    grid->setHorizontalHeaderLabels({QStringLiteral(u"显示"), QStringLiteral(u"箱名"), QStringLiteral(u"描述")});
    grid->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignCenter);
    grid->setColumnWidth(0, 48);
    grid->setColumnWidth(1, 130);
    // The show items are not user-checkable, so a click in column 0, or the space key, changes the
    // check only through ToggleShow.
    connect(grid, &QTableWidget::cellClicked, this, [this, libKind](int row, int column) {
        if (column == 0)
            ToggleShow(libKind, row);
    });
    // The filter is parented to the grid and is destroyed with it.
    grid->installEventFilter(new TShowKeyFilter(this, libKind, grid));
}

// --- loading, OK and applying ----------------------------------------------------

bool TSetSysInfoForm::Execute(int page)
{
    // The page is selected before loading, so the dialog opens on the requested tab.
    ui->pcSetSystem->setCurrentIndex(page);
    LoadSettingsPages();
    // When the dialog is cancelled nothing is applied or saved, although box changes already went
    // to the rows.
    if (!Run(*this))
        return false;
    ApplySettings();
    TBidUserManage &user = BidUserManage();
    // Settings are saved only when both the system info and the data object exist, using the
    // current user's id and password.
    if (BidSysInfo() && BidData())
        BidSysInfo()->SaveSettings(BidData()->conUserBidLib(), user.UserID, user.Password);
    return true;
}

void TSetSysInfoForm::LoadSettingsPages()
{
    if (const TBidSysInfo *info = BidSysInfo()) {
        ui->chkToolBar->setChecked(info->ShowToolBar());
        ui->chkStatusBar->setChecked(info->ShowStatusBar());
        ui->chkSysLib->setChecked(info->ShowSysLib());
        ui->chkUserLib->setChecked(info->ShowUserLib());
        ui->chkOperateHint->setChecked(info->ShowOperateHint);
        const int style = info->ResLayoutStyle();
        // A stored style outside 0..2 leaves the combo with no selection (-1).
        ui->cbLayoutStyle->setCurrentIndex(style >= 0 && style <= 2 ? style : -1);
        ui->edtResLib->setText(info->ResLibFileName);
        ShowLibraryPlace(*info);
        ui->chkAddPassword->setChecked(info->AddPassword);
        ui->edtPassword->setText(info->WordPassword);
    }
    const bool admin = BidUserManage().IsSys;
    // Only the system boxes' actions depend on administrator rights; the user bar stays enabled.
    for (QAction *action : m_bars[0]->actions())
        action->setEnabled(admin);
    // m_onServer was just set by ShowLibraryPlace, so these two lines must stay after it. Without
    // system info, m_onServer keeps its earlier value.
    ui->btnDefault->setEnabled(admin && !m_onServer);
    ui->btnBrowse->setEnabled(admin && !m_onServer);
    // Both grids are redrawn from their rows at each showing, keeping the current box where it
    // still exists.
    FillGrid(0);
    FillGrid(1);
}

void TSetSysInfoForm::OkClicked()
{
    // A password consisting only of spaces counts as empty; the dialog stays open until one is
    // typed or the option is cleared.
    if (ui->chkAddPassword->isChecked() && ui->edtPassword->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral(u"操作提示"), QStringLiteral(u"请输入Word文件的打开密码！"), TMsgIcon::Information);
        return;
    }
    accept();
}

void TSetSysInfoForm::ApplySettings()
{
    TBidSysInfo *info = BidSysInfo();
    if (info) {
        info->SetShowToolBar(ui->chkToolBar->isChecked());
        info->SetShowStatusBar(ui->chkStatusBar->isChecked());
        info->SetResLayoutStyle(ui->cbLayoutStyle->currentIndex());
        info->SetShowSysLib(ui->chkSysLib->isChecked());
        info->SetShowUserLib(ui->chkUserLib->isChecked());
        info->ShowOperateHint = ui->chkOperateHint->isChecked();
        // On a server installation the field shows the server; the file chosen
        // for an installation of files stays as it was.
        if (!m_onServer)
            info->ResLibFileName = ui->edtResLib->text().trimmed();
        info->AddPassword = ui->chkAddPassword->isChecked();
        // The stored password changes only while the option is checked; unchecking it leaves the
        // old password in the settings.
        if (info->AddPassword) {
            info->WordPassword = ui->edtPassword->text().trimmed();
            info->WordPasswordLost = false;
        }
    }
    if (m_mainForm && info) {
        TBidMainForm &form = *m_mainForm;
        // The main form is changed only where it differs from the setting.
        if (form.ToolBarVisible() != info->ShowToolBar())
            form.SetToolBarVisible(info->ShowToolBar());
        if (form.StatusBarVisible() != info->ShowStatusBar())
            form.SetStatusBarVisible(info->ShowStatusBar());
        // The setters below write the settings back; take the wanted values first.
        const bool showSys = info->ShowSysLib();
        const bool showUser = info->ShowUserLib();
        if (form.SysLibVisible() != showSys)
            form.SetSysLibVisible(showSys);
        if (form.UserLibVisible() != showUser)
            form.SetUserLibVisible(showUser);
        const int style = info->ResLayoutStyle();
        // The layout is applied when it changed, and always when the wanted style is not 2. Wanted
        // 1 with current 1 applies it again; 2 with current 2 skips it.
        if (form.LayoutStyle() != style || style != 2)
            form.ApplyLayout(style);
        form.SetOperateHint(info->ShowOperateHint);
    }
    // Runs after the main form settings, on both libraries.
    SyncBoxTabs();
}

void TSetSysInfoForm::SyncBoxTabs()
{
    for (int libKind : {0, 1}) {
        TBidLib *lib = BidLibOfKind(libKind);
        if (!lib)
            continue;
        int position = 0;
        // Positions are counted over boxes that exist only. For rows A, B (no live box) and C, A
        // goes to position 0 and C to position 1.
        for (const TBoxRow &row : Rows(libKind).Rows()) {
            TBidBox *box = lib->FindBox(row.BoxID);
            if (!box)
                continue;
            box->SetCaption(row.Name);
            lib->MoveBox(box, position++);
            box->SetTabVisible(row.Show);
        }
    }
}

// --- the library location ----------------------------------------------------------

void TSetSysInfoForm::ShowLibraryPlace(const TBidSysInfo &info)
{
    // This sets m_onServer, which the other location controls and ApplySettings read.
    m_onServer = BidData() && BidData()->OnServer();
    ui->btnDefault->setVisible(!m_onServer);
    ui->btnBrowse->setVisible(!m_onServer);
    ui->lblNote->setVisible(!m_onServer);
    if (!m_onServer) {
        ui->lblResLib->setText(QStringLiteral(u"标书资源库的存放位置："));
        return;
    }
    // Every database is on the server the installation's settings name; there
    // is no file to choose. The field shows where they are.
    ui->lblResLib->setText(QStringLiteral(u"标书资源库所在的数据库服务器："));
    QString place;
    try {
        // If the server settings cannot be read, the error text is shown in the field instead.
        place = Db::TServerSettings::FromSettingsFile(info.SettingsFile()).describe();
    } catch (const TBidError &e) {
        place = e.message();
    }
    ui->edtResLib->setText(place);
    ui->edtResLib->setToolTip(place);
}

void TSetSysInfoForm::UseDefaultLibrary()
{
    // The default file goes only into the field; it is stored when OK applies the settings.
    if (BidSysInfo() && !m_onServer)
        ui->edtResLib->setText(BidSysInfo()->DefaultSysLibFile());
}

void TSetSysInfoForm::ChooseLibrary()
{
    if (m_onServer)
        return;
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"标书资源库的存放位置");
    request.filter = QStringLiteral(u"数据库文件 (*.db *.mdb)");
    // The file dialog starts in the folder of the path currently in the field.
    request.folder = QFileInfo(ui->edtResLib->text()).absolutePath();
    const QStringList files = Prompt().openFiles(request, false);
    if (files.isEmpty())
        return;
    // The installation's other databases sit in the same folder; only a
    // system library is taken.
    const QString connection = QStringLiteral("checkResLib");
    try {
        // A trial open under a fixed connection name checks that the file is a system library. The
        // connection is closed on both outcomes, and the field changes only on success.
        Db::OpenIdentified(connection, files.first(), TBidData::SysLibName);
        Db::Close(connection);
    } catch (const TBidError &e) {
        Db::Close(connection);
        ShowMessage(QStringLiteral(u"系统设置错误"),
                    QStringLiteral(u"所选文件不能作为标书资源库：\n") + e.message(), TMsgIcon::Warning);
        return;
    }
    ui->edtResLib->setText(files.first());
}

// --- the box grids --------------------------------------------------------------------

void TSetSysInfoForm::FillGrid(int libKind, int keepBoxId)
{
    QTableWidget *grid = Grid(libKind);
    // A keepBoxId of 0 means the box of the current row. For example, when the current row holds
    // box 7, box 7 stays current after the refill, even if its position changed.
    if (!keepBoxId)
        keepBoxId = CurrentBoxID(libKind);
    // The current column is kept, falling back to 0 when there is none.
    const int keepColumn = qMax(0, grid->currentColumn());
    QList<TBoxRow> rows;
    try {
        rows = Rows(libKind).Rows();
    } catch (const TBidError &e) {
        // After an error the rows are empty, so the grid is left with no rows.
        ShowError(e);
    }
    grid->setRowCount(int(rows.size()));
    // Boxes supplied by the system are shaded with the palette's tooltip background.
    const QBrush systemBrush = palette().brush(QPalette::ToolTipBase);
    // When the kept box is not among the rows, row 0 becomes current; with no rows, none does.
    int keepRow = rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows.size(); ++i) {
        const TBoxRow &row = rows[i];
        auto *show = new QTableWidgetItem;
        // Cells are neither editable nor user-checkable; names change only through the box editor.
        show->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        show->setCheckState(row.Show ? Qt::Checked : Qt::Unchecked);
        show->setData(BoxIdRole, row.BoxID);
        auto *name = new QTableWidgetItem(row.Name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *description = new QTableWidgetItem(row.SM);
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        for (QTableWidgetItem *item : {show, name, description}) {
            if (row.IsSys)
                item->setBackground(systemBrush);
        }
        grid->setItem(i, 0, show);
        grid->setItem(i, 1, name);
        grid->setItem(i, 2, description);
        if (row.BoxID == keepBoxId)
            keepRow = i;
    }
    if (keepRow >= 0)
        grid->setCurrentCell(keepRow, keepColumn);
}

int TSetSysInfoForm::CurrentBoxID(int libKind) const
{
    const QTableWidget *grid = Grid(libKind);
    // Returns 0 when there is no current row or the cell is missing.
    const QTableWidgetItem *item = grid->currentRow() >= 0 ? grid->item(grid->currentRow(), 0) : nullptr;
    return item ? item->data(BoxIdRole).toInt() : 0;
}

void TSetSysInfoForm::SelectBoxRow(int libKind, int boxId)
{
    FillGrid(libKind, boxId);
}

void TSetSysInfoForm::ToggleShow(int libKind, int row)
{
    const QTableWidgetItem *item = Grid(libKind)->item(row, 0);
    if (!item)
        return;
    const int boxId = item->data(BoxIdRole).toInt();
    try {
        // The new state is the opposite of what the grid shows, and the grid is then redrawn from
        // the rows.
        Rows(libKind).SetShow(boxId, item->checkState() != Qt::Checked);
    } catch (const TBidError &e) {
        ShowError(e);
    }
    FillGrid(libKind, boxId);
}

void TSetSysInfoForm::AddBox(int libKind)
{
    // The page switch makes the editor's name check use this library's rows.
    ui->pcSetSystem->setCurrentIndex(libKind == 0 ? PageSysBoxes : PageUserBoxes);
    if (!m_editForm->EditBox(TEditBidBoxForm::TMode::New))
        return;
    TBoxRow row;
    try {
        row = Rows(libKind).Append(m_editForm->BoxName(), m_editForm->Description());
    } catch (const TBidError &e) {
        // A taken name reads "标书箱不能重名！"; anything else says what really failed.
        if (e.message() == QStringLiteral(u"标书箱不能重名！"))
            Prompt().message(TBidMainForm::AppTitle(), e.message(), TMsgIcon::None, TMsgButtons::Ok);
        else
            ShowError(e);
        // The grid is redrawn even after a failure, so it matches the rows.
        FillGrid(libKind);
        return;
    }
    if (TBidLib *lib = BidLibOfKind(libKind)) {
        // The live box is created for the id that the row append returned.
        std::unique_ptr<TBidDataBox> box = lib->CreateAddedBox(row.BoxID);
        box->SetCaption(row.Name);
        box->SetTabVisible(false); // shown in its place by "确定" or at the next start
        // A box whose tab is hidden is not shown in place of the one the user sees.
        TBidBox *shown = lib->ActiveBox();
        lib->AddBox(std::move(box));
        if (shown)
            lib->SetActiveBox(shown);
    }
    // The new box's row becomes the current row.
    FillGrid(libKind, row.BoxID);
}

void TSetSysInfoForm::DeleteBox(int libKind)
{
    const int boxId = CurrentBoxID(libKind);
    try {
        const std::optional<TBoxRow> row = Rows(libKind).Row(boxId);
        if (!row)
            return;
        // Boxes supplied by the system are refused before anything else is checked.
        if (row->IsSys) {
            ShowMessage(QStringLiteral(u"警告"), row->Name + QStringLiteral(u"为系统提供的箱，不允许删除"),
                        TMsgIcon::Warning);
            return;
        }
        TBidLib *lib = BidLibOfKind(libKind);
        auto *box = lib ? qobject_cast<TBidDataBox *>(lib->FindBox(boxId)) : nullptr;
        // A live box that still holds nodes is refused; the user must empty it first.
        if (box && !box->Tree()->Model()->IsEmpty()) {
            ShowMessage(QStringLiteral(u"警告"), row->Name + QStringLiteral(u"中已包含有数据，不能删除，请先清空该箱！"),
                        TMsgIcon::Warning);
            return;
        }
        if (!AskYesNo(QStringLiteral(u"警告"), row->Name + QStringLiteral(u"中所含所有数据将被永久删除，是否要删除"),
                      TMsgIcon::Warning))
            return;
        // The node files go first, then the row, then the live box.
        if (box)
            box->DeleteAllNodeFiles();
        Rows(libKind).Delete(boxId);
        if (lib)
            lib->RemoveBox(boxId);
    } catch (const TBidError &e) {
        ShowError(e);
    }
    // The deleted box is no longer among the rows, so the refill falls back to row 0.
    FillGrid(libKind);
}

void TSetSysInfoForm::RenameBox(int libKind)
{
    const int boxId = CurrentBoxID(libKind);
    try {
        const std::optional<TBoxRow> row = Rows(libKind).Row(boxId);
        if (!row)
            return;
        if (row->IsSys) {
            ShowMessage(QStringLiteral(u"警告"), QStringLiteral(u"该箱为系统提供的箱，不允许重命名"), TMsgIcon::Warning);
            return;
        }
        ui->pcSetSystem->setCurrentIndex(libKind == 0 ? PageSysBoxes : PageUserBoxes);
        // The editor opens with the current name and description filled in; cancelling it changes
        // nothing.
        if (!m_editForm->EditBox(TEditBidBoxForm::TMode::Edit, row->Name, row->SM))
            return;
        Rows(libKind).Rename(boxId, m_editForm->BoxName(), m_editForm->Description());
    } catch (const TBidError &e) {
        ShowError(e);
    }
    FillGrid(libKind, boxId);
}

void TSetSysInfoForm::MoveBoxRow(int libKind, int step)
{
    const int boxId = CurrentBoxID(libKind);
    try {
        const QList<TBoxRow> rows = Rows(libKind).Rows();
        int at = -1;
        // The current box's index is found, and the step is -1 for up and +1 for down. With rows
        // [5, 7, 9] and box 7 current, "上移" swaps 7 with 5, while box 5 moving up stops because
        // other is -1.
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].BoxID == boxId)
                at = i;
        const int other = at + step;
        if (at < 0 || other < 0 || other >= rows.size())
            return;
        Rows(libKind).SwapOrder(boxId, rows[other].BoxID);
    } catch (const TBidError &e) {
        ShowError(e);
    }
    // The moved box stays the current row at its new position.
    FillGrid(libKind, boxId);
}
