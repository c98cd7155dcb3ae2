#pragma once

#include "TBidDataBox.h"

// Where a cover picture goes: the document of the editor's user page.
class TCoverPictureTarget
{
public:
    virtual ~TCoverPictureTarget() = default;
    // The document is active in place (loaded and editable).
    virtual bool IsActive() const = 0;
    // Inserts the picture file at the document's selection.
    virtual void InsertPicture(const QString &path) = 0;
};

// The cover box of the system library (the row named "封面箱"): pictures for
// bid covers, changed only by an administrator.
class TBidCoverBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidCoverBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Cover; }
    const char *MenuName() const override { return "pmCoverBox"; }
    void UpdateActions(TBidCommands &commands) override;

    // Inserts the selected picture node's picture into `target`'s document;
    // nothing happens unless that document is active and a picture node is
    // selected. The picture's temporary file is gone afterwards, also when
    // the insertion fails.
    void InsertCoverPicture(TCoverPictureTarget *target);
    // The temporary picture file of the last insertion (it no longer exists).
    const QString &PicturePath() const { return m_picturePath; }

private:
    QString m_picturePath;
};
