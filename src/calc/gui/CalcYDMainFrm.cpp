/*
 * Builds the electricity tool's dialog around one scheme, m_scheme: the head edits bind to its
 * Head row, four row models mirror its lists, and the mode radios and percent edit describe how
 * lighting is counted. Actions are made once, stored by name, and shared by the menu and toolbar.
 * SetLoaded gates the save, calculate and document actions and the list tabs. ApplyMode then shows
 * the lighting tabs and the K3/K4 edits only for the third mode. New and Open replace m_scheme and
 * ShowScheme pushes it into the widgets; PostEdits pulls the widgets back before calculating or
 * ending, and CheckScheme guards those paths.
 */
#include "CalcYDMainFrm.h"

#include "OpenFAFrm.h"
#include "SetYDLibFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

TCalcYDMain::TCalcYDMain(TYDDataModule &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral(u"施工用电计算"));
    resize(398, 520);
    m_scheme = TYDDataModule::NewScheme();
    // Makes an action owned by the dialog, connects it to a handler and files it under its name;
    // the name is the only link used later by the menu, toolbar and SetLoaded, and
    // QHash::operator[] inserts a null pointer for a key that was never added.
    auto add = [this](const char *name, const QString &text, auto handler) {
        auto *a = new QAction(text, this);
        connect(a, &QAction::triggered, this, handler);
        m_actions.insert(QString::fromLatin1(name), a);
        return a;
    };
    add("anAdd", QStringLiteral(u"新建"), &TCalcYDMain::NewCommand);
    add("anEdit", QStringLiteral(u"打开"), &TCalcYDMain::OpenCommand);
    add("anSave", QStringLiteral(u"保存"), &TCalcYDMain::SaveCommand);
    add("anCalculate", QStringLiteral(u"计算"), &TCalcYDMain::CalculateCommand);
    add("anCreateDoc", QStringLiteral(u"生成文档"), &TCalcYDMain::CreateDocCommand);
    // 退出 ends the dialog with reject, so the caller sees no OK and writes nothing.
    add("anExit", QStringLiteral(u"退出"), &QDialog::reject);

    auto *menus = new QMenuBar(this);
    QMenu *scheme = menus->addMenu(QStringLiteral(u"方案(&F)"));
    scheme->addAction(m_actions[QStringLiteral("anAdd")]);
    // The menu's 打开... is its own action, not anEdit, so it is not in m_actions and SetLoaded
    // never disables it.
    connect(scheme->addAction(QStringLiteral(u"打开...")), &QAction::triggered, this, &TCalcYDMain::OpenCommand);
    scheme->addSeparator();
    scheme->addAction(m_actions[QStringLiteral("anSave")]);
    scheme->addAction(m_actions[QStringLiteral("anExit")]);
    QMenu *calc = menus->addMenu(QStringLiteral(u"计算(&C)"));
    calc->addAction(m_actions[QStringLiteral("anCalculate")]);
    calc->addAction(m_actions[QStringLiteral("anCreateDoc")]);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // An empty name in this list marks a separator, told apart by testing its first character.
    for (const char *a : {"anAdd", "anEdit", "anSave", "", "anCalculate", "anCreateDoc", "", "anExit"}) {
        if (*a)
            bar->addAction(m_actions[QString::fromLatin1(a)]);
        else
            bar->addSeparator();
    }

    m_pages = new QTabWidget(this);
    // 计算方案属性
    auto *page = new QWidget(m_pages);
    auto *form = new QVBoxLayout(page);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral(u"方案的名称："), page));
    // Finds the column whose Field matches among YDColumns::Head(), builds the edit with it and
    // registers it in m_edits; when no column matches it returns null and registers nothing.
    auto edit = [this](const char16_t *field, QWidget *owner) {
        for (const TCalcColumn &c : YDColumns::Head())
            if (c.Field == QString::fromUtf16(field)) {
                auto *e = new TCalcFieldEdit(c, owner);
                m_edits.insert(c.Field, e);
                return e;
            }
        return static_cast<TCalcFieldEdit *>(nullptr);
    };
    nameRow->addWidget(edit(u"FAName", page), 1);
    form->addLayout(nameRow);
    form->addWidget(new QLabel(QStringLiteral(u"公式："), page));
    auto *formula = new QLabel(QStringLiteral(u"P = K×(K<sub>1</sub>∑P<sub>1</sub>/cosφ＋K<sub>2</sub>∑P<sub>2</sub>＋K<sub>3</sub>∑P<sub>3</sub>"
                                              u"＋K<sub>4</sub>∑P<sub>4</sub>)"),
                               page);
    formula->setTextFormat(Qt::RichText);
    formula->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; padding: 6px; background: white; border: 1px solid #bbb; }"));
    form->addWidget(formula);
    auto *modes = new QGroupBox(QStringLiteral(u"照明用电的计算方式"), page);
    auto *modesLayout = new QGridLayout(modes);
    m_modes = new QButtonGroup(this);
    // Radio ids are index + 1, so the modes are 1 to 3 and checkedId() gives -1 when none is
    // checked; PostEdits and CheckScheme turn that -1 into 0.
    const char16_t *modeTexts[] = {u"不记入总用电量", u"按动力用电的百分比记入", u"分别记入总用电量"};
    for (int i = 0; i < 3; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf16(modeTexts[i]), modes);
        m_modes->addButton(radio, i + 1);
        modesLayout->addWidget(radio, i, 0);
    }
    m_percent = new QLineEdit(modes);
    m_percent->setMaximumWidth(60);
    m_percent->setAlignment(Qt::AlignRight);
    // The percent edit sits in grid row 1, beside the second radio (按动力用电的百分比记入).
    modesLayout->addWidget(m_percent, 1, 1);
    modesLayout->addWidget(new QLabel(QStringLiteral("%"), modes), 1, 2);
    modesLayout->setColumnStretch(3, 1);
    // idToggled fires for the button turned off and for the one turned on; only the "on" call runs
    // ApplyMode, so it runs once per change.
    connect(m_modes, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            ApplyMode();
    });
    form->addWidget(modes);
    auto *factors = new QGroupBox(QStringLiteral(u"计算系数："), page);
    auto *factorsLayout = new QGridLayout(factors);
    // Six factor edits, two per grid row: i / 2 gives the row and (i % 2) * 2 the label column, so
    // i = 3 (K4) goes to row 1 with its label in column 2 and its edit in column 3.
    const char16_t *fields[][2] = {{u"K1", u"K1："}, {u"K2", u"K2："}, {u"K3", u"K3："},
                                   {u"K4", u"K4："}, {u"K", u"K："},   {u"Cos", u"cosφ："}};
    for (int i = 0; i < 6; ++i) {
        factorsLayout->addWidget(new QLabel(QString::fromUtf16(fields[i][1]), factors), i / 2, (i % 2) * 2);
        factorsLayout->addWidget(edit(fields[i][0], factors), i / 2, (i % 2) * 2 + 1);
    }
    form->addWidget(factors);
    form->addStretch(1);
    m_pages->addTab(page, QStringLiteral(u"计算方案属性"));
    const char16_t *pageNames[] = {u"电动机类", u"电焊机类", u"室内照明类", u"室外照明类"};
    // Tabs 1 to 4 are built from the loop index cast to TList 0 to 3, so pageNames must follow
    // that enum's order.
    for (int list = 0; list < 4; ++list)
        m_pages->addTab(ListPage(TYDDataModule::TList(list)), QString::fromUtf16(pageNames[list]));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setMenuBar(menus);
    layout->addWidget(bar);
    layout->addWidget(m_pages, 1);

    // The chooser preselects the scheme shown; a cancel returns 0, which OpenCommand treats as no
    // choice.
    ChooseScheme = [this] {
        TOpenFAForm chooser(m_dm, this);
        chooser.SelectFAID(m_scheme.FAID());
        return chooser.exec() == QDialog::Accepted ? chooser.ChosenFAID() : 0;
    };
    ChooseFromLibrary = [this](TYDDataModule::TList list) {
        TfmSetYDLib dialog(m_dm, list, this);
        return dialog.exec() == QDialog::Accepted ? dialog.SelectedRows() : QList<TCalcRow>();
    };
    // Starts unloaded: the property page is disabled and every list tab hidden, although m_scheme
    // already holds a new scheme.
    SetLoaded(false);
}

QWidget *TCalcYDMain::ListPage(TYDDataModule::TList list)
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    // Motor and welder rows are keyed by DeviceName; indoor and outdoor lighting rows by YDName
    // and carry a Unit.
    const bool devices = list == TYDDataModule::Motors || list == TYDDataModule::Welders;
    auto *model = m_models[list] = new TCalcRowsModel(
        TYDDataModule::ListColumns(list),
        devices ? QStringList{QStringLiteral("DeviceName"), QStringLiteral("Power"), QStringLiteral("Quantity")}
                : QStringList{QStringLiteral("YDName"), QStringLiteral("Power"), QStringLiteral("Unit"), QStringLiteral("Quantity")},
        this);
    auto *grid = m_grids[list] = MakeCalcGrid(model, page, false);
    auto *bar = new QToolBar(page);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(QStringLiteral(u"新增"), this, [model, grid, devices] {
        // A new lighting row starts with Unit 1, and the new row becomes current so it can be
        // typed into at once.
        const int row = model->Append(devices ? TCalcRow{} : TCalcRow{{QStringLiteral("Unit"), 1}});
        grid->setCurrentIndex(model->index(row, 0));
    });
    // With no current row CurrentGridRow gives -1, and TCalcRowsModel::Remove decides what happens
    // then.
    bar->addAction(QStringLiteral(u"删除"), this, [model, grid] { model->Remove(CurrentGridRow(grid)); });
    bar->addAction(QStringLiteral(u"选择..."), this, [this, model, list, devices] {
        // Each chosen library row becomes a new list row carrying only its name, Power, Unit for
        // lighting, and Quantity 1; a cancelled or empty choice appends nothing.
        for (const TCalcRow &lib : ChooseFromLibrary(list)) {
            TCalcRow row = devices ? TCalcRow{{QStringLiteral("DeviceName"), lib.value(QStringLiteral("DeviceName"))}}
                                   : TCalcRow{{QStringLiteral("YDName"), lib.value(QStringLiteral("YDName"))},
                                              {QStringLiteral("Unit"), lib.value(QStringLiteral("Unit"))}};
            row.insert(QStringLiteral("Power"), lib.value(QStringLiteral("Power")));
            row.insert(QStringLiteral("Quantity"), 1);
            model->Append(row);
        }
    });
    layout->addWidget(bar);
    layout->addWidget(grid, 1);
    m_listPages[list] = page;
    return page;
}

void TCalcYDMain::SetLoaded(bool loaded)
{
    m_loaded = loaded;
    for (const char *a : {"anSave", "anCalculate", "anCreateDoc"})
        m_actions[QString::fromLatin1(a)]->setEnabled(loaded);
    // All four list tabs are hidden first and found by page pointer, not position. Loaded schemes
    // then show motors and welders, and ApplyMode decides the two lighting tabs.
    for (int list = 0; list < 4; ++list)
        m_pages->setTabVisible(m_pages->indexOf(m_listPages[list]), false);
    if (loaded) {
        m_pages->setTabVisible(m_pages->indexOf(m_listPages[TYDDataModule::Motors]), true);
        m_pages->setTabVisible(m_pages->indexOf(m_listPages[TYDDataModule::Welders]), true);
        ApplyMode();
    }
    // Page 0 is the 计算方案属性 page; it can be edited only while a scheme is loaded.
    m_pages->widget(0)->setEnabled(loaded);
}

void TCalcYDMain::ApplyMode()
{
    // Only mode id 3 counts lighting separately. The K3/K4 edits always follow the mode, but tab
    // visibility changes only when loaded, so nothing shows before a scheme exists.
    const bool separate = m_modes->checkedId() == 3;
    if (m_loaded) {
        m_pages->setTabVisible(m_pages->indexOf(m_listPages[TYDDataModule::Indoor]), separate);
        m_pages->setTabVisible(m_pages->indexOf(m_listPages[TYDDataModule::Outdoor]), separate);
    }
    m_edits[QStringLiteral("K3")]->setEnabled(separate);
    m_edits[QStringLiteral("K4")]->setEnabled(separate);
}

void TCalcYDMain::ShowScheme()
{
    // Every edit binds to Head. m_scheme is a member that New and Open assign into, so the bound
    // pointer stays valid across schemes.
    for (TCalcFieldEdit *e : std::as_const(m_edits))
        e->Bind(&m_scheme.Head);
    // A JSFS value that matches no button, 0 for example, must clear every radio; an exclusive
    // group will not uncheck its checked button, so exclusivity is dropped for the loop and
    // restored.
    const int mode = CalcRows::Integer(m_scheme.Head, QStringLiteral("JSFS"));
    if (QAbstractButton *b = m_modes->button(mode)) {
        b->setChecked(true);
    } else {
        m_modes->setExclusive(false);
        for (QAbstractButton *button : m_modes->buttons())
            button->setChecked(false);
        m_modes->setExclusive(true);
    }
    // The percent edit is a plain QLineEdit outside m_edits, so it is filled here from JSRate and
    // read back only in PostEdits.
    m_percent->setText(CalcRows::Display(YDColumns::Head().at(8), m_scheme.Head.value(QStringLiteral("JSRate"))));
    m_models[TYDDataModule::Motors]->SetRows(m_scheme.Motors);
    m_models[TYDDataModule::Welders]->SetRows(m_scheme.Welders);
    m_models[TYDDataModule::Indoor]->SetRows(m_scheme.Indoor);
    m_models[TYDDataModule::Outdoor]->SetRows(m_scheme.Outdoor);
}

void TCalcYDMain::NewCommand()
{
    // The grids are emptied before the new scheme is shown; the old scheme is dropped without an
    // offer to save it.
    CloseScheme();
    m_scheme = TYDDataModule::NewScheme();
    ShowScheme();
    m_pages->setCurrentIndex(0);
    SetLoaded(true);
}

void TCalcYDMain::OpenCommand()
{
    // The choice comes first, so a cancel leaves the scheme and every widget untouched.
    const int faid = ChooseScheme();
    // Cancelled: the scheme shown stays as it is.
    if (faid <= 0)
        return;
    TYDScheme scheme;
    // Loading into a local means a failed load reports the error and keeps the current scheme and
    // widgets.
    try {
        scheme = m_dm.LoadScheme(faid);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        return;
    }
    CloseScheme();
    m_scheme = scheme;
    ShowScheme();
    m_pages->setCurrentIndex(0);
    SetLoaded(true);
}

void TCalcYDMain::OpenScheme()
{
    ShowScheme();
}

void TCalcYDMain::CloseScheme()
{
    // Only the models are emptied; m_scheme keeps its lists until it is replaced or PostEdits
    // copies the empty models back.
    for (TCalcRowsModel *m : m_models)
        m->SetRows({});
}

void TCalcYDMain::PostEdits()
{
    // Commit's result is not checked here, so an edit whose value is refused leaves the row's
    // previous value.
    for (TCalcFieldEdit *e : std::as_const(m_edits))
        e->Commit();
    // The mode is stored as 0 when no radio is checked.
    m_scheme.Head.insert(QStringLiteral("JSFS"), m_modes->checkedId() > 0 ? m_modes->checkedId() : 0);
    bool ok = false;
    // The percent is taken only when it parses to a finite number, and it is rounded: "12.6"
    // stores 13, while "abc" or "inf" keeps the previous JSRate.
    const double percent = m_percent->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(percent))
        m_scheme.Head.insert(QStringLiteral("JSRate"), std::round(percent));
    m_scheme.Motors = m_models[TYDDataModule::Motors]->Rows();
    m_scheme.Welders = m_models[TYDDataModule::Welders]->Rows();
    m_scheme.Indoor = m_models[TYDDataModule::Indoor]->Rows();
    m_scheme.Outdoor = m_models[TYDDataModule::Outdoor]->Rows();
}

bool TCalcYDMain::CheckScheme()
{
    // The name is committed first because m_scheme.Name() reads the Head row; YDCalc::CheckScheme
    // gets the mode and the raw percent text, and an empty message means the scheme passed.
    m_edits[QStringLiteral("FAName")]->Commit();
    const QString message = YDCalc::CheckScheme(m_scheme.Name(), m_modes->checkedId() > 0 ? m_modes->checkedId() : 0,
                                                m_percent->text());
    if (message.isEmpty())
        return true;
    ShowMessage(QStringLiteral(u"输入错误"), message, TMsgIcon::Error);
    return false;
}

bool TCalcYDMain::SaveScheme()
{
    try {
        // Stores m_scheme as it stands, so widget values reach the store only if PostEdits ran
        // before; on success every edit shows its row's value again.
        m_dm.SaveScheme(m_scheme);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"方案没有保存：") + e.message(), TMsgIcon::Error);
        return false;
    }
    for (TCalcFieldEdit *e : std::as_const(m_edits))
        e->Refresh();
    return true;
}

void TCalcYDMain::SaveCommand()
{
    if (!m_loaded)
        return;
    m_edits[QStringLiteral("FAName")]->Commit();
    // PostEdits runs only for a non-blank name; with a blank name CheckScheme still runs, reports
    // the error, and nothing is saved.
    if (!m_scheme.Name().trimmed().isEmpty())
        PostEdits();
    if (CheckScheme())
        SaveScheme();
}

void TCalcYDMain::CalculateCommand()
{
    if (!m_loaded || !CheckScheme())
        return;
    PostEdits();
    // An empty summary from YDCalc::Calculate is shown as incomplete settings, not as a result.
    const QString summary = YDCalc::Calculate(m_scheme).Summary;
    ShowMessage(QStringLiteral(u"计算结果"), summary.isEmpty() ? QStringLiteral(u"设置不完整，无法进行计算！") : summary,
                TMsgIcon::Information);
}

void TCalcYDMain::CreateDocCommand()
{
    if (!m_loaded || !CheckScheme())
        return;
    PostEdits();
    // Ends the dialog with OK; TCalculateYD::Execute then calls PostEdits again and writes the
    // document from Scheme().
    accept();
}
