#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

class QIODevice;

// One relationship of a package part.
struct TOpcRelationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

// The relationships of one source part (its _rels/<name>.rels part).
class TOpcRelationships
{
public:
    static TOpcRelationships parse(const QByteArray &xml);
    QByteArray serialize() const;

    const QList<TOpcRelationship> &items() const { return m_items; }
    const TOpcRelationship *byId(const QString &id) const;
    // First relationship whose type ends with "/" + typeSuffix ("styles", "header", ...).
    const TOpcRelationship *byType(const QString &typeSuffix) const;
    QList<TOpcRelationship> allByType(const QString &typeSuffix) const;
    // Adds a relationship with a fresh id and returns the id.
    QString add(const QString &type, const QString &target, bool external = false);
    // Adds a relationship with its own id (which must be free).
    void append(const TOpcRelationship &relationship);
    void remove(const QString &id);
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QList<TOpcRelationship> m_items;
    QSet<QString> m_used; // the ids of m_items
    int m_next = 1;
};

// An Open Packaging Conventions package (a DOCX file): the zip entries as
// parts in their original order, the content types and relationship parts.
// Reading is bounded: a damaged zip, an encrypted or legacy file, an entry
// whose name could leave the package or that is there twice, or an entry
// that would need unbounded memory (a zip bomb) raises TDocxFormatError; a
// package whose contents would cost more memory than MaxDocumentCost once
// read into the model raises TDocxTooLargeError (see ZipEntries).
class TOpcPackage
{
public:
    // Limits of what a package may hold when read.
    static constexpr qint64 MaxPackageBytes = qint64(1) << 30;      // the file itself
    static constexpr qint64 MaxPartBytes = qint64(512) << 20;       // one entry, uncompressed
    static constexpr qint64 MaxTotalBytes = qint64(2) << 30;        // all entries, uncompressed
    static constexpr int MaxParts = 20000;
    static constexpr qint64 MaxRatio = 1000;                        // uncompressed / compressed
    static constexpr qint64 RatioFreeBytes = qint64(4) << 20;       // small entries may compress better
    // What one document may cost in memory: its parts, and its XML as parsed and modelled.
    static constexpr qint64 MaxDocumentCost = qint64(1) << 30;
    // The message of TDocxTooLargeError.
    static QString TooLargeMessage();

    void read(QIODevice *device);
    void readBytes(const QByteArray &bytes);
    void write(QIODevice *device) const;
    QByteArray toBytes() const;
    // Writes the package to a file (atomically: a new file renamed over the
    // old one once on disk), without holding the whole archive in memory.
    void writeFile(const QString &path) const;
    // The same, with the parts named in `partFiles` read from those files
    // instead of from memory.
    void writeFile(const QString &path, const std::map<QString, QString> &partFiles) const;

    // Part names are without the leading "/" and compared without regard to case.
    bool hasPart(const QString &name) const;
    QByteArray part(const QString &name) const;
    void setPart(const QString &name, const QByteArray &bytes);
    // The same for a large part that is only written out again (a picture):
    // it waits in a private scratch file instead of in memory.
    void setPartOnDisk(const QString &name, const QByteArray &bytes);
    void removePart(const QString &name);
    QStringList partNames() const { return m_order; }
    // A part name not in use, built from `wanted` ("word/media/image1.png" →
    // "word/media/image2.png" when the first is taken).
    QString uniquePartName(const QString &wanted) const;

    // Content types.
    QString contentType(const QString &partName) const;
    void setOverride(const QString &partName, const QString &contentType);
    void removeOverride(const QString &partName);
    void ensureDefault(const QString &extension, const QString &contentType);
    bool hasDefault(const QString &extension) const;

    // Relationships of a source part ("" for the package itself).
    TOpcRelationships relationships(const QString &sourcePart) const;
    void setRelationships(const QString &sourcePart, const TOpcRelationships &rels);

    static QString relsPartName(const QString &sourcePart);
    // Resolves a relationship target relative to its source part.
    static QString resolveTarget(const QString &sourcePart, const QString &target);
    // The target text for `targetPart` as seen from `sourcePart`.
    static QString relativeTarget(const QString &sourcePart, const QString &targetPart);

    // The main document part, from the package relationships.
    QString mainDocumentPart() const;

private:
    bool addEntries(struct zip *archive, const std::map<QString, QString> &partFiles = {}) const;
    void parseContentTypes();
    QByteArray serializeContentTypes() const;
    QString key(const QString &name) const { return name.toLower(); }

    QStringList m_order;
    std::map<QString, QByteArray> m_parts;   // key: lower-case name
    std::map<QString, QString> m_names;      // lower-case → name as stored
    QList<QPair<QString, QString>> m_defaults;  // extension (lower) → type
    QList<QPair<QString, QString>> m_overrides; // part name → type
    mutable std::map<QString, int> m_nextNumber; // uniquePartName: next number to try per stem
    // Parts kept on disk (key → file in m_scratch, shared by copies of the package).
    std::map<QString, QString> m_onDisk;
    std::shared_ptr<QTemporaryDir> m_scratch;
};
