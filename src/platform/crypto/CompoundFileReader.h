#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

// Reads a compound file (versions 3 and 4) held in memory: its storages and
// streams by path ("\x06DataSpaces/Version"). Names match without regard to
// letter case, as in the format. A damaged file raises TBidError when it is
// opened or when a damaged stream is read; nothing is read outside the file.
class TCompoundFileReader
{
public:
    explicit TCompoundFileReader(QByteArray bytes);
    // Reads the whole device.
    explicit TCompoundFileReader(QIODevice *device);

    // True when `bytes` begins with the compound file signature.
    static bool HasSignature(const QByteArray &bytes);

    QStringList streamPaths() const;
    QStringList storagePaths() const;
    bool hasStream(const QString &path) const;
    bool hasStorage(const QString &path) const;
    qint64 streamSize(const QString &path) const;
    QByteArray stream(const QString &path) const;

private:
    struct Entry
    {
        QString name;
        quint8 type = 0;
        quint32 left = 0;
        quint32 right = 0;
        quint32 child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    void parse();
    std::vector<quint32> chain(quint32 start, const std::vector<quint32> &table, quint64 limit) const;
    QByteArray readSectors(const std::vector<quint32> &sectors, quint64 size) const;
    QByteArray sector(quint32 index) const;
    void indexTree(quint32 root, const QString &prefix, std::vector<bool> &seen, int depth);
    const Entry *find(const QString &path) const;
    [[noreturn]] void fail(const QString &why) const;

    QByteArray m_bytes;
    int m_sectorSize = 512;
    quint64 m_sectorCount = 0;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
    quint32 m_cutoff = 4096;
    QHash<QString, int> m_paths; // upper-cased path -> entry
    QStringList m_streams;
    QStringList m_storages;
};
