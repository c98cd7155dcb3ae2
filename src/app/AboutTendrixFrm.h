#pragma once

#include <QDialog>

// "关于Tendrix": the product, a legal warning and the program's version.
class TAboutTendrixForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutTendrixForm(QWidget *parent = nullptr);

    static QString VersionText();
    // "系统信息...": starts the desktop's system information program, or says
    // that none is available.
    void ShowSystemInfo();
};
