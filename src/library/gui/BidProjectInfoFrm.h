#pragma once

#include "library/TBidNodeHandle.h"
#include "library/TBidProjectRows.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The project information dialog "设置标书项目信息": the project's name, type,
// bidding unit, creation time and ten notes on four pages; for a new
// project also the template to start from. Modes: 1 new, 2 edit, 3 view.
class TprojInfoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TprojInfoForm(int dialogMode, QWidget *parent = nullptr);

    // Shows `info` (modes 2 and 3); a mode-1 dialog shows the current time.
    void SetInfo(const TProjectInfo &info);
    // The fields as typed, the type as SelectedTypeID and the time parsed.
    TProjectInfo Info();
    // The row number of the type shown; when there is none, a message and
    // the number given last (0 at first).
    int SelectedTypeID();
    // The template chosen with "选择模板" (empty when none or not checked).
    TBidNodeHandle ChosenTemplate() const;

    // Runs the dialog in `mode` over `info` (the library's project dialog).
    static bool Execute(int mode, TProjectInfo &info, TBidNodeHandle *chosenTemplate, QWidget *parent);

    int DialogMode() const { return m_mode; }
    QTabWidget *Pages() const { return m_pages; }
    QLineEdit *NameEdit() const { return edtName; }
    QComboBox *TypeList() const { return cbType; }
    QPushButton *TypeButton() const { return btnType; }
    QLineEdit *UnitEdit() const { return edtUnit; }
    QLineEdit *DateEdit() const { return edtDate; }
    QPlainTextEdit *Memo(int i) const { return m_memos[size_t(i)]; }
    QCheckBox *TemplateCheck() const { return chkTemplate; }
    QLineEdit *TemplateEdit() const { return edtTemplate; }
    QPushButton *TemplateButton() const { return btnTemplate; }
    QPushButton *OkButton() const { return btnOK; }
    QPushButton *CancelButton() const { return btnCancel; }

private:
    void FillTypes();
    void SelectType(int id);
    void ChooseType();
    void ChooseTemplate();
    void TemplateChecked(bool checked);
    void TryAccept();

    int m_mode;
    int m_lastTypeId = 0;
    TBidNodeHandle m_template;
    QTabWidget *m_pages;
    QLineEdit *edtName;
    QComboBox *cbType;
    QPushButton *btnType;
    QLineEdit *edtUnit;
    QLineEdit *edtDate;
    std::array<QPlainTextEdit *, 10> m_memos{};
    QCheckBox *chkTemplate;
    QLineEdit *edtTemplate;
    QPushButton *btnTemplate;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
