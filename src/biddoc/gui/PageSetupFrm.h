#pragma once

#include "FormatDialogForm.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class TPagePreview;

// The page setup of a style (the page-setup dialog): paper, orientation,
// margins, binding gutter and its side, header and footer distances, mirror
// margins for two-sided printing; a drawn page shows the result.
class TPageSetupForm : public TFormatDialogForm
{
    Q_OBJECT

public:
    TPageSetupForm(TFormatDialog &dialog, QWidget *parent = nullptr);

protected:
    void writeFields(TFormatDialog &dialog) override;

private:
    void paperChosen();
    void updatePreview();

    QComboBox *m_cbPaper, *m_cbGutterPos;
    QDoubleSpinBox *m_spWidth, *m_spHeight, *m_spTop, *m_spBottom, *m_spLeft, *m_spRight, *m_spGutter, *m_spHeader, *m_spFooter;
    QRadioButton *m_rbPortrait, *m_rbLandscape;
    QCheckBox *m_chkMirror;
    TPagePreview *m_preview;
    bool m_filling = false;
};
