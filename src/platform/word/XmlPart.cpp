/*
 * Parses a part's bytes into a new document, canonicalises its namespaces and clears dirty, or
 * throws TDocxFormatError with pugixml's message. serialize writes a copy of the root with the
 * namespace declarations added, after a fixed UTF-8 standalone declaration and CRLF.
 */
#include "XmlPart.h"

#include "WordError.h"

void TXmlPart::parse(const QString &name, const QByteArray &bytes)
{
    m_name = name;
    m_doc = std::make_unique<pugi::xml_document>();
    // parse_ws_pcdata_single keeps whitespace-only text that is an element's only child, such as a
    // single space in a text run.
    const pugi::xml_parse_result ok = m_doc->load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!ok)
        throw TDocxFormatError(QStringLiteral(u"文档部件 %1 不是有效的XML（%2）。").arg(name, QString::fromUtf8(ok.description())));
    ns = TXmlNamespaces();
    ns.normalize(*m_doc);
    dirty = false;
}

QByteArray TXmlPart::serialize()
{
    struct W : pugi::xml_writer {
        QByteArray out;
        void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), qsizetype(size)); }
    } w;
    pugi::xml_document copy;
    // Declarations go onto a copy, so m_doc itself is not altered by serializing.
    pugi::xml_node root = copy.append_copy(m_doc->document_element());
    ns.declareOn(root);
    w.out = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    copy.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return w.out;
}
