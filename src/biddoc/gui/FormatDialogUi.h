#pragma once

// Installs our Qt dialogs as the user interface of the style template's
// formatting dialogs (page setup, font, paragraph, page numbers, numbering).
namespace BidDocGui {
void InstallFormatDialogs();
}
