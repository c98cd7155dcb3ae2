#pragma once

#include "library/CleanExport.h"

#include <optional>

class QWidget;

// Asks what to take off a bid before it is exported: its document
// properties, comments and tracked changes (all chosen to start with).
// Nothing when the user cancels.
std::optional<CleanExport::TOptions> AskCleanExport(QWidget *parent, const QString &caption);
