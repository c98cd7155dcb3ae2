#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

class QIODevice;

// The zip container of a workbook: its entries in their original order, read
// with limits (a damaged zip, an encrypted or legacy file, an entry whose
// name could leave the package or that is there twice, an entry that would
// need unbounded memory, or contents that would cost more than
// MaxWorkbookCost once read into the model raise TSheetFormatError) and
// written again.
class TSheetZip
{
public:
    static constexpr qint64 MaxPackageBytes = qint64(512) << 20;
    static constexpr qint64 MaxEntryBytes = qint64(256) << 20;
    static constexpr qint64 MaxTotalBytes = qint64(1) << 30;
    static constexpr int MaxEntries = 20000;
    static constexpr qint64 MaxRatio = 1000;
    static constexpr qint64 RatioFreeBytes = qint64(4) << 20;
    // What one workbook may cost in memory: its entries, and its XML as parsed and modelled.
    static constexpr qint64 MaxWorkbookCost = qint64(1) << 30;
    static QString TooLargeMessage();

    void read(QIODevice *device);
    void readBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // Names are without a leading "/" and compared without regard to case.
    bool has(const QString &name) const;
    QByteArray entry(const QString &name) const;
    void set(const QString &name, const QByteArray &bytes);
    void remove(const QString &name);
    QStringList names() const { return m_order; }
    // A name not in use, built from `wanted` ("xl/media/image1.png" → "xl/media/image2.png").
    QString uniqueName(const QString &wanted) const;

private:
    static QString key(const QString &name) { return name.toLower(); }
    QStringList m_order;
    std::map<QString, QByteArray> m_entries; // key: lower-case name
};
