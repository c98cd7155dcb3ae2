#pragma once

#include <QByteArray>
#include <QString>

// Converted files kept by the SHA-256 of their source's content, so that a
// legacy file is converted once. Entries are written atomically and checked
// before use; the oldest are removed when there are too many.
class TOfficeCache
{
public:
    TOfficeCache(QString folder, int maxEntries);

    static QString Key(const QByteArray &content, const QString &targetSuffix);
    // The cached bytes for `key` when present and a valid package with `requiredPart`; empty otherwise.
    QByteArray lookup(const QString &key, const QString &requiredPart) const;
    // Stores `bytes` (a failure to write the cache is not an error of the conversion).
    void store(const QString &key, const QByteArray &bytes);
    QString folder() const { return m_folder; }

private:
    void prune();

    QString m_folder;
    int m_maxEntries;
};
