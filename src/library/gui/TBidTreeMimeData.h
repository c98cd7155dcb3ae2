#pragma once

#include "library/TBidTreeModel.h"

#include <QMimeData>
#include <QPointer>

#include "library/TBidSingleTree.h"

// What a drag of tree nodes carries: the tree it started from. Drags of
// nodes never leave the program; the receiving tree reads the source tree's
// selection itself.
class TBidTreeMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit TBidTreeMimeData(TBidSingleTree *source) : m_source(source)
    {
        setData(QString::fromLatin1(TBidTreeModel::MimeType), QByteArray());
    }
    TBidSingleTree *Source() const { return m_source.data(); }

    static TBidSingleTree *SourceOf(const QMimeData *data)
    {
        const auto *own = qobject_cast<const TBidTreeMimeData *>(data);
        return own ? own->Source() : nullptr;
    }

private:
    QPointer<TBidSingleTree> m_source;
};
