#pragma once

#include <QDialog>

class QVBoxLayout;
class TFormatDialog;

// The base of our formatting dialogs: edits the fields of a style
// template's dialog (TFormatDialog). "确定" writes the widgets into the
// fields and checks them; what the template cannot take is said in a
// message and the dialog stays open with the fields as they were.
class TFormatDialogForm : public QDialog
{
    Q_OBJECT

public:
    TFormatDialogForm(TFormatDialog &dialog, const QString &caption, QWidget *parent);

    void accept() override;

protected:
    // Puts the widgets' values into the dialog's fields.
    virtual void writeFields(TFormatDialog &dialog) = 0;
    QVBoxLayout *body() const { return m_body; }
    TFormatDialog &dialog() const { return m_dialog; }

private:
    TFormatDialog &m_dialog;
    QVBoxLayout *m_body;
};
