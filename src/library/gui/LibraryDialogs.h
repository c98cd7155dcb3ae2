#pragma once

class QWidget;

// Puts the library's dialogs (node information, project information,
// template manager) in place for the boxes, owned by `parent` (may be null).
void InstallLibraryDialogs(QWidget *parent);
// Takes them away again.
void RemoveLibraryDialogs();
