/*
 * Lists the part names of a ZIP archive by finding its end-of-central-directory record and walking
 * the central directory, without reading any local file data. IsPackage matches names against that
 * list. Any inconsistency makes the list empty, which IsPackage treats as not a package.
 */
#include "PackageCheck.h"

#include <QtEndian>

namespace PackageCheck {

namespace {

quint16 get16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 get32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

} // namespace

QStringList PartNames(const QByteArray &bytes)
{
    if (!bytes.startsWith("PK\x03\x04") || bytes.size() < 22)
        return {};
    // The end-of-central-directory record lies within the last 64 KB + 22 bytes.
    const qsizetype lowest = qMax<qsizetype>(0, bytes.size() - 22 - 0xFFFF);
    qsizetype eocd = -1;
    // Scanned backward from the last possible record start, so the record nearest the end is found
    // first.
    for (qsizetype at = bytes.size() - 22; at >= lowest; --at) {
        if (get32(bytes, at) == 0x06054b50) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0)
        return {};
    // The entry count, directory size and directory offset sit at bytes 10, 12 and 16 of the
    // record.
    const quint16 count = get16(bytes, eocd + 10);
    const quint32 dirSize = get32(bytes, eocd + 12);
    const quint32 dirOffset = get32(bytes, eocd + 16);
    QStringList names;
    if (dirOffset == 0xFFFFFFFF || quint64(dirOffset) + dirSize > quint64(eocd))
        return {}; // ZIP64 archives are not office packages we write
    qsizetype at = dirOffset;
    for (int i = 0; i < count; ++i) {
        if (at + 46 > eocd || get32(bytes, at) != 0x02014b50)
            return {};
        const quint16 nameLength = get16(bytes, at + 28);
        const quint16 extra = get16(bytes, at + 30);
        const quint16 comment = get16(bytes, at + 32);
        if (at + 46 + nameLength > eocd)
            return {};
        names.append(QString::fromUtf8(bytes.constData() + at + 46, nameLength));
        // Each entry is a 46-byte fixed header followed by its name, extra field and comment. For
        // example, "[Content_Types].xml" with no extra field or comment takes 46 + 19 = 65 bytes.
        at += 46 + nameLength + extra + comment;
    }
    return names;
}

bool IsPackage(const QByteArray &bytes, const QString &requiredPart)
{
    const QStringList names = PartNames(bytes);
    const auto has = [&names](const QString &name) {
        for (const QString &n : names) {
            // Names are matched without regard to case, with or without a leading slash.
            if (n.compare(name, Qt::CaseInsensitive) == 0 || n.compare(u'/' + name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    return has(QStringLiteral("[Content_Types].xml")) && (requiredPart.isEmpty() || has(requiredPart));
}

} // namespace PackageCheck
