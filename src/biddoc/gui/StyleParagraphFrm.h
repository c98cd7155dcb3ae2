#pragma once

#include "FormatDialogForm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

// The paragraph of a style (the style-paragraph dialog): alignment, outline
// level, indents in characters, spacing before and after, line spacing,
// keeping with the next paragraph and starting a new page.
class TStyleParagraphForm : public TFormatDialogForm
{
    Q_OBJECT

public:
    TStyleParagraphForm(TFormatDialog &dialog, QWidget *parent = nullptr);

protected:
    void writeFields(TFormatDialog &dialog) override;

private:
    void updateEnabling();

    QComboBox *m_cbAlignment, *m_cbOutline, *m_cbSpecial, *m_cbLineRule;
    QDoubleSpinBox *m_spLeft, *m_spRight, *m_spSpecial, *m_spBefore, *m_spAfter, *m_spLine;
    QLabel *m_lblLineUnit;
    QCheckBox *m_chkKeepNext, *m_chkPageBreak;
};
