#pragma once

#include "FormatDialogForm.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The numbering of the headings (the numbering dialog): a scheme to start
// from (第一章 / 1.1 / 1.1.1, 一、/（一）…) and each level's text and
// figures; the list of levels shows the numbers the headings will carry.
class THeadingNumberingForm : public TFormatDialogForm
{
    Q_OBJECT

public:
    THeadingNumberingForm(TFormatDialog &dialog, QWidget *parent = nullptr);

protected:
    void writeFields(TFormatDialog &dialog) override;

private:
    void showLevel();
    void updatePreview();

    QStringList m_formats, m_styles;
    QListWidget *m_lstSchemes;
    QComboBox *m_cbLevel, *m_cbStyle;
    QLineEdit *m_edFormat;
    QLabel *m_lblPreview;
    bool m_filling = false;
};
