#pragma once

#include <QByteArray>
#include <QString>

// The documents the engine makes from nothing: the Normal template that new
// documents are based on (styles for Chinese bids: 宋体 body text, 黑体
// headings, header, footer and table-of-contents styles, A4 pages with the
// Chinese line grid) and the blank document made from it.
namespace TemplateFactory {

// The styles part of the Normal template (readable WordprocessingML).
QByteArray normalStylesXml();
// A complete package: the Normal template (`asTemplate`) or a blank document.
QByteArray normalPackage(bool asTemplate);

} // namespace TemplateFactory
