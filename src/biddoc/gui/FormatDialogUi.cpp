/*
 * Registers one callback with TFormatDialog that maps a dialog number to its Qt form, shows that
 * form modally and reports whether the user accepted it.
 */
#include "FormatDialogUi.h"

#include "HeadingNumberingFrm.h"
#include "PageNumbersFrm.h"
#include "PageSetupFrm.h"
#include "StyleFontFrm.h"
#include "StyleParagraphFrm.h"

#include "biddoc/FormatDialogs.h"

#include <QApplication>

#include <memory>

namespace BidDocGui {

void InstallFormatDialogs()
{
    TFormatDialog::SetUi([](TFormatDialog &d) -> bool {
        // The form is parented to whatever modal window is open, so it stays on top of that
        // window; with none open it becomes a top-level window.
        QWidget *parent = QApplication::activeModalWidget();
        std::unique_ptr<QDialog> form;
        switch (d.Number()) {
        case FormatDialog::PageSetup: form = std::make_unique<TPageSetupForm>(d, parent); break;
        case FormatDialog::StyleFont: form = std::make_unique<TStyleFontForm>(d, parent); break;
        case FormatDialog::StyleParagraph: form = std::make_unique<TStyleParagraphForm>(d, parent); break;
        case FormatDialog::PageNumbers: form = std::make_unique<TPageNumbersForm>(d, parent); break;
        case FormatDialog::PageNumberFormat: form = std::make_unique<TPageNumberFormatForm>(d, parent); break;
        case FormatDialog::HeadingNumbering: form = std::make_unique<THeadingNumberingForm>(d, parent); break;
        default: return false; // the style dialog (180) only chooses a style; it is never shown
        }
        // The form lives only for this call. A number with no form counts as not accepted.
        return form->exec() == QDialog::Accepted;
    });
}

} // namespace BidDocGui
