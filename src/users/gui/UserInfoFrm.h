#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TUserInfoForm;
}

// The user dialog of user management: a user's name and remark. Closes with
// OK only for a name that is not empty and not another user's.
class TUserInfoForm : public QDialog
{
    Q_OBJECT

public:
    // `nameTaken` tells whether a user has exactly the given name.
    TUserInfoForm(const QString &name, const QString &remark, std::function<bool(const QString &)> nameTaken,
                  QWidget *parent = nullptr);
    ~TUserInfoForm() override;

    // The name with blanks trimmed from both ends, and the remark as typed.
    QString UserName() const;
    QString Remark() const;

private:
    void OkClicked();

    std::unique_ptr<Ui::TUserInfoForm> ui;
    QString m_shownName;
    std::function<bool(const QString &)> m_nameTaken;
};
