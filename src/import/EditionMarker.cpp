/*
 * Detects the five-byte edition marker at the head of a file and, for a marked file, copies
 * everything after the marker into a new temporary file. StripEditionMarker checks the marker
 * first. It then streams the rest in 64 KiB blocks through a QSaveFile, so the target is written
 * in one commit at the end.
 */
#include "EditionMarker.h"

#include "library/TBidDataBox.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr qint64 kMarkerSize = 5;

} // namespace

QString ReadEditionMarker(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = file.read(kMarkerSize);
    if (head == "kavio" || head == "oivak")
        return QString::fromLatin1(head);
    return QString();
}

QString StripEditionMarker(const QString &path)
{
    if (ReadEditionMarker(path).isEmpty())
        return QString();
    QFile source(path);
    const auto readError = [&] {
        return TBidError(QStringLiteral(u"无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), source.errorString()));
    };
    if (!source.open(QIODevice::ReadOnly) || !source.seek(kMarkerSize))
        throw readError();
    // The copy is named after what it really is: a package or a binary document.
    const QByteArray head = source.peek(4);
    // The four bytes after the marker decide the name: a zip local-file header means a .docx
    // package, and anything else means .doc.
    const QString name = head == QByteArray("PK\x03\x04", 4) ? QStringLiteral("tmp.docx") : QStringLiteral("tmp.doc");
    const QString target = TBidDataBox::MakeTempFileName(name);
    if (target.isEmpty())
        throw TBidError(QStringLiteral(u"无法创建临时文件。"));
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        throw TBidError(QStringLiteral(u"无法写入临时文件“%1”：%2").arg(QDir::toNativeSeparators(target), copy.errorString()));
    char buffer[65536];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0)
            throw readError();
        if (n == 0)
            break;
        if (copy.write(buffer, n) != n)
            throw TBidError(QStringLiteral(u"无法写入临时文件“%1”：%2").arg(QDir::toNativeSeparators(target), copy.errorString()));
    }
    // commit puts the finished copy in place. An exception before it leaves the QSaveFile
    // uncommitted, and its data is discarded.
    if (!copy.commit())
        throw TBidError(QStringLiteral(u"无法写入临时文件“%1”：%2").arg(QDir::toNativeSeparators(target), copy.errorString()));
    return target;
}
