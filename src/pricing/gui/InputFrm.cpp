/*
 * Runs a small input dialog in one of two shapes chosen by the mode: a project name with an
 * evaluation method picked from the rule list, or a competitor name typed or picked from an
 * editable list. The Set methods prefill the fields, Name and Rule read them back, and Confirm
 * checks them before closing with accept. An optional nameTaken callback lets the caller reject
 * duplicate names.
 */
#include "InputFrm.h"

#include "pricing/PlanRules.h"

#include "platform/core/Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Only the widgets of the chosen shape are created; the others stay null, which is why every
// accessor and setter checks its pointer first.
TInputForm::TInputForm(TMode mode, std::function<bool(const QString &)> nameTaken, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_nameTaken(std::move(nameTaken))
{
    setWindowTitle(QStringLiteral(u"输入"));
    setObjectName(QStringLiteral("InputForm"));
    auto *layout = new QVBoxLayout(this);
    const bool project = mode == TMode::NewProject || mode == TMode::ChangeProject;
    if (project) {
        auto *grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral(u"工程名称："), this), 0, 0);
        m_edtName = new QLineEdit(this);
        m_edtName->setObjectName(QStringLiteral("edtName"));
        m_edtName->setMinimumWidth(320);
        grid->addWidget(m_edtName, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral(u"评标方法："), this), 1, 0);
        m_cbRule = new QComboBox(this);
        m_cbRule->setObjectName(QStringLiteral("cbRule"));
        m_cbRule->addItems(Pricing::RuleTexts());
        // No method starts selected, so Rule() returns empty until the user picks one and Confirm
        // refuses to close.
        m_cbRule->setCurrentIndex(-1);
        grid->addWidget(m_cbRule, 1, 1);
        layout->addLayout(grid);
    } else {
        layout->addWidget(new QLabel(QStringLiteral(u"请选择或输入可能的竞争对手名称："), this));
        m_cbName = new QComboBox(this);
        m_cbName->setObjectName(QStringLiteral("cbName"));
        m_cbName->setEditable(true);
        // Typed names are not added to the list; Name() reads the edit text, so a new name still
        // comes back.
        m_cbName->setInsertPolicy(QComboBox::NoInsert);
        m_cbName->setMinimumWidth(320);
        layout->addWidget(m_cbName);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral(u"确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral(u"取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TInputForm::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInputForm::SetProject(const QString &name, const QString &rule)
{
    if (m_edtName)
        m_edtName->setText(name);
    if (m_cbRule)
        m_cbRule->setCurrentIndex(Pricing::RuleNumber(rule) - 1);
}

void TInputForm::SetContractor(const QStringList &offered, const QString &name)
{
    if (!m_cbName)
        return;
    m_cbName->clear();
    m_cbName->addItems(offered);
    // Clearing the selection before setting the text shows the given name even when it is not
    // among the offered entries.
    m_cbName->setCurrentIndex(-1);
    m_cbName->setEditText(name);
}

QString TInputForm::Name() const
{
    if (m_edtName)
        return m_edtName->text().trimmed();
    // Trimming makes a name of only spaces count as empty in Confirm.
    return m_cbName ? m_cbName->currentText().trimmed() : QString();
}

QString TInputForm::Rule() const
{
    return m_cbRule && m_cbRule->currentIndex() >= 0 ? m_cbRule->currentText() : QString();
}

void TInputForm::Confirm()
{
    const QString warning = QStringLiteral(u"警告");
    const QString name = Name();
    switch (m_mode) {
    case TMode::NewProject:
    case TMode::ChangeProject:
        if (name.isEmpty() || Rule().isEmpty()) {
            ShowMessage(warning,
                        m_mode == TMode::NewProject ? QStringLiteral(u"请输入名称和选择计算法则")
                                                    : QStringLiteral(u"请输入名称和选择法则"),
                        TMsgIcon::Warning);
            return;
        }
        // Without a callback no duplicate check is made; on a duplicate the field is cleared and
        // refocused and the dialog stays open.
        if (m_nameTaken && m_nameTaken(name)) {
            ShowMessage(warning, QStringLiteral(u"工程名称不能同名"), TMsgIcon::Warning);
            m_edtName->clear();
            m_edtName->setFocus();
            return;
        }
        break;
    case TMode::NewContractor:
    case TMode::RenameContractor:
        if (name.isEmpty()) {
            ShowMessage(warning, QStringLiteral(u"请输入或选择名称"), TMsgIcon::Warning);
            return;
        }
        if (m_nameTaken && m_nameTaken(name)) {
            ShowMessage(warning, QStringLiteral(u"可能的竞争对手名不能同名"), TMsgIcon::Warning);
            m_cbName->setEditText(QString());
            m_cbName->setFocus();
            return;
        }
        break;
    }
    // Reached only when every check for the mode passed; Cancel rejects without any check.
    accept();
}
