#pragma once

#include <QByteArray>
#include <QString>

// The forms of the plans are written from readable sources (data/forms/*.form):
// a page with a title, a line with the page number and page count fields, and
// one bordered table whose rows, cell joins and headings the source lists.
// FormPackage gives the word-processor template (.dotx) of such a source;
// a source it cannot read raises TBidError naming the line.
namespace PlanForms {

QByteArray FormPackage(const QString &source, bool asTemplate = true);

} // namespace PlanForms
