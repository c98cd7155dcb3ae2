/*
 * Keeps converted files in one folder, each named by the SHA-256 of its source bytes and the
 * target suffix. lookup returns an entry only after it passes the package check, then touches its
 * modification time to mark it used. store writes an entry atomically and then prunes, so the
 * folder keeps the m_maxEntries files most recently stored or looked up.
 */
#include "OfficeCache.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/crypto/PackageCheck.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TOfficeCache::TOfficeCache(QString folder, int maxEntries) : m_folder(std::move(folder)), m_maxEntries(maxEntries) {}

QString TOfficeCache::Key(const QByteArray &content, const QString &targetSuffix)
{
    // For suffix "DOCX" the key is 64 hex digits, a dot and "docx", so the same content gets one
    // entry per target format.
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()) + u'.'
         + targetSuffix.toLower();
}

QByteArray TOfficeCache::lookup(const QString &key, const QString &requiredPart) const
{
    QFile file(QDir(m_folder).filePath(key));
    if (!file.open(QIODevice::ReadWrite))
        return {};
    const QByteArray bytes = file.readAll();
    if (!PackageCheck::IsPackage(bytes, requiredPart)) {
        file.remove(); // a damaged entry is converted again
        return {};
    }
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime); // recently used
    return bytes;
}

void TOfficeCache::store(const QString &key, const QByteArray &bytes)
{
    if (!QDir().mkpath(m_folder))
        return;
    // The folder is limited to its owner before any entry is written into it.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    try {
        CommonProc::WriteFileAtomically(QDir(m_folder).filePath(key), bytes);
    } catch (const TBidError &) {
        return;
    }
    prune();
}

void TOfficeCache::prune()
{
    QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::Files, QDir::Time); // newest first
    // Files past the first m_maxEntries in the newest-first list are the least recently stored or
    // looked up, because lookup refreshes their times.
    for (qsizetype i = m_maxEntries; i < entries.size(); ++i)
        QFile::remove(entries.at(i).absoluteFilePath());
}
