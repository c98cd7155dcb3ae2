#pragma once

class QImage;
class QWidget;
class TWordEditor;

// Organisation charts in documents: made with the chart editor and put in as
// a picture at the cursor; a double click on such a picture opens it again.
namespace OrgChartCommands {

// Opens the chart editor on a sample chart and puts the chart in at the
// cursor of `editor`. False when the user cancels.
bool InsertNew(TWordEditor *editor, QWidget *parent);

// When `image` (the picture a double click selected) carries a chart: opens
// it in the chart editor and replaces the picture. False otherwise.
bool EditPicture(TWordEditor *editor, const QImage &image, QWidget *parent);

} // namespace OrgChartCommands
