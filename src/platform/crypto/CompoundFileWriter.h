#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QIODevice;

// Writes a compound file (version 3, 512-byte sectors): storages and streams
// addressed by paths whose parts are separated by '/'. Streams under 4096
// bytes go into the mini stream; the file allocation table grows over as many
// sectors (and extra table sectors) as the streams need.
class TCompoundFileWriter
{
public:
    TCompoundFileWriter();

    // Adds a storage and its missing parents.
    void addStorage(const QString &path);
    // Adds a stream (replacing one of the same name) and its missing parent storages.
    void addStream(const QString &path, const QByteArray &data);

    QByteArray toBytes() const;
    // Writes the whole file; raises TBidError when the device refuses.
    void write(QIODevice *device) const;

private:
    struct Node
    {
        QString name;
        bool storage = true;
        QByteArray data;
        std::vector<int> children;
    };

    int ensureStorage(const QStringList &parts);
    int findChild(int parent, const QString &name) const;
    static QStringList splitPath(const QString &path);

    std::vector<Node> m_nodes; // m_nodes[0] is the root storage
};
