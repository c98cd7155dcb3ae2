#pragma once

#include "FormatDialogForm.h"

class QCheckBox;
class QComboBox;
class QLabel;

// The font of a style (the style-font dialog): Chinese and Western fonts,
// size by its Chinese name or in points, bold, italic, underline, colour,
// with a sample in the chosen font.
class TStyleFontForm : public TFormatDialogForm
{
    Q_OBJECT

public:
    TStyleFontForm(TFormatDialog &dialog, QWidget *parent = nullptr);

    // Chinese fonts a bid uses, then those the machine has.
    static QStringList EastAsianFonts();
    static QStringList WesternFonts();

protected:
    void writeFields(TFormatDialog &dialog) override;

private:
    void updateSample();
    double points() const;

    QComboBox *m_cbEastAsia, *m_cbAscii, *m_cbSize, *m_cbColor;
    QCheckBox *m_chkBold, *m_chkItalic, *m_chkUnderline;
    QLabel *m_lblSample;
};
