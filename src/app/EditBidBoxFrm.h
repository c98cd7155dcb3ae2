#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

// The box name dialog "编辑标书箱": a box's name and description. "确定"
// refuses an empty name and a name another box of the same library already
// has (letter case aside); a box may keep its own name.
class TEditBidBoxForm : public QDialog
{
    Q_OBJECT

public:
    enum class TMode { New, Edit };

    // `nameTaken(name, exceptName)` tells whether another box has `name`.
    explicit TEditBidBoxForm(std::function<bool(const QString &, const QString &)> nameTaken,
                             QWidget *parent = nullptr);

    // Prepares the fields: "新箱名" and an empty description for a new box,
    // `name` and `description` for an edit. Then the caller runs the dialog.
    void Prepare(TMode mode, const QString &name = {}, const QString &description = {});
    // Runs the dialog prepared for `mode`; true when it closed with "确定".
    bool EditBox(TMode mode, const QString &name = {}, const QString &description = {});

    // The trimmed name and description after "确定".
    QString BoxName() const { return m_name; }
    QString Description() const { return m_description; }
    QLineEdit *NameField() const { return m_edtName; }
    QLineEdit *DescriptionField() const { return m_edtSM; }

    // "确定": checks the name and closes with OK when it is acceptable.
    void CheckBoxName();

    // How the dialog is run (replaced by tests): true for "确定".
    std::function<bool(TEditBidBoxForm &)> Run;

private:
    std::function<bool(const QString &, const QString &)> m_nameTaken;
    QLineEdit *m_edtName;
    QLineEdit *m_edtSM;
    TMode m_mode = TMode::New;
    QString m_originalName;
    QString m_name;
    QString m_description;
};
