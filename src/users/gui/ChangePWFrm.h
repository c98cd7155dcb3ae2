#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TChangePWForm;
}

// The change-password dialog of the current user: the old password once, the
// new one twice. Closes with OK only when the old password is right and both
// new ones agree; the caller stores the new password.
class TChangePWForm : public QDialog
{
    Q_OBJECT

public:
    explicit TChangePWForm(const QString &currentPassword, QWidget *parent = nullptr);
    ~TChangePWForm() override;

    // The new password with blanks trimmed from both ends.
    QString NewPassword() const;

private:
    void OkClicked();
    void ShowInformation(const QString &text);

    std::unique_ptr<Ui::TChangePWForm> ui;
    QString m_currentPassword;
};
