/*
 * Classifies a document from its leading bytes: a ZIP package by the main part it holds, a
 * compound file by the streams it contains, and an RTF header as legacy Word. The order of tests
 * matters: a compound file with both encryption streams is reported as Encrypted before its other
 * streams are examined, and a container that cannot be read becomes Damaged rather than Unknown.
 */
#include "OfficeFormat.h"

#include "platform/core/BidError.h"
#include "platform/crypto/AgileEncryption.h"
#include "platform/crypto/CompoundFileReader.h"
#include "platform/crypto/PackageCheck.h"

#include <QFile>

namespace OfficeFormat {

Kind Detect(const QByteArray &bytes)
{
    if (bytes.startsWith("PK\x03\x04")) {
        const QStringList names = PackageCheck::PartNames(bytes);
        if (!PackageCheck::IsPackage(bytes))
            return names.isEmpty() ? Kind::Damaged : Kind::Unknown;
        if (PackageCheck::IsPackage(bytes, QStringLiteral("word/document.xml")))
            return Kind::WordPackage;
        if (PackageCheck::IsPackage(bytes, QStringLiteral("xl/workbook.xml")))
            return Kind::ExcelPackage;
        return Kind::Unknown;
    }
    if (TCompoundFileReader::HasSignature(bytes)) {
        try {
            const TCompoundFileReader reader(bytes);
            if (reader.hasStream(QStringLiteral("EncryptionInfo")) && reader.hasStream(QStringLiteral("EncryptedPackage")))
                return Kind::Encrypted;
            if (reader.hasStream(QStringLiteral("WordDocument")))
                return Kind::LegacyWord;
            if (reader.hasStream(QStringLiteral("Workbook")) || reader.hasStream(QStringLiteral("Book")))
                return Kind::LegacyExcel;
            return Kind::Unknown;
        } catch (const TBidError &) {
            return Kind::Damaged;
        }
    }
    if (bytes.startsWith("{\\rtf"))
        return Kind::LegacyWord;
    return Kind::Unknown;
}

Kind DetectFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Kind::Unknown;
    return Detect(file.readAll());
}

bool IsWord(Kind kind) { return kind == Kind::WordPackage || kind == Kind::LegacyWord; }
bool IsExcel(Kind kind) { return kind == Kind::ExcelPackage || kind == Kind::LegacyExcel; }

} // namespace OfficeFormat
