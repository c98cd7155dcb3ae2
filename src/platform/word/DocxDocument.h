#pragma once

#include "DocModel.h"
#include "OpcPackage.h"
#include "Story.h"
#include "XmlPart.h"

#include <QByteArray>
#include <QString>

#include <QHash>

#include <map>
#include <memory>

class QIODevice;
class TStyleSheet;

// A word-processor document held as its package and model: the main story,
// the header and footer stories, and the styles, numbering and settings
// parts. Everything else in the package is kept as it was read.
class TDocxDocument
{
public:
    TDocxDocument();
    ~TDocxDocument();
    TDocxDocument(const TDocxDocument &) = delete;
    TDocxDocument &operator=(const TDocxDocument &) = delete;

    void load(QIODevice *device);
    void loadBytes(const QByteArray &bytes);
    // Writes the package; `asTemplate` gives the main part a template's content type.
    QByteArray saveBytes(bool asTemplate);
    void save(QIODevice *device, bool asTemplate);
    // Writes the package to a file (atomically) without an in-memory copy of the archive.
    void saveFile(const QString &path, bool asTemplate);

    // Removes the macro project (its part, the parts it leads to, the
    // relationship to it) and gives the main part the content type of a
    // document without macros: what a .docx or .dotx file may hold.
    void dropMacros();
    bool hasMacros() const;

    TOpcPackage &package() { return m_package; }
    TNodeStore &store() { return m_store; }
    TStory &main() { return *m_main; }
    const QString &mainPart() const { return m_mainPart; }
    bool isTemplate() const;
    quint64 serial() const { return m_serial; }

    // Headers and footers, by the relationship id of the main part.
    TStory *headerFooter(const QString &relId);
    // A new header or footer part, empty or made from `xml` (a part of this
    // or another package, read as it is); returns its relationship id.
    QString addHeaderFooter(bool header, const QByteArray &xml = QByteArray());
    // A new header or footer part with a copy of `source`'s content.
    QString copyHeaderFooter(const QString &sourceRelId, bool header);
    // Drops a header or footer part when no section refers to it any more.
    void releaseHeaderFooter(const QString &relId);
    QList<TStory *> headerFooterStories();

    // Relationships of the main part (changed through these members only).
    const TOpcRelationships &mainRels() const { return m_mainRels; }
    QString addMainRel(const QString &type, const QString &target, bool external = false);
    // A media part with these bytes (the same bytes are stored once); returns the relationship id from `sourcePart`.
    QString addMedia(const QByteArray &bytes, const QString &extension, const QString &sourcePart);
    // The media part holding these bytes, made when no part holds them yet
    // (pictures are found by their content hash, so each is stored once).
    QString mediaPart(const QByteArray &bytes, const QString &extension);
    TOpcRelationships relsOf(const QString &part) const;
    // Adds a relationship to a part's relationships; returns its id.
    QString addRelationship(const QString &part, const QString &type, const QString &target, bool external = false);
    void setRelsOf(const QString &part, const TOpcRelationships &rels);

    TStyleSheet &styles();
    TXmlPart &numbering(bool create);
    TXmlPart &settings();
    // The footnotes, endnotes and comments parts (read on first use); made
    // when missing and `create` is set (notes with their two separators).
    enum NotesKind { Footnotes, Endnotes, Comments };
    TXmlPart &notes(NotesKind kind, bool create);
    // Document properties (core, extended and custom) by the names fields use
    // ("Title", "Author", "Company", a custom property's name); `found` tells
    // whether the package has it.
    // `text` tells whether the value is text a field shows as it is stored
    // (not a date, a number or a yes/no, which fields write in a format).
    QString documentProperty(const QString &name, bool *found = nullptr) const;
    static QString documentProperty(const TOpcPackage &package, const QString &name, bool *found = nullptr, bool *text = nullptr);

    void setModified()
    {
        m_modified = true;
        ++m_revision;
    }
    // Counts the changes made to the document since it was read: a view of
    // the document compares it to know whether it must show the model again.
    quint64 revision() const { return m_revision; }
    bool modified() const { return m_modified; }
    void clearModified() { m_modified = false; }

    static const QString DocumentContentType;
    static const QString TemplateContentType;
    static const QString MacroDocumentContentType;
    static const QString MacroTemplateContentType;
    static QString relType(const char *suffix);

private:
    // Writes the model back into the package's parts.
    void prepareParts(bool asTemplate, QIODevice *mainPart = nullptr);
    void loadXmlPart(TXmlPart &part, const char *relSuffix);
    QString ensureXmlPart(TXmlPart &part, const char *relSuffix, const QString &name, const QString &contentType,
                          const QByteArray &initial);

    TOpcPackage m_package;
    TNodeStore m_store;
    QString m_mainPart;
    TOpcRelationships m_mainRels;
    bool m_relsDirty = false;
    std::unique_ptr<TStory> m_main;
    std::map<QString, std::unique_ptr<TStory>> m_headerFooters; // by relationship id
    std::unique_ptr<TStyleSheet> m_styles;
    TXmlPart m_numbering;
    TXmlPart m_settings;
    TXmlPart m_notes[3];
    bool m_notesLoaded[3] = {false, false, false};
    QHash<QByteArray, QString> m_mediaByHash; // content hash → part name
    bool m_mediaIndexed = false;
    bool m_modified = false;
    quint64 m_revision = 0;
    quint64 m_serial;
};
