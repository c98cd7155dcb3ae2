#pragma once

#include <QDialog>

// "关于Tendrix": the product, a legal warning and the program's version.
class TAboutTendrixForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutTendrixForm(QWidget *parent = nullptr);

    static QString VersionText();
    // "系统信息...": this machine's and this installation's particulars in a window.
    void ShowSystemInfo();
};
