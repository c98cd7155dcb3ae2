/*
 * Keeps a Word package in memory as an OPC package plus a model: on load, the main story and each
 * header and footer story are parsed into TStory objects, while styles, numbering, settings, notes
 * and comments stay as parsed XML parts. The main part's relationships are held in m_mainRels and
 * written back to the package only when m_relsDirty is set; other parts' relationships live in the
 * package itself. A missing styles, numbering, settings or notes part is created on demand with a
 * minimal body, a content type override and a main relationship. Saving writes the stories back,
 * numbers drawings through the stories and then the notes, reserializes only dirty XML parts, and
 * sets the main part's content type to its document or template form.
 */
#include "DocxDocument.h"

#include "StoryReader.h"
#include "StoryWriter.h"
#include "StyleSheet.h"
#include "WordError.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryFile>

#include <atomic>
#include <cstring>

namespace {
// Each document takes its own serial from a counter shared by the whole process; being atomic,
// documents built on different threads never get the same one.
std::atomic<quint64> g_serial{1};
const char *RelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
}

const QString TDocxDocument::DocumentContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
const QString TDocxDocument::TemplateContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml");

const QString TDocxDocument::MacroDocumentContentType = QStringLiteral("application/vnd.ms-word.document.macroEnabled.main+xml");
const QString TDocxDocument::MacroTemplateContentType =
    QStringLiteral("application/vnd.ms-word.template.macroEnabledTemplate.main+xml");

// For example, relType("header") is RelBase followed by "header".
QString TDocxDocument::relType(const char *suffix) { return QString::fromLatin1(RelBase) + QString::fromLatin1(suffix); }

TDocxDocument::TDocxDocument() : m_serial(g_serial++) {}

TDocxDocument::~TDocxDocument()
{
    if (m_main)
        m_main->killAnchors();
    for (auto &h : m_headerFooters)
        h.second->killAnchors();
}

void TDocxDocument::load(QIODevice *device)
{
    m_package.read(device);
    // Passing empty bytes makes loadBytes skip reading, so it only builds the model from what
    // read() already loaded.
    loadBytes(QByteArray()); // the package is read; build the model
}

void TDocxDocument::loadBytes(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        m_package.readBytes(bytes);
    m_mainPart = m_package.mainDocumentPart();
    // Whether no main part is named or the named part is absent, loading fails with a format error
    // rather than building an empty model.
    if (m_mainPart.isEmpty() || !m_package.hasPart(m_mainPart))
        throw TDocxFormatError(QStringLiteral(u"文档中没有Word正文部件，可能不是Word文档。"));
    const QString type = m_package.contentType(m_mainPart);
    // Either substring is accepted, which covers the document, template and both macro-enabled
    // types declared above.
    if (!type.contains(u"wordprocessingml") && !type.contains(u"ms-word"))
        throw TDocxFormatError(QStringLiteral(u"这不是Word文档（%1）。").arg(type));
    m_mainRels = m_package.relationships(m_mainPart);

    m_main = std::make_unique<TStory>(this, TStory::Main, m_mainPart);
    StoryReader::read(*m_main, m_package.part(m_mainPart), m_store);

    // Only internal header and footer relationships whose target part exists become stories, keyed
    // by relationship id; all others are skipped without error.
    for (const TOpcRelationship &r : m_mainRels.items()) {
        const bool header = r.type.endsWith(u"/header");
        if (r.external || (!header && !r.type.endsWith(u"/footer")))
            continue;
        const QString part = TOpcPackage::resolveTarget(m_mainPart, r.target);
        if (!m_package.hasPart(part))
            continue;
        auto story = std::make_unique<TStory>(this, header ? TStory::Header : TStory::Footer, part);
        StoryReader::read(*story, m_package.part(part), m_store);
        m_headerFooters[r.id] = std::move(story);
    }
    // The style sheet object always exists; if no styles part was found its part stays null until
    // styles() creates one.
    m_styles = std::make_unique<TStyleSheet>(this);
    loadXmlPart(m_styles->part(), "styles");
    loadXmlPart(m_numbering, "numbering");
    loadXmlPart(m_settings, "settings");
    // A freshly loaded document starts unmodified.
    m_modified = false;
}

void TDocxDocument::loadXmlPart(TXmlPart &part, const char *relSuffix)
{
    // The part is left untouched, and stays null, when the main part has no internal relationship
    // of this type or its target is not in the package.
    const TOpcRelationship *r = m_mainRels.byType(QString::fromLatin1(relSuffix));
    if (!r || r->external)
        return;
    const QString name = TOpcPackage::resolveTarget(m_mainPart, r->target);
    if (m_package.hasPart(name))
        part.parse(name, m_package.part(name));
}

// An already loaded part is returned as is. Otherwise the part gets a name the package does not
// yet use, the initial bytes, a content type override and a main relationship with a relative
// target, and is parsed. It is marked dirty, so prepareParts writes its serialized form over the
// initial bytes.
QString TDocxDocument::ensureXmlPart(TXmlPart &part, const char *relSuffix, const QString &name,
                                     const QString &contentType, const QByteArray &initial)
{
    if (!part.isNull())
        return part.name();
    const QString partName = m_package.uniquePartName(name);
    m_package.setPart(partName, initial);
    m_package.setOverride(partName, contentType);
    addMainRel(relType(relSuffix), TOpcPackage::relativeTarget(m_mainPart, partName));
    part.parse(partName, initial);
    part.dirty = true;
    return partName;
}

// Always returns a usable style sheet: if the document had no styles part, one with an empty
// w:styles root is created first.
TStyleSheet &TDocxDocument::styles()
{
    if (m_styles->part().isNull()) {
        ensureXmlPart(m_styles->part(), "styles", QStringLiteral("word/styles.xml"),
                      QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"),
                      QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"));
    }
    return *m_styles;
}

// With create false the returned part may be null, and callers must test isNull before using it.
TXmlPart &TDocxDocument::numbering(bool create)
{
    if (create && m_numbering.isNull())
        ensureXmlPart(m_numbering, "numbering", QStringLiteral("word/numbering.xml"),
                      QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"),
                      QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                        "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"));
    return m_numbering;
}

// Unlike numbering, settings are always created when missing.
TXmlPart &TDocxDocument::settings()
{
    if (m_settings.isNull())
        ensureXmlPart(m_settings, "settings", QStringLiteral("word/settings.xml"),
                      QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"),
                      QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                        "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"));
    return m_settings;
}

bool TDocxDocument::isTemplate() const
{
    // Matches both template content types, the macro-enabled one included, since both contain
    // "template".
    return m_package.contentType(m_mainPart).contains(u"template");
}

TStory *TDocxDocument::headerFooter(const QString &relId)
{
    const auto it = m_headerFooters.find(relId);
    return it == m_headerFooters.end() ? nullptr : it->second.get();
}

QList<TStory *> TDocxDocument::headerFooterStories()
{
    QList<TStory *> out;
    for (auto &h : m_headerFooters)
        out.append(h.second.get());
    return out;
}

// Main relationships stay in m_mainRels rather than the package until prepareParts writes them,
// which happens because this sets m_relsDirty.
QString TDocxDocument::addMainRel(const QString &type, const QString &target, bool external)
{
    m_relsDirty = true;
    setModified();
    return m_mainRels.add(type, target, external);
}

TOpcRelationships TDocxDocument::relsOf(const QString &part) const
{
    return part == m_mainPart ? m_mainRels : m_package.relationships(part);
}

// The main part goes through addMainRel so the in-memory copy stays the one saved; any other
// part's relationships are read from the package, extended and written back.
QString TDocxDocument::addRelationship(const QString &part, const QString &type, const QString &target, bool external)
{
    if (part == m_mainPart)
        return addMainRel(type, target, external);
    TOpcRelationships rels = m_package.relationships(part);
    const QString id = rels.add(type, target, external);
    m_package.setRelationships(part, rels);
    setModified();
    return id;
}

void TDocxDocument::setRelsOf(const QString &part, const TOpcRelationships &rels)
{
    if (part == m_mainPart) {
        m_mainRels = rels;
        m_relsDirty = true;
    } else {
        m_package.setRelationships(part, rels);
    }
    setModified();
}

QString TDocxDocument::addHeaderFooter(bool header, const QByteArray &content)
{
    const QString kind = header ? QStringLiteral("header") : QStringLiteral("footer");
    const QString part = m_package.uniquePartName(QStringLiteral("word/%11.xml").arg(kind));
    // With no content given, the new header or footer holds a single empty paragraph.
    const QByteArray xml = !content.isEmpty() ? content : header
        ? QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:p/></w:hdr>")
        : QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:p/></w:ftr>");
    auto story = std::make_unique<TStory>(this, header ? TStory::Header : TStory::Footer, part);
    StoryReader::read(*story, xml, m_store);
    // The package part is left empty on purpose: the story is the content, and prepareParts writes
    // it over this on save.
    m_package.setPart(part, QByteArray()); // written from the story when saved
    m_package.setOverride(part, QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.%1+xml").arg(kind));
    const QString id = addMainRel(relType(header ? "header" : "footer"), TOpcPackage::relativeTarget(m_mainPart, part));
    m_headerFooters[id] = std::move(story);
    return id;
}

// When the relationship id names no story here, a fresh empty header or footer is made instead.
// Otherwise the copy gets the source story's current XML and, if any, the source part's
// relationships, so its r: attributes name the same ids as before.
QString TDocxDocument::copyHeaderFooter(const QString &sourceRelId, bool header)
{
    TStory *source = headerFooter(sourceRelId);
    if (!source)
        return addHeaderFooter(header);
    // Same package: the copy's XML and relationships are the source's.
    const QString id = addHeaderFooter(header, StoryWriter::write(*source));
    const TOpcRelationships rels = m_package.relationships(source->partName());
    if (!rels.isEmpty())
        m_package.setRelationships(headerFooter(id)->partName(), rels);
    return id;
}

void TDocxDocument::releaseHeaderFooter(const QString &relId)
{
    // Still referenced by some section?
    auto referenced = [&](pugi::xml_node sectPr) {
        for (pugi::xml_node r = sectPr.first_child(); r; r = r.next_sibling())
            if ((!strcmp(r.name(), "w:headerReference") || !strcmp(r.name(), "w:footerReference"))
                && QString::fromUtf8(r.attribute("r:id").value()) == relId)
                return true;
        return false;
    };
    // A header or footer is released only when nothing references it: the final section properties
    // and every paragraph that ends a section are checked first.
    if (m_main->finalSectPr && referenced(m_main->finalSectPr))
        return;
    for (const TSpan &s : m_main->spans())
        if (s.para && s.para->endsSection() && referenced(s.para->sectPr()))
            return;
    auto it = m_headerFooters.find(relId);
    if (it == m_headerFooters.end())
        return;
    const QString part = it->second->partName();
    it->second->killAnchors();
    m_headerFooters.erase(it);
    m_package.removePart(part);
    // The part's own relationships part is removed as well; the parts those relationships pointed
    // to stay in the package.
    m_package.removePart(TOpcPackage::relsPartName(part));
    m_package.removeOverride(part);
    m_mainRels.remove(relId);
    m_relsDirty = true;
    setModified();
}

QString TDocxDocument::mediaPart(const QByteArray &bytes, const QString &extension)
{
    const QString ext = extension.toLower();
    // The first call indexes every existing part under word/media/ by the SHA-256 of its bytes
    // followed by its lower-cased extension; later calls reuse that index.
    if (!m_mediaIndexed) {
        for (const QString &name : m_package.partNames())
            if (name.startsWith(u"word/media/", Qt::CaseInsensitive))
                m_mediaByHash.insert(QCryptographicHash::hash(m_package.part(name), QCryptographicHash::Sha256)
                                         + name.mid(name.lastIndexOf(u'.') + 1).toLower().toUtf8(),
                                     name);
        m_mediaIndexed = true;
    }
    // The same picture is stored once (the extension is part of the key: the content type follows it).
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) + ext.toUtf8();
    QString part = m_mediaByHash.value(key);
    // A hit is reused only while its part still exists, because parts can be removed after they
    // were indexed.
    if (part.isEmpty() || !m_package.hasPart(part)) {
        part = m_package.uniquePartName(QStringLiteral("word/media/image1.") + ext);
        // A photograph is only written out again: it waits on disk, not in memory.
        if (bytes.size() >= 64 * 1024)
            m_package.setPartOnDisk(part, bytes);
        else
            m_package.setPart(part, bytes);
        m_mediaByHash.insert(key, part);
    }
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("png"), QStringLiteral("image/png")},     {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},   {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},     {QStringLiteral("wmf"), QStringLiteral("image/x-wmf")},
        {QStringLiteral("emf"), QStringLiteral("image/x-emf")},   {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},   {QStringLiteral("svg"), QStringLiteral("image/svg+xml")}};
    // A Default content type is added only when the extension has none and the part has no content
    // type of its own, and only for the extensions in this list; any other extension gets none.
    if (!m_package.hasDefault(ext) && m_package.contentType(part).isEmpty())
        for (const auto &t : types)
            if (t.first == ext)
                m_package.ensureDefault(ext, t.second);
    return part;
}

QString TDocxDocument::addMedia(const QByteArray &bytes, const QString &extension, const QString &sourcePart)
{
    // An image relationship of sourcePart that already resolves to the stored part is reused, so
    // inserting the same picture twice shares one id.
    const QString part = mediaPart(bytes, extension);
    TOpcRelationships rels = relsOf(sourcePart);
    for (const TOpcRelationship &r : rels.items())
        if (r.type.endsWith(u"/image") && !r.external && TOpcPackage::resolveTarget(sourcePart, r.target) == part)
            return r.id;
    const QString id = rels.add(relType("image"), TOpcPackage::relativeTarget(sourcePart, part));
    setRelsOf(sourcePart, rels);
    return id;
}

TXmlPart &TDocxDocument::notes(NotesKind kind, bool create)
{
    static const char *const rel[] = {"footnotes", "endnotes", "comments"};
    TXmlPart &part = m_notes[kind];
    // Each kind is loaded from the package once, on first use; the flag is set even when no part
    // exists, so later calls do not search again.
    if (!m_notesLoaded[kind]) {
        m_notesLoaded[kind] = true;
        loadXmlPart(part, rel[kind]);
    }
    // With create set, a missing part is made: comments start empty, while footnotes and endnotes
    // start with a separator note (id 0) and a continuation separator note (id 1).
    if (create && part.isNull()) {
        const QByteArray head = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
        const QByteArray ns = QByteArrayLiteral(" xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                                                " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");
        QByteArray xml;
        if (kind == Comments) {
            xml = head + "<w:comments" + ns + "/>";
        } else {
            const QByteArray note = kind == Footnotes ? "footnote" : "endnote";
            const QByteArray separator = "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:r>";
            xml = head + "<w:" + note + "s" + ns + ">"
                + "<w:" + note + " w:type=\"separator\" w:id=\"0\">" + separator + "<w:separator/></w:r></w:p></w:" + note + ">"
                + "<w:" + note + " w:type=\"continuationSeparator\" w:id=\"1\">" + separator
                + "<w:continuationSeparator/></w:r></w:p></w:" + note + ">"
                + "</w:" + note + "s>";
        }
        const QString name = QStringLiteral("word/%1.xml").arg(QString::fromLatin1(rel[kind]));
        ensureXmlPart(part, rel[kind], name,
                      QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.%1+xml").arg(QString::fromLatin1(rel[kind])),
                      xml);
    }
    return part;
}

QString TDocxDocument::documentProperty(const QString &name, bool *found) const
{
    return documentProperty(m_package, name, found);
}

// found and text are reset first. A name matching an alias is replaced, so "Author" becomes
// "creator"; the core and then the extended properties are searched by element local name,
// ignoring case. For example, "Author" matches dc:creator. text is set when the element has no
// xsi:type and is not one of the three date elements.
QString TDocxDocument::documentProperty(const TOpcPackage &package, const QString &name, bool *found, bool *text)
{
    if (found)
        *found = false;
    if (text)
        *text = false;
    const TOpcRelationships root = package.relationships(QString());
    auto load = [&](const char *suffix, pugi::xml_document &doc) {
        const TOpcRelationship *r = root.byType(QString::fromLatin1(suffix));
        if (!r || r->external)
            return false;
        const QByteArray xml = package.part(TOpcPackage::resolveTarget(QString(), r->target));
        return !xml.isEmpty() && doc.load_buffer(xml.constData(), size_t(xml.size()));
    };
    // Drops any prefix: "dc:creator" becomes "creator", and a name without a colon is kept whole.
    auto localName = [](const char *n) {
        const char *colon = std::strchr(n, ':');
        return QString::fromUtf8(colon ? colon + 1 : n);
    };
    // Names a field may use for the built-in properties, and where they are kept.
    static const QList<QPair<QString, QString>> aliases = {
        {QStringLiteral("author"), QStringLiteral("creator")},          {QStringLiteral("comments"), QStringLiteral("description")},
        {QStringLiteral("lastsavedby"), QStringLiteral("lastModifiedBy")}, {QStringLiteral("revisionnumber"), QStringLiteral("revision")},
        {QStringLiteral("createtime"), QStringLiteral("created")},      {QStringLiteral("lastsavedtime"), QStringLiteral("modified")}};
    QString wanted = name.trimmed();
    for (const auto &a : aliases)
        if (wanted.compare(a.first, Qt::CaseInsensitive) == 0)
            wanted = a.second;
    for (const char *suffix : {"metadata/core-properties", "extended-properties"}) {
        pugi::xml_document doc;
        if (!load(suffix, doc))
            continue;
        for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element && localName(n.name()).compare(wanted, Qt::CaseInsensitive) == 0) {
                if (found)
                    *found = true;
                if (text)
                    *text = !n.attribute("xsi:type")
                          && !QStringList{QStringLiteral("created"), QStringLiteral("modified"), QStringLiteral("lastPrinted")}.contains(localName(n.name()));
                return QString::fromUtf8(n.child_value());
            }
    }
    pugi::xml_document custom;
    // Custom properties are matched on their name attribute against the trimmed name as given, so
    // the aliases above never apply here.
    if (load("custom-properties", custom))
        for (pugi::xml_node n = custom.document_element().first_child(); n; n = n.next_sibling())
            if (QString::fromUtf8(n.attribute("name").value()).compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                if (found)
                    *found = true;
                // The value is the property's first element child, text nodes skipped; text is set
                // only when that element is lpwstr, lpstr or bstr.
                pugi::xml_node value = n.first_child();
                while (value && value.type() != pugi::node_element)
                    value = value.next_sibling();
                if (text)
                    *text = QStringList{QStringLiteral("lpwstr"), QStringLiteral("lpstr"), QStringLiteral("bstr")}.contains(localName(value.name()));
                return QString::fromUtf8(value.child_value());
            }
    // Returns an empty string when no property matches; found then stays false.
    return {};
}

QByteArray TDocxDocument::saveBytes(bool asTemplate)
{
    prepareParts(asTemplate);
    return m_package.toBytes();
}

void TDocxDocument::saveFile(const QString &path, bool asTemplate)
{
    // The main story goes straight into a scratch file that the archive reads
    // from: a long document's XML never stands in memory whole.
    QTemporaryFile body(QDir::tempPath() + QStringLiteral("/tendrix-story-XXXXXX.xml"));
    // The scratch file is removed when it goes out of scope at the end of this method, after the
    // archive has been written from it.
    if (!body.open())
        throw TWordError(QStringLiteral(u"无法保存文档“%1”：无法建立临时文件（%2）。").arg(path, body.errorString()));
    prepareParts(asTemplate, &body);
    if (!body.flush())
        throw TWordError(QStringLiteral(u"无法保存文档“%1”：%2").arg(path, body.errorString()));
    // The package is told to take the main part's bytes from the scratch file rather than from its
    // own, empty, copy.
    m_package.writeFile(path, {{m_mainPart, body.fileName()}});
}

bool TDocxDocument::hasMacros() const
{
    // A document counts as having macros if the main part has a vbaProject relationship or its
    // content type is a macro-enabled one.
    return m_mainRels.byType(QStringLiteral("vbaProject")) || m_package.contentType(m_mainPart).contains(u"macroEnabled");
}

void TDocxDocument::dropMacros()
{
    if (!hasMacros())
        return;
    // The project and what hangs off it (its data part), with their relationships and content types.
    QStringList doomed;
    for (const TOpcRelationship &r : m_mainRels.allByType(QStringLiteral("vbaProject")))
        if (!r.external)
            doomed.append(TOpcPackage::resolveTarget(m_mainPart, r.target));
    // The list grows while it is walked, so an index is used rather than a range loop; every part
    // reachable from the project through internal relationships is added once, never the main
    // part.
    for (qsizetype i = 0; i < doomed.size(); ++i) {
        const QString part = doomed.at(i);
        const TOpcRelationships rels = m_package.relationships(part);
        for (const TOpcRelationship &r : rels.items()) {
            const QString target = TOpcPackage::resolveTarget(part, r.target);
            if (!r.external && !doomed.contains(target) && target != m_mainPart)
                doomed.append(target);
        }
    }
    for (const QString &part : doomed) {
        m_package.removePart(TOpcPackage::relsPartName(part));
        m_package.removePart(part);
        m_package.removeOverride(part);
    }
    // The main part's project relationships are removed only after their parts, whose names were
    // resolved from them above.
    const QList<TOpcRelationship> project = m_mainRels.allByType(QStringLiteral("vbaProject"));
    for (const TOpcRelationship &r : project)
        m_mainRels.remove(r.id);
    m_relsDirty = true;
    // A macro-enabled content type is replaced by the plain one, template or document, so a
    // template stays a template.
    if (m_package.contentType(m_mainPart).contains(u"macroEnabled"))
        m_package.setOverride(m_mainPart, m_package.contentType(m_mainPart).contains(u"template", Qt::CaseInsensitive)
                                              ? TemplateContentType : DocumentContentType);
}

void TDocxDocument::prepareParts(bool asTemplate, QIODevice *mainPart)
{
    // Drawing ids are numbered from 1 across the main story, then the header and footer stories,
    // then footnotes, endnotes and comments, through one shared counter.
    int drawingId = 1;
    StoryWriter::TOptions options;
    options.nextDrawingId = &drawingId;
    if (mainPart) {
        StoryWriter::write(*m_main, *mainPart, options);
        // Empty bytes stand in the package; saveFile has the archive read the main part from the
        // device instead.
        m_package.setPart(m_mainPart, QByteArray()); // the package reads it from `mainPart`
    } else {
        m_package.setPart(m_mainPart, StoryWriter::write(*m_main, options));
    }
    for (auto &h : m_headerFooters)
        m_package.setPart(h.second->partName(), StoryWriter::write(*h.second, options));
    // Only XML parts marked dirty are reserialized; the others keep the bytes already in the
    // package.
    if (m_styles && !m_styles->part().isNull() && m_styles->part().dirty)
        m_package.setPart(m_styles->part().name(), m_styles->part().serialize());
    if (!m_numbering.isNull() && m_numbering.dirty)
        m_package.setPart(m_numbering.name(), m_numbering.serialize());
    if (!m_settings.isNull() && m_settings.dirty)
        m_package.setPart(m_settings.name(), m_settings.serialize());
    for (int kind = Footnotes; kind <= Comments; ++kind) {
        TXmlPart &part = notes(NotesKind(kind), false);
        if (part.isNull())
            continue;
        // Drawings in notes and comments take ids after those of the stories.
        const pugi::xml_node root = part.root();
        for (pugi::xml_node cur = root; cur;) {
            if (cur.type() == pugi::node_element && !std::strcmp(cur.name(), "wp:docPr")) {
                pugi::xml_attribute id = cur.attribute("id");
                (id ? id : cur.append_attribute("id")).set_value(drawingId++);
                part.dirty = true;
            }
            if (cur.first_child()) {
                cur = cur.first_child();
                continue;
            }
            while (cur && cur != root && !cur.next_sibling())
                cur = cur.parent();
            // Climbing stops at the root, so the walk never leaves the notes part's element tree.
            cur = cur && cur != root ? cur.next_sibling() : pugi::xml_node();
        }
        if (part.dirty)
            m_package.setPart(part.name(), part.serialize());
    }
    if (m_relsDirty)
        m_package.setRelationships(m_mainPart, m_mainRels);
    // A plain or missing type becomes the document or template type according to asTemplate; a
    // macro-enabled type becomes its macro-enabled counterpart; any other type is left as it is.
    const QString type = m_package.contentType(m_mainPart);
    if (type.isEmpty() || type == DocumentContentType || type == TemplateContentType)
        m_package.setOverride(m_mainPart, asTemplate ? TemplateContentType : DocumentContentType);
    else if (type == MacroDocumentContentType || type == MacroTemplateContentType)
        m_package.setOverride(m_mainPart, asTemplate ? MacroTemplateContentType : MacroDocumentContentType);
}

void TDocxDocument::save(QIODevice *device, bool asTemplate)
{
    const QByteArray bytes = saveBytes(asTemplate);
    // A null device or a short write throws; for a null device the message carries an empty error
    // string.
    if (!device || device->write(bytes) != bytes.size())
        throw TWordError(QStringLiteral(u"写入文档失败：%1").arg(device ? device->errorString() : QString()));
}
