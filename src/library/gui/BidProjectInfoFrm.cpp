/*
 * A modal dialog for a bid project's name, type, unit, creation date and ten notes, on four tabs,
 * with a template choice offered only in mode 1. Execute builds it, loads the info with SetInfo
 * except in mode 1, and after acceptance reads the fields back with Info. TryAccept checks name,
 * type and date before closing. The type list holds type names as text and type IDs as item data,
 * and can be refreshed through the project-type dialog.
 */
#include "BidProjectInfoFrm.h"

#include "BidTemplateManageFrm.h"
#include "ProjectLXManageFrm.h"

#include "library/TBidNode.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Shown when a project type cannot be found, both on loading (SetInfo) and on reading back
// (SelectedTypeID).
const QString kRecordNotFound = QStringLiteral(u"数据库记录没有找到，请整理数据库");

QPlainTextEdit *NewMemo(QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    // Tab moves focus between the fields instead of typing a tab into the note.
    memo->setTabChangesFocus(true);
    return memo;
}

// A page with one group holding three notes, each under its caption.
QWidget *NotesPage(const QString &group, const std::array<QString, 3> &captions, QPlainTextEdit **memos)
{
    auto *page = new QWidget;
    auto *box = new QGroupBox(group, page);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(captions[size_t(i)], box);
        memos[i] = NewMemo(box);
        label->setBuddy(memos[i]);
        layout->addWidget(label);
        layout->addWidget(memos[i], 1);
    }
    auto *outer = new QVBoxLayout(page);
    outer->addWidget(box);
    return page;
}

} // namespace

TprojInfoForm::TprojInfoForm(int dialogMode, QWidget *parent) : QDialog(parent), m_mode(dialogMode)
{
    setObjectName(QStringLiteral("projInfoForm"));
    setWindowTitle(QStringLiteral(u"设置标书项目信息"));
    setModal(true);

    m_pages = new QTabWidget(this);

    // 基本信息
    auto *basic = new QWidget;
    auto *group = new QGroupBox(QStringLiteral(u"填写项目基本信息"), basic);
    auto *grid = new QGridLayout(group);
    edtName = new QLineEdit(group);
    cbType = new QComboBox(group);
    btnType = new QPushButton(QStringLiteral("..."), group);
    btnType->setFixedWidth(28);
    btnType->setAutoDefault(false);
    edtUnit = new QLineEdit(group);
    edtDate = new QLineEdit(group);
    // Slot 0 is the overview on the first page; the three notes pages fill slots 1–3, 4–6 and 7–9,
    // ten in all.
    m_memos[0] = NewMemo(group);
    chkTemplate = new QCheckBox(QStringLiteral(u"选择模板"), group);
    edtTemplate = new QLineEdit(group);
    edtTemplate->setReadOnly(true);
    btnTemplate = new QPushButton(QStringLiteral("..."), group);
    btnTemplate->setFixedWidth(28);
    btnTemplate->setAutoDefault(false);
    int row = 0;
    // A field without a button spans columns 1 and 2; with one, the button takes column 2. Each
    // call uses the shared row counter and moves it down by one.
    const auto addRow = [&](const QString &caption, QWidget *field, QWidget *button = nullptr) {
        auto *label = new QLabel(caption, group);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, button ? 1 : 2);
        if (button)
            grid->addWidget(button, row, 2);
        ++row;
    };
    addRow(QStringLiteral(u"项目名称："), edtName);
    addRow(QStringLiteral(u"项目类型："), cbType, btnType);
    addRow(QStringLiteral(u"编标单位："), edtUnit);
    addRow(QStringLiteral(u"创建日期："), edtDate);
    auto *overview = new QLabel(QStringLiteral(u"工程概况："), group);
    overview->setBuddy(m_memos[0]);
    grid->addWidget(overview, row, 0, Qt::AlignTop);
    grid->addWidget(m_memos[0], row, 1, 1, 2);
    // Only the overview row stretches, so the overview takes the extra height of the page.
    grid->setRowStretch(row, 1);
    ++row;
    grid->addWidget(chkTemplate, row, 0);
    grid->addWidget(edtTemplate, row, 1);
    grid->addWidget(btnTemplate, row, 2);
    grid->setColumnStretch(1, 1);
    auto *basicLayout = new QVBoxLayout(basic);
    basicLayout->addWidget(group);
    m_pages->addTab(basic, QStringLiteral(u"基本信息"));

    m_pages->addTab(NotesPage(QStringLiteral(u"填写投标分析"),
                              {QStringLiteral(u"评标方法"), QStringLiteral(u"竞争对手分析"), QStringLiteral(u"竞标策略")},
                              &m_memos[1]),
                    QStringLiteral(u"投标分析"));
    m_pages->addTab(NotesPage(QStringLiteral(u"填写投标分析"),
                              {QStringLiteral(u"投标计划"), QStringLiteral(u"投标进程记录"), QStringLiteral(u"领导审核意见")},
                              &m_memos[4]),
                    QStringLiteral(u"投标记录"));
    m_pages->addTab(NotesPage(QStringLiteral(u"填写投标分析"),
                              {QStringLiteral(u"评标情况"), QStringLiteral(u"成功经验"), QStringLiteral(u"失败教训")},
                              &m_memos[7]),
                    QStringLiteral(u"投标总结"));

    btnOK = new QPushButton(QStringLiteral(u"确定"), this);
    btnCancel = new QPushButton(QStringLiteral(u"取消"), this);
    btnOK->setDefault(true);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(480, 440);

    connect(btnType, &QPushButton::clicked, this, &TprojInfoForm::ChooseType);
    connect(btnTemplate, &QPushButton::clicked, this, &TprojInfoForm::ChooseTemplate);
    connect(chkTemplate, &QCheckBox::toggled, this, &TprojInfoForm::TemplateChecked);
    connect(btnOK, &QPushButton::clicked, this, &TprojInfoForm::TryAccept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillTypes();
    // Mode 1 starts from the current time, and TemplateChecked(false) keeps the template field and
    // button off until the box is checked. Any other mode turns every template control off.
    if (m_mode == 1) {
        edtDate->setText(ProjectRows::DateText(QDateTime::currentDateTime()));
        chkTemplate->setEnabled(true);
        TemplateChecked(false);
    } else {
        chkTemplate->setEnabled(false);
        edtTemplate->setEnabled(false);
        btnTemplate->setEnabled(false);
        edtTemplate->setBackgroundRole(QPalette::Button);
    }
    // Mode 3 makes every field read-only. OK stays enabled, but Execute returns false for this
    // mode whatever the user presses.
    if (m_mode == 3) {
        for (QLineEdit *e : {edtName, edtUnit, edtDate})
            e->setReadOnly(true);
        for (QPlainTextEdit *m : m_memos)
            m->setReadOnly(true);
        cbType->setEnabled(false);
        btnType->setEnabled(false);
    }
}

// Each item shows the type's name and carries its ID as item data, which SelectType and SetInfo
// search for. The first type is selected when there is one.
void TprojInfoForm::FillTypes()
{
    cbType->clear();
    for (const TProjectType &type : ProjectRows::Types())
        cbType->addItem(type.PrjLXName, type.PrjLXID);
    if (cbType->count() > 0)
        cbType->setCurrentIndex(0);
}

// An unknown ID leaves the current selection as it is.
void TprojInfoForm::SelectType(int id)
{
    const int index = cbType->findData(id);
    if (index >= 0)
        cbType->setCurrentIndex(index);
}

// A type ID not in the list gives a warning and falls back to the first type. The memo slots are
// filled in the same order as the notes pages.
void TprojInfoForm::SetInfo(const TProjectInfo &info)
{
    edtName->setText(info.PrjName);
    const int index = cbType->findData(info.PrjLXID);
    if (index >= 0) {
        cbType->setCurrentIndex(index);
    } else {
        ShowMessage(QStringLiteral(u"警告"), kRecordNotFound, TMsgIcon::Warning);
        if (cbType->count() > 0)
            cbType->setCurrentIndex(0);
    }
    edtUnit->setText(info.PrjUnit);
    edtDate->setText(ProjectRows::DateText(info.CreateDate));
    for (size_t i = 0; i < m_memos.size(); ++i)
        m_memos[i]->setPlainText(info.Memos[i]);
}

// The ID is looked up from the shown text, not from the item data. A failed lookup warns and
// returns the last ID found, 0 if none was found yet.
int TprojInfoForm::SelectedTypeID()
{
    const std::optional<int> id = ProjectRows::TypeIdOf(cbType->currentText());
    if (!id) {
        ShowMessage(QStringLiteral(u"警告"), kRecordNotFound, TMsgIcon::Warning);
        return m_lastTypeId;
    }
    m_lastTypeId = *id;
    return *id;
}

// Reading the type can show a warning through SelectedTypeID.
TProjectInfo TprojInfoForm::Info()
{
    TProjectInfo info;
    info.PrjName = edtName->text();
    info.PrjLXID = SelectedTypeID();
    info.PrjUnit = edtUnit->text();
    info.CreateDate = ProjectRows::ParseDateText(edtDate->text());
    for (size_t i = 0; i < m_memos.size(); ++i)
        info.Memos[i] = m_memos[i]->toPlainText();
    return info;
}

TBidNodeHandle TprojInfoForm::ChosenTemplate() const
{
    // The chosen handle is kept when the box is unchecked, so checking it again brings the same
    // template back.
    return chkTemplate->isChecked() ? m_template : TBidNodeHandle();
}

void TprojInfoForm::TemplateChecked(bool checked)
{
    edtTemplate->setEnabled(checked);
    btnTemplate->setEnabled(checked);
}

void TprojInfoForm::ChooseType()
{
    // After the type dialog is accepted the list is rebuilt, since the types may have changed, and
    // the type current in that dialog is selected. If it is not in the rebuilt list, the first
    // type stays selected.
    TProjectLXForm types(this);
    if (types.exec() != QDialog::Accepted)
        return;
    const int current = types.CurrentTypeID();
    FillTypes();
    SelectType(current);
}

void TprojInfoForm::ChooseTemplate()
{
    // Cancelling the template dialog keeps the template chosen before.
    TBidNode *templ = TBidTemplateManageForm::ChooseTemplate(this);
    if (!templ)
        return;
    m_template = TBidNodeHandle(templ);
    edtTemplate->setText(templ->Text());
}

// The checks run in order (name, type, date), and the first failure shows its message and keeps
// the dialog open. A name of blanks only counts as empty.
void TprojInfoForm::TryAccept()
{
    const QString error = QStringLiteral(u"错误");
    if (edtName->text().trimmed().isEmpty()) {
        ShowMessage(error, QStringLiteral(u"请输入项目名称!"), TMsgIcon::Error);
        return;
    }
    if (cbType->currentText().trimmed().isEmpty()) {
        ShowMessage(error, QStringLiteral(u" 请选择工程类型!"), TMsgIcon::Error);
        return;
    }
    if (!ProjectRows::ParseDateText(edtDate->text()).isValid()) {
        ShowMessage(error, QStringLiteral(u" 时间输入错误!"), TMsgIcon::Error);
        return;
    }
    accept();
}

// In mode 1 the incoming info is not shown. Mode 3 always returns false and leaves info and
// chosenTemplate untouched, and chosenTemplate may be null.
bool TprojInfoForm::Execute(int mode, TProjectInfo &info, TBidNodeHandle *chosenTemplate, QWidget *parent)
{
    TprojInfoForm form(mode, parent);
    if (mode != 1)
        form.SetInfo(info);
    if (form.exec() != QDialog::Accepted || mode == 3)
        return false;
    info = form.Info();
    if (chosenTemplate)
        *chosenTemplate = form.ChosenTemplate();
    return true;
}
