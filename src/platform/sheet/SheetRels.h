#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TSheetZip;

// One relationship of a part of the workbook package.
struct TSheetRel
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

// The relationships of one part (its _rels/<name>.rels entry).
class TSheetRels
{
public:
    static TSheetRels read(const TSheetZip &zip, const QString &sourcePart);
    void write(TSheetZip &zip, const QString &sourcePart) const;

    const QList<TSheetRel> &items() const { return m_items; }
    const TSheetRel *byId(const QString &id) const;
    const TSheetRel *byType(const QString &typeSuffix) const;
    QString add(const QString &type, const QString &target);

    static QString relsName(const QString &sourcePart);
    // A relationship target resolved against its source part ("../media/a.png").
    static QString resolve(const QString &sourcePart, const QString &target);
    // The target text for `targetPart` as seen from `sourcePart`.
    static QString relative(const QString &sourcePart, const QString &targetPart);
    static QString type(const char *suffix); // the officeDocument relationship type ending in `suffix`

private:
    QList<TSheetRel> m_items;
};

// [Content_Types].xml of the package.
namespace SheetContentTypes {
QString typeOf(const TSheetZip &zip, const QString &part);
void ensureDefault(TSheetZip &zip, const QString &extension, const QString &type);
void setOverride(TSheetZip &zip, const QString &part, const QString &type);
} // namespace SheetContentTypes
