#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

// The dialog "输入" of the bid price simulation, in four modes: a project's
// name and evaluation method (new or changed), or a competitor's name chosen
// from the names used before or typed (new or renamed). "确定" checks the
// entry and closes only when it is acceptable.
class TInputForm : public QDialog
{
    Q_OBJECT

public:
    enum class TMode { NewProject, ChangeProject, NewContractor, RenameContractor };

    // `nameTaken(name)` tells whether another project, or another competitor
    // of the run, already has the trimmed name.
    TInputForm(TMode mode, std::function<bool(const QString &)> nameTaken, QWidget *parent = nullptr);

    // Fills the fields: a project's name and method text, or the names offered
    // for a competitor and the current name.
    void SetProject(const QString &name, const QString &rule);
    void SetContractor(const QStringList &offered, const QString &name);

    TMode Mode() const { return m_mode; }
    // The trimmed name and the method text after "确定".
    QString Name() const;
    QString Rule() const;

    QLineEdit *NameEdit() const { return m_edtName; }
    QComboBox *RuleBox() const { return m_cbRule; }
    QComboBox *NameBox() const { return m_cbName; }

    // "确定".
    void Confirm();

private:
    TMode m_mode;
    std::function<bool(const QString &)> m_nameTaken;
    QLineEdit *m_edtName = nullptr;
    QComboBox *m_cbRule = nullptr;
    QComboBox *m_cbName = nullptr;
};
