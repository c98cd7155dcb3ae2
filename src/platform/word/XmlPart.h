#pragma once

#include "XmlNamespaces.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A part the engine reads and may change as XML (styles, numbering,
// settings): parsed with its namespaces made canonical, written back only
// when changed, otherwise its bytes stay as they were.
class TXmlPart
{
public:
    TXmlPart() = default;
    void parse(const QString &name, const QByteArray &bytes);
    QByteArray serialize();
    bool isNull() const { return !m_doc || !root(); }
    pugi::xml_node root() const { return m_doc ? m_doc->document_element() : pugi::xml_node(); }
    const QString &name() const { return m_name; }
    bool dirty = false;
    TXmlNamespaces ns;

private:
    QString m_name;
    std::unique_ptr<pugi::xml_document> m_doc;
};
