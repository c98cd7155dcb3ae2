#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The one-line input dialog (caption "输入" unless given): "确定" refuses an
// empty or blank text; the text is returned as typed.
class TInputBoxForm : public QDialog
{
    Q_OBJECT
public:
    explicit TInputBoxForm(QWidget *parent = nullptr);

    void setup(const QString &caption, const QString &prompt, const QString &defaultText);
    QString text() const;

    QLineEdit *edit() const { return m_edit; }
    // "确定": accepts unless the text, trimmed, is empty.
    void confirm();

private:
    QLabel *m_prompt;
    QLineEdit *m_edit;
};
