/*
 * Builds the water tool's 设置方案 dialog and runs it from choosing a scheme to writing the Word
 * document. One scheme, m_scheme, holds the Head and Params rows that the field edits bind to, and
 * the Site and Machines lists that two grids mirror. The item checkboxes write Head flags
 * directly, and ApplyItemChecks derives tab visibility and which edits are enabled from those
 * flags. New, Open and Close go through AskSaveScheme, which commits pending edits and offers to
 * save. Calculate always saves before computing m_result; on OK, RunCalculation writes a temp
 * document, gives it to the tool and deletes it.
 */
#include "SetFAInfoFrm.h"

#include "SetYSLibFrm.h"
#include "YS_OpenFAFrm.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "calc/TBidTool.h"
#include "calc/YSDocument.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/word/WordApplication.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QLabel *Formula(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 15px; padding: 6px; background: white; border: 1px solid #bbb; }"));
    return label;
}

QLabel *Rich(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    return label;
}

// Falls back to the system temp folder, with a slash added so a file name can be appended
// directly.
QString TempFolder()
{
    if (BidSysInfo())
        return BidSysInfo()->TempPath();
    return QDir::tempPath() + u'/';
}

} // namespace

TSetFAInfoForm::TSetFAInfoForm(TdmYS &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral(u"设置方案"));
    resize(620, 560);
    m_scheme = TdmYS::NewScheme();

    auto add = [this](const char *name, const QString &text, auto handler) {
        auto *a = new QAction(text, this);
        connect(a, &QAction::triggered, this, handler);
        m_actions.insert(QString::fromLatin1(name), a);
        return a;
    };
    add("anAdd", QStringLiteral(u"新建"), &TSetFAInfoForm::NewScheme);
    add("anEdit", QStringLiteral(u"打开"), &TSetFAInfoForm::OpenCommand);
    add("anSave", QStringLiteral(u"保存"), &TSetFAInfoForm::SaveCommand);
    add("anCalculate", QStringLiteral(u"计算"), &TSetFAInfoForm::CalculateCommand);
    add("anCreateDoc", QStringLiteral(u"生成文档"), &TSetFAInfoForm::CreateDocCommand);
    add("anExit", QStringLiteral(u"退出"), &QDialog::reject);

    auto *menus = new QMenuBar(this);
    QMenu *scheme = menus->addMenu(QStringLiteral(u"方案(&F)"));
    scheme->addAction(m_actions[QStringLiteral("anAdd")]);
    // This menu item is its own action, outside m_actions, so SetSchemeOpen never disables it.
    auto *openItem = scheme->addAction(QStringLiteral(u"打开..."));
    connect(openItem, &QAction::triggered, this, &TSetFAInfoForm::OpenCommand);
    scheme->addAction(m_actions[QStringLiteral("anSave")]);
    scheme->addSeparator();
    scheme->addAction(m_actions[QStringLiteral("anExit")]);
    QMenu *calc = menus->addMenu(QStringLiteral(u"计算(&C)"));
    calc->addAction(m_actions[QStringLiteral("anCalculate")]);
    calc->addAction(m_actions[QStringLiteral("anCreateDoc")]);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(m_actions[QStringLiteral("anAdd")]);
    bar->addAction(m_actions[QStringLiteral("anEdit")]);
    bar->addAction(m_actions[QStringLiteral("anSave")]);
    bar->addSeparator();
    bar->addAction(m_actions[QStringLiteral("anCalculate")]);
    bar->addAction(m_actions[QStringLiteral("anCreateDoc")]);
    bar->addSeparator();
    bar->addAction(m_actions[QStringLiteral("anExit")]);

    m_pages = new QTabWidget(this);
    BuildPages();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setMenuBar(menus);
    layout->addWidget(bar);
    layout->addWidget(m_pages, 1);

    // The chooser gets the FAID to preselect; a cancel returns 0, which OpenCommand ignores.
    ChooseScheme = [this](int openFAID) {
        TfmOpenFA chooser(m_dm, openFAID, this);
        return chooser.exec() == QDialog::Accepted ? chooser.ChosenFAID() : 0;
    };
    ChooseFromLibrary = [this](TdmYS::TLibrary library) {
        TfmSetYSLib dialog(m_dm, library, this);
        return dialog.exec() == QDialog::Accepted ? dialog.SelectedRows() : QList<TCalcRow>();
    };
    // ApplyItemChecks needs the edits that BuildPages created; it runs before SetSchemeOpen so the
    // checkboxes, tabs and enabled edits already match the new scheme's flags.
    ApplyItemChecks();
    SetSchemeOpen(false);
}

TSetFAInfoForm::~TSetFAInfoForm() = default;

TCalcFieldEdit *TSetFAInfoForm::FieldEdit(const QString &field, bool head)
{
    // The column is looked up in the Head or Params columns by field. ShowScheme later binds each
    // edit by field name, not by this flag, so the two must agree.
    auto *edit = new TCalcFieldEdit(YSColumns::Column(head ? YSColumns::Head() : YSColumns::Params(), field), this);
    // FAName may grow to the widget maximum (QWIDGETSIZE_MAX); every other field is capped at 110
    // pixels.
    edit->setMaximumWidth(field == u"FAName" ? 16777215 : 110);
    // Each edit's Changed marks the form modified, which AskSaveScheme uses to decide whether to
    // ask.
    connect(edit, &TCalcFieldEdit::Changed, this, &TSetFAInfoForm::MarkModified);
    m_edits.insert(field, edit);
    return edit;
}

QWidget *TSetFAInfoForm::ListTools(TCalcRowsModel *model, QTableView *grid, TdmYS::TLibrary library, const QString &prefix)
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A new row starts with Quantity 1 and becomes current so it can be typed into.
    auto *add = bar->addAction(QStringLiteral(u"新增"), this, [model, grid] {
        const int row = model->Append({{QStringLiteral("Quantity"), 1}});
        grid->setCurrentIndex(model->index(row, 0));
    });
    auto *del = bar->addAction(QStringLiteral(u"删除"), this, [model, grid] { model->Remove(CurrentGridRow(grid)); });
    // A chosen library row is copied with its name, Unit and DE and Quantity 1; only machine rows
    // keep BZ, which the machine page shows as a hint.
    auto *pick = bar->addAction(QStringLiteral(u"选取..."), this, [this, model, library] {
        for (const TCalcRow &lib : ChooseFromLibrary(library)) {
            TCalcRow row{{QStringLiteral("YSName"), lib.value(QStringLiteral("YSName"))},
                         {QStringLiteral("Unit"), lib.value(QStringLiteral("Unit"))},
                         {QStringLiteral("DE"), lib.value(QStringLiteral("DE"))},
                         {QStringLiteral("Quantity"), 1}};
            if (library == TdmYS::MachineLibrary)
                row.insert(QStringLiteral("BZ"), lib.value(QStringLiteral("BZ")));
            model->Append(row);
        }
    });
    // The list actions are filed under a prefix, e.g. anAddSGXC and anAddSGJX, so they do not
    // overwrite the main anAdd.
    m_actions.insert(QStringLiteral("anAdd") + prefix, add);
    m_actions.insert(QStringLiteral("anDel") + prefix, del);
    m_actions.insert(QStringLiteral("anSelect") + prefix, pick);
    return bar;
}

void TSetFAInfoForm::BuildPages()
{
    // 计算方案属性
    auto *page = new QWidget(m_pages);
    auto *form = new QVBoxLayout(page);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral(u"方案的名称："), page));
    nameRow->addWidget(FieldEdit(QStringLiteral("FAName"), true), 1);
    form->addLayout(nameRow);
    auto *items = new QGroupBox(QStringLiteral(u"用水计算项："), page);
    auto *grid = new QGridLayout(items);
    // Each row holds the item's flag field, its percentage-share flag field, its rate field and
    // the caption of its checkbox.
    const char *rows[][4] = {{"SGJX", "SGJXBL", "SGJXRate", "施工机械用水"},
                             {"SHSG", "SHSGBL", "SHSGRate", "施工现场生活用水"},
                             {"SHJM", "SHJMBL", "SHJMRate", "生活区用水"}};
    for (int r = 0; r < 3; ++r) {
        auto *item = new QCheckBox(QString::fromUtf8(rows[r][3]), items);
        auto *share = new QCheckBox(QStringLiteral(u"（按施工用水的百分比记入）："), items);
        m_checks.insert(QString::fromLatin1(rows[r][0]), item);
        m_checks.insert(QString::fromLatin1(rows[r][1]), share);
        grid->addWidget(item, r, 0);
        grid->addWidget(share, r, 1);
        grid->addWidget(FieldEdit(QString::fromLatin1(rows[r][2]), true), r, 2);
        grid->addWidget(new QLabel(QStringLiteral("%"), items), r, 3);
        const QString itemField = QString::fromLatin1(rows[r][0]), shareField = QString::fromLatin1(rows[r][1]);
        // ApplyItemChecks sets these boxes itself, which fires these handlers, and m_applying
        // makes them return at once. Turning an item off also clears its share, and turning a
        // share on also sets its item, so a share never stands without its item; ApplyItemChecks
        // then brings the other box into line.
        connect(item, &QCheckBox::toggled, this, [this, itemField, shareField](bool on) {
            if (m_applying)
                return;
            m_scheme.Head.insert(itemField, on ? 1 : 0);
            if (!on)
                m_scheme.Head.insert(shareField, 0);
            MarkModified();
            ApplyItemChecks();
        });
        connect(share, &QCheckBox::toggled, this, [this, itemField, shareField](bool on) {
            if (m_applying)
                return;
            m_scheme.Head.insert(shareField, on ? 1 : 0);
            if (on)
                m_scheme.Head.insert(itemField, 1);
            MarkModified();
            ApplyItemChecks();
        });
    }
    form->addWidget(items);
    form->addWidget(new QLabel(QStringLiteral(u"管径计算公式："), page));
    form->addWidget(Formula(QStringLiteral(u"d = √<span style='text-decoration: overline'>&nbsp;4Q / (π·υ·1000)&nbsp;</span>"), page));
    auto *vRow = new QHBoxLayout;
    vRow->addWidget(new QLabel(QStringLiteral(u"管网中水流速度υ（m/s）："), page));
    vRow->addWidget(FieldEdit(QStringLiteral("V"), true));
    vRow->addStretch(1);
    form->addLayout(vRow);
    form->addStretch(1);
    m_pages->addTab(page, QStringLiteral(u"计算方案属性"));

    // 现场施工用水
    page = new QWidget(m_pages);
    form = new QVBoxLayout(page);
    form->addWidget(Formula(QStringLiteral(u"q<sub>1</sub> = K<sub>1</sub>·Σ(Q<sub>1</sub>·N<sub>1</sub>)/(T<sub>1</sub>·t) · "
                                           u"K<sub>2</sub>/(8×3600)"),
                            page));
    auto *params = new QGridLayout;
    // Puts a rich-text label, a Params edit and a hint in columns 0 to 2 of a row; each grid
    // stretches column 3.
    auto paramRow = [&](QGridLayout *g, int r, const QString &label, const char *field, const QString &hint, QWidget *owner) {
        g->addWidget(Rich(label, owner), r, 0);
        g->addWidget(FieldEdit(QString::fromLatin1(field), false), r, 1);
        g->addWidget(new QLabel(hint, owner), r, 2);
    };
    paramRow(params, 0, QStringLiteral(u"用水不均衡系数K<sub>1</sub>："), "SGXCK1", QStringLiteral(u"（1.05~1.15）"), page);
    paramRow(params, 1, QStringLiteral(u"用水不均衡系数K<sub>2</sub>："), "SGXCK2", QStringLiteral(u"（1.30~1.50）"), page);
    paramRow(params, 2, QStringLiteral(u"计算期（年、季度、月、日）内有效工作日T<sub>1</sub>："), "SGXCT1", QStringLiteral(u"天"), page);
    paramRow(params, 3, QStringLiteral(u"每天工作班数t："), "SGXCt", QStringLiteral("(1~3)"), page);
    params->setColumnStretch(3, 1);
    form->addLayout(params);
    m_siteModel = new TCalcRowsModel(YSColumns::Site(), {QStringLiteral("YSName"), QStringLiteral("DE"), QStringLiteral("Quantity"),
                                                         QStringLiteral("Unit")},
                                     this);
    m_siteGrid = MakeCalcGrid(m_siteModel, page, false);
    form->addWidget(ListTools(m_siteModel, m_siteGrid, TdmYS::SiteLibrary, QStringLiteral("SGXC")));
    form->addWidget(m_siteGrid, 1);
    connect(m_siteModel, &TCalcRowsModel::Changed, this, &TSetFAInfoForm::MarkModified);
    m_pages->addTab(page, QStringLiteral(u"现场施工用水"));

    // 施工机械用水
    m_machinePage = page = new QWidget(m_pages);
    form = new QVBoxLayout(page);
    form->addWidget(Formula(QStringLiteral(u"q<sub>2</sub> = K<sub>1</sub>·ΣQ<sub>2</sub>·N<sub>2</sub> · K<sub>3</sub>/(8×3600)"), page));
    params = new QGridLayout;
    paramRow(params, 0, QStringLiteral(u"用水不均衡系数K<sub>1</sub>："), "SGJXK1", QStringLiteral(u"（1.05~1.15）"), page);
    paramRow(params, 1, QStringLiteral(u"用水不均衡系数K<sub>3</sub>："), "SGJXK2", QString(), page);
    params->setColumnStretch(3, 1);
    form->addLayout(params);
    m_machineModel = new TCalcRowsModel(YSColumns::Machines(), {QStringLiteral("YSName"), QStringLiteral("Quantity"),
                                                                QStringLiteral("DE"), QStringLiteral("Unit")},
                                        this);
    m_machineGrid = MakeCalcGrid(m_machineModel, page, false);
    form->addWidget(ListTools(m_machineModel, m_machineGrid, TdmYS::MachineLibrary, QStringLiteral("SGJX")));
    auto *hintRow = new QHBoxLayout;
    hintRow->addWidget(new QLabel(QStringLiteral(u"操作提示："), page));
    m_hint = new QLabel(page);
    hintRow->addWidget(m_hint, 1);
    form->addLayout(hintRow);
    form->addWidget(m_machineGrid, 1);
    connect(m_machineModel, &TCalcRowsModel::Changed, this, &TSetFAInfoForm::MarkModified);
    // The hint shows the BZ text of the current machine row and is cleared when no row is current.
    connect(m_machineGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        m_hint->setText(current.isValid() ? CalcRows::Text(m_machineModel->Row(current.row()), QStringLiteral("BZ")) : QString());
    });
    m_pages->addTab(page, QStringLiteral(u"施工机械用水"));

    // 生活用水
    m_livingPage = page = new QWidget(m_pages);
    form = new QVBoxLayout(page);
    auto *site = new QGroupBox(QStringLiteral(u"施工现场生活用水"), page);
    auto *siteLayout = new QVBoxLayout(site);
    siteLayout->addWidget(Formula(QStringLiteral(u"q<sub>3</sub> = P<sub>1</sub>·N<sub>3</sub> · K<sub>4</sub>/(t×8×3600)"), site));
    params = new QGridLayout;
    paramRow(params, 0, QStringLiteral(u"用水不均衡系数K<sub>4</sub>："), "SHSGK", QStringLiteral(u"（1.30~1.50）"), site);
    paramRow(params, 1, QStringLiteral(u"施工现场高峰昼夜人数P<sub>1</sub>："), "SHSGRS", QStringLiteral(u"人"), site);
    paramRow(params, 2, QStringLiteral(u"每天工作班数t："), "SHSGBS", QString(), site);
    paramRow(params, 3, QStringLiteral(u"施工现场用水定额（L/人·班）N<sub>3</sub>："), "SHSGDE", QString(), site);
    params->setColumnStretch(3, 1);
    siteLayout->addLayout(params);
    form->addWidget(site);
    auto *camp = new QGroupBox(QStringLiteral(u"生活区生活用水"), page);
    auto *campLayout = new QVBoxLayout(camp);
    campLayout->addWidget(Formula(QStringLiteral(u"q<sub>4</sub> = P<sub>2</sub>·N<sub>4</sub> · K<sub>3</sub>/(24×3600)"), camp));
    params = new QGridLayout;
    paramRow(params, 0, QStringLiteral(u"用水不均衡系数K<sub>3</sub>："), "SHJMK", QStringLiteral(u"（2.00~2.50）"), camp);
    paramRow(params, 1, QStringLiteral(u"居民人数P<sub>2</sub>："), "SHJMRS", QStringLiteral(u"人"), camp);
    paramRow(params, 2, QStringLiteral(u"昼夜全部生活用水定额N<sub>4</sub>（L/人·天）："), "SHJMDE", QStringLiteral(u"（100~120 L/人·天）"),
             camp);
    params->setColumnStretch(3, 1);
    campLayout->addLayout(params);
    form->addWidget(camp);
    form->addStretch(1);
    m_pages->addTab(page, QStringLiteral(u"生活用水"));

    // 消防用水
    page = new QWidget(m_pages);
    form = new QVBoxLayout(page);
    auto *info = new QGroupBox(QStringLiteral(u"提示信息："), page);
    auto *infoLayout = new QVBoxLayout(info);
    for (const char16_t *line : {u"1、居民区消防用水：", u"5000人以内   火灾同时发生一次   （10L/s）",
                                 u"10000人以内   火灾同时发生二次   （10~15L/s）", u"25000人以内   火灾同时发生二次   （15~20L/s）",
                                 u" 2、施工现场消防用水：", u"施工现场面积在25公顷内  火灾同时发生一次 （10~15 L/s）",
                                 u"每增加25公顷  火灾同时发生一次  （5L/s）"})
        infoLayout->addWidget(new QLabel(QString::fromUtf16(line), info));
    form->addWidget(info);
    params = new QGridLayout;
    paramRow(params, 0, QStringLiteral(u"施工工地面积："), "XFYSMJ", QStringLiteral(u"（公顷）"), page);
    paramRow(params, 1, QStringLiteral(u"居民区消防用水："), "XFYSJM", QStringLiteral(u"（L/s）"), page);
    paramRow(params, 2, QStringLiteral(u"施工现场消防用水："), "XFYSXC", QStringLiteral(u"（L/s）"), page);
    params->setColumnStretch(3, 1);
    form->addLayout(params);
    form->addStretch(1);
    m_pages->addTab(page, QStringLiteral(u"消防用水"));
}

void TSetFAInfoForm::ShowScheme()
{
    for (TCalcFieldEdit *edit : std::as_const(m_edits)) {
        // Head fields are told apart by name: FAName, V and every field ending in Rate bind to
        // Head, all others to Params.
        const bool head = edit->Column().Field == u"FAName" || edit->Column().Field == u"V" || edit->Column().Field.endsWith(u"Rate");
        edit->Bind(head ? &m_scheme.Head : &m_scheme.Params);
    }
    m_siteModel->SetRows(m_scheme.Site);
    m_machineModel->SetRows(m_scheme.Machines);
    // The grids were just reloaded, so the old machine hint no longer applies.
    m_hint->clear();
    ApplyItemChecks();
    m_pages->setCurrentIndex(0);
}

void TSetFAInfoForm::ApplyItemChecks()
{
    // m_applying is held for the whole update so the toggle handlers ignore the boxes being set
    // here.
    m_applying = true;
    auto on = [this](const char *f) { return CalcRows::Flag(m_scheme.Head, QString::fromLatin1(f)); };
    for (auto it = m_checks.begin(); it != m_checks.end(); ++it)
        it.value()->setChecked(CalcRows::Flag(m_scheme.Head, it.key()));
    // The machine tab shows only when machines are counted on their own. The living tab hides only
    // when every living item is off or both are counted by percentage. With SHSG and SHSGBL on and
    // SHJM off, (1||0) && !(1&&0) shows the tab, yet every edit on it is disabled.
    m_pages->setTabVisible(m_pages->indexOf(m_machinePage), on("SGJX") && !on("SGJXBL"));
    m_pages->setTabVisible(m_pages->indexOf(m_livingPage), (on("SHSG") || on("SHJM")) && !(on("SHSGBL") && on("SHJMBL")));
    // A rate can be typed only while its item is counted as a percentage of construction water.
    m_edits[QStringLiteral("SGJXRate")]->setEnabled(on("SGJXBL"));
    m_edits[QStringLiteral("SHSGRate")]->setEnabled(on("SHSGBL"));
    m_edits[QStringLiteral("SHJMRate")]->setEnabled(on("SHJMBL"));
    for (const char *f : {"SHSGK", "SHSGRS", "SHSGBS", "SHSGDE"})
        m_edits[QString::fromLatin1(f)]->setEnabled(on("SHSG") && !on("SHSGBL"));
    for (const char *f : {"SHJMK", "SHJMRS", "SHJMDE"})
        m_edits[QString::fromLatin1(f)]->setEnabled(on("SHJM") && !on("SHJMBL"));
    m_applying = false;
}

void TSetFAInfoForm::SetSchemeOpen(bool open)
{
    SchemeOpen = open;
    // While no scheme is open, every page, including the name page, is disabled.
    m_pages->setEnabled(open);
    for (const char *a : {"anSave", "anCalculate", "anCreateDoc"})
        m_actions[QString::fromLatin1(a)]->setEnabled(open);
}

void TSetFAInfoForm::RunCalculation()
{
    // Each run starts with no scheme open.
    SetSchemeOpen(false);
    if (exec() != QDialog::Accepted)
        return;
    // GenerateDocument reports its own errors; only a made document is given to the tool, and its
    // temp file is deleted even when no tool is set.
    GenerateDocument();
    if (DocumentMade) {
        if (Tool)
            Tool->AddDocument(DocumentPath, 0, QString());
        QFile::remove(DocumentPath);
    }
}

void TSetFAInfoForm::NewScheme()
{
    // An open scheme is offered for saving first; a refused edit, a missing name or a failed save
    // cancels the new scheme.
    if (SchemeOpen) {
        if (!AskSaveScheme())
            return;
        CloseScheme();
    }
    m_scheme = TdmYS::NewScheme();
    ShowScheme();
    SetSchemeOpen(true);
    m_modified = false;
}

void TSetFAInfoForm::OpenCommand()
{
    if (!AskSaveScheme())
        return;
    // The current FAID is passed for preselection only while a scheme is open.
    const int faid = ChooseScheme(SchemeOpen ? m_scheme.FAID() : 0);
    if (faid > 0)
        OpenScheme(faid);
}

void TSetFAInfoForm::OpenScheme(int faid)
{
    if (SchemeOpen) {
        if (!AskSaveScheme())
            return;
        CloseScheme();
    }
    // CloseScheme has already run, so a failed load leaves the form with no scheme open.
    try {
        m_scheme = m_dm.LoadScheme(faid);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        return;
    }
    ShowScheme();
    SetSchemeOpen(true);
    m_modified = false;
}

void TSetFAInfoForm::CloseScheme()
{
    // The edits are unbound so they show and commit nothing until the next ShowScheme.
    m_scheme = TdmYS::NewScheme();
    for (TCalcFieldEdit *edit : std::as_const(m_edits))
        edit->Bind(nullptr);
    m_siteModel->SetRows({});
    m_machineModel->SetRows({});
    m_modified = false;
    SetSchemeOpen(false);
}

// Returns false to cancel the caller: after a refused edit, a missing name or a failed save.
// Returns true when nothing is open, nothing changed, the user declines, or the save succeeds.
bool TSetFAInfoForm::AskSaveScheme()
{
    // A value still being typed counts as a change.
    for (TCalcFieldEdit *edit : std::as_const(m_edits))
        if (!edit->Commit())
            return false;
    // The scheme counts as changed when the form's own flag or either grid model reports a change.
    if (!SchemeOpen || !(m_modified || m_siteModel->Modified() || m_machineModel->Modified()))
        return true;
    if (!AskYesNo(QStringLiteral(u"提示"), QStringLiteral(u"是否保存当前方案")))
        return true;
    if (!CheckSchemeName()) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"请输入方案名称"));
        return false;
    }
    return SaveScheme();
}

bool TSetFAInfoForm::CheckSchemeName()
{
    if (!m_scheme.Name().trimmed().isEmpty())
        return true;
    m_pages->setCurrentIndex(0);
    ShowMessage(QStringLiteral(u"输入错误"), QStringLiteral(u"请输入方案名称！"), TMsgIcon::Error);
    return false;
}

void TSetFAInfoForm::TakeLists()
{
    // Commit results are not checked here, so a refused value keeps the row's previous value.
    for (TCalcFieldEdit *edit : std::as_const(m_edits))
        edit->Commit();
    m_scheme.Site = m_siteModel->Rows();
    m_scheme.Machines = m_machineModel->Rows();
}

bool TSetFAInfoForm::SaveScheme()
{
    TakeLists();
    try {
        m_dm.SaveScheme(m_scheme);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"方案没有保存：") + e.message(), TMsgIcon::Error);
        return false;
    }
    // The change flags are cleared only after a successful save, so AskSaveScheme stops asking.
    m_siteModel->ClearModified();
    m_machineModel->ClearModified();
    m_modified = false;
    for (TCalcFieldEdit *edit : std::as_const(m_edits))
        edit->Refresh();
    return true;
}

void TSetFAInfoForm::SaveCommand()
{
    if (!SchemeOpen || !CheckSchemeName())
        return;
    SaveScheme();
}

void TSetFAInfoForm::Calculate()
{
    if (!SchemeOpen)
        return;
    // Calculating always saves the scheme first; the message ends in \r\n so the caller's own text
    // follows on a new line.
    if (!SaveScheme())
        throw TBidError(QStringLiteral(u"方案没有保存。\r\n"));
    // m_result is kept for GenerateDocument, which runs after the dialog closes.
    m_result = YSCalc::Calculate(m_scheme);
}

void TSetFAInfoForm::CalculateCommand()
{
    try {
        Calculate();
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message() + QStringLiteral(u"设置不完整，无法进行计算！"), TMsgIcon::Warning);
        return;
    }
    ResultText = YSCalc::ResultText(m_result);
    ShowMessage(QStringLiteral(u"计算结果"), ResultText, TMsgIcon::Information);
}

void TSetFAInfoForm::CreateDocCommand()
{
    try {
        Calculate();
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"),
                    e.message() + QStringLiteral(u"设置不完整，无法进行计算！") + QStringLiteral(u"因而不会生成文档."),
                    TMsgIcon::Warning);
        return;
    }
    // Accepts only after a successful calculation, so m_result matches the saved scheme when
    // RunCalculation writes the document.
    accept();
}

void TSetFAInfoForm::GenerateDocument()
{
    // Reset first so that any failure below leaves DocumentMade false and RunCalculation adds
    // nothing.
    DocumentMade = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // CreateUniqueFile gives a file name not yet in the temp folder; an empty result is
        // reported as a failure to create the document.
        DocumentPath = CommonProc::CreateUniqueFile(TempFolder() + YSDocument::DocumentName() + QStringLiteral(".docx"));
        if (DocumentPath.isEmpty())
            throw TBidError(QStringLiteral(u"无法在临时文件夹中建立文档。"));
        TWordApplication *word = nullptr;
        std::unique_ptr<TWordApplication> own;
        // With a container, the Word application is taken only when LoadFileReporting succeeds;
        // without one, a private application opens the file and lives until the try block ends.
        if (Container) {
            if (Container->LoadFileReporting(DocumentPath)) {
                Container->ActivateDocument();
                word = Container->Application();
            }
            if (!word)
                throw TBidError(QStringLiteral(u"文档容器中没有可用的文档。"));
        } else {
            own = std::make_unique<TWordApplication>();
            own->Documents().Open(DocumentPath);
            word = own.get();
        }
        word->SetCaption(YSDocument::WindowCaption());
        YSDocument::Write(*word, m_scheme, m_result);
        word->ActiveDocument()->SaveAs(DocumentPath);
        DocumentMade = true;
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        const auto *bid = dynamic_cast<const TBidError *>(&e);
        ShowMessage(QStringLiteral(u"错误提示"), bid ? bid->message() : QString::fromUtf8(e.what()), TMsgIcon::Error);
        return;
    }
    QApplication::restoreOverrideCursor();
}
