#include "DataSpaces.h"

#include "CompoundFileWriter.h"

#include <QtEndian>

namespace DataSpaces {

namespace {

void u32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// A length-prefixed UTF-16LE string padded to a multiple of four bytes.
void text(QByteArray &out, const QString &s)
{
    u32(out, quint32(s.size() * 2));
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    if (out.size() % 4)
        out.append(QByteArray(4 - out.size() % 4, '\0'));
}

// Reader, updater and writer versions, each 1.0.
void versions(QByteArray &out)
{
    for (int i = 0; i < 3; ++i)
        u32(out, 1);
}

} // namespace

void AddTo(TCompoundFileWriter &writer)
{
    const QString root = QStringLiteral("\x06" "DataSpaces");
    const QString transform = QStringLiteral("StrongEncryptionTransform");
    const QString dataSpace = QStringLiteral("StrongEncryptionDataSpace");

    QByteArray version;
    text(version, QStringLiteral("Microsoft.Container.DataSpaces"));
    versions(version);
    writer.addStream(root + QStringLiteral("/Version"), version);

    QByteArray entry;
    u32(entry, 1); // one reference component
    u32(entry, 0); // a stream
    text(entry, QStringLiteral("EncryptedPackage"));
    text(entry, dataSpace);
    QByteArray map;
    u32(map, 8); // header length
    u32(map, 1); // one entry
    u32(map, quint32(entry.size() + 4));
    map.append(entry);
    writer.addStream(root + QStringLiteral("/DataSpaceMap"), map);

    QByteArray definition;
    u32(definition, 8);
    u32(definition, 1);
    text(definition, transform);
    writer.addStream(root + QStringLiteral("/DataSpaceInfo/") + dataSpace, definition);

    QByteArray header;
    u32(header, 1); // transform type
    text(header, QStringLiteral("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}"));
    QByteArray primary;
    u32(primary, quint32(header.size() + 4)); // length up to the transform's name
    primary.append(header);
    text(primary, QStringLiteral("Microsoft.Container.EncryptionTransform"));
    versions(primary);
    u32(primary, 0); // no encryption name
    u32(primary, 0); // block size
    u32(primary, 0); // cipher mode
    u32(primary, 4); // reserved
    writer.addStream(root + QStringLiteral("/TransformInfo/") + transform + QStringLiteral("/\x06Primary"), primary);
}

} // namespace DataSpaces
