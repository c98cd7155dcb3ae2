#pragma once

#include "FormatDialogForm.h"

class QCheckBox;
class QComboBox;
class QLabel;

// Where the page number stands (the page-number dialog): header or footer,
// left, centre or right, on the first page or not; "格式..." opens the
// page-number format. A sample shows the number as it will look.
class TPageNumbersForm : public TFormatDialogForm
{
    Q_OBJECT

public:
    TPageNumbersForm(TFormatDialog &dialog, QWidget *parent = nullptr);

protected:
    void writeFields(TFormatDialog &dialog) override;

private:
    void updateSample();

    QComboBox *m_cbType, *m_cbPosition;
    QCheckBox *m_chkFirstPage;
    QLabel *m_lblSample;
};

// How the page number is written (the page-number format dialog): figures,
// wording ("第1页 共N页"), and the chapter number before it.
class TPageNumberFormatForm : public TFormatDialogForm
{
    Q_OBJECT

public:
    TPageNumberFormatForm(TFormatDialog &dialog, QWidget *parent = nullptr);
    // The sample of a page number as the fields describe it.
    static QString Sample(const TFormatDialog &format);

protected:
    void writeFields(TFormatDialog &dialog) override;

private:
    void updateEnabling();

    QComboBox *m_cbFormat, *m_cbPattern, *m_cbLevel, *m_cbSeparator;
    QCheckBox *m_chkChapter;
};
