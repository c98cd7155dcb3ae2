#pragma once

#include "DocModel.h"
#include "OpcPackage.h"
#include "Story.h"
#include "XmlPart.h"

#include <QByteArray>
#include <QString>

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

    TOpcPackage &package() { return m_package; }
    TNodeStore &store() { return m_store; }
    TStory &main() { return *m_main; }
    const QString &mainPart() const { return m_mainPart; }
    bool isTemplate() const;
    quint64 serial() const { return m_serial; }

    // Headers and footers, by the relationship id of the main part.
    TStory *headerFooter(const QString &relId);
    // A new empty header or footer part; returns its relationship id.
    QString addHeaderFooter(bool header);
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
    TOpcRelationships relsOf(const QString &part) const;
    void setRelsOf(const QString &part, const TOpcRelationships &rels);

    TStyleSheet &styles();
    TXmlPart &numbering(bool create);
    TXmlPart &settings();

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
    static QString relType(const char *suffix);

private:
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
    bool m_modified = false;
    quint64 m_revision = 0;
    quint64 m_serial;
};
