#pragma once

#include "platform/container/PictureView.h"

#include <QTabWidget>

#include <QSet>

#include <memory>

class QLabel;
class TBidContainer;
class TBidDataBox;
class TBidNode;
class TEditingFile;

// A page of the editor: a caption line naming the node shown (hidden while
// there is none) above its one client widget.
class TBidFile : public QWidget
{
    Q_OBJECT

public:
    TBidFile(QWidget *client, QWidget *parent = nullptr);
    QWidget *Client() const { return m_client; }
    QLabel *CaptionLabel() const { return m_caption; }
    // Empty hides the line.
    void SetCaptionText(const QString &text);
    QString CaptionText() const;

private:
    QWidget *m_client;
    QLabel *m_caption;
};

// The picture page's client: the picture at its natural size, scrollable.
class TBidImageBox : public TPictureView
{
    Q_OBJECT

public:
    using TPictureView::TPictureView;
};

// The editor on the right of the main window: three pages on which node
// files are shown and edited in place — "系统标书" for nodes of the system
// library, "用户标书" for the user library, "图片预览" for pictures of
// either. For each page it keeps the record of the node shown there, so
// that an edited document is written back to the node's file row when
// another node is opened on the page, a box is saved or the program ends:
// a user-library node silently, a system-library node only for an
// administrator who says so; pictures and boxes that do not save edits
// never.
//
// Creating the editor installs it as the one that opens node files and
// saves edited files for the boxes; freeing it takes that back.
class TBidEditor : public QTabWidget
{
    Q_OBJECT

public:
    explicit TBidEditor(QWidget *parent = nullptr);
    ~TBidEditor() override;

    TBidFile *SystemPage() const { return m_systemPage; }
    TBidFile *UserPage() const { return m_userPage; }
    TBidFile *PicturePage() const { return m_picturePage; }
    TBidContainer *SystemContainer() const { return m_systemContainer; }
    TBidContainer *UserContainer() const { return m_userContainer; }
    TBidImageBox *ImageBox() const { return m_imageBox; }

    TEditingFile *SystemRecord() const { return m_systemRecord.get(); }
    TEditingFile *UserRecord() const { return m_userRecord.get(); }
    TEditingFile *PictureRecord() const { return m_pictureRecord.get(); }

    // Opens the node's file on its page, offering to save the document
    // that was open there; the node joins its library's recent list.
    void OpenNodeFile(TBidNode *node);
    // Shows the node's file on its page without that offer and without the recent list.
    void ShowNodeFile(TBidNode *node);

    // Whether the record's document is to be written back (asking an
    // administrator for a system-library node).
    bool ConfirmSaveEditedFile(TEditingFile *record);
    // Writes the document of the system or the user page back to its
    // node's file row; true without a record. The record stays.
    bool SaveSystemEditingFile();
    bool SaveEditingFile();
    // Writes back what is confirmed on the three pages. The records stay, so
    // that later edits of the documents still shown are written back too; a
    // system document the administrator chose not to save is no longer tracked.
    bool SaveEditedFiles();
    // Stops tracking the user page (a tool takes it over).
    void DiscardUserRecord();

    // The container of the active page, null on the picture page.
    TBidContainer *ActiveContainer() const;
    // The record of the active page, else null.
    TEditingFile *ActiveRecord() const;
    // The box of the node being edited: the active page's, else the user
    // page's, else the system page's; null when no node is open.
    TBidDataBox *EditedBox() const;
    // How many documents were written back to their rows since the editor was made.
    int WrittenBackCount() const { return m_writtenBack; }
    // Whether the document of the record's page was changed since it was
    // shown or last written back.
    bool HasUnsavedEdits(const TEditingFile *record) const;
    // Brings the caption lines up to date (node names may have changed).
    void UpdateCaptions();
    // "图片另存为..." for the picture on the picture page; false without one.
    bool SavePictureAs();

private:
    void Open(TBidNode *node, bool offerSave);
    // The node's file in a temporary file; empty (the user told why) when there is none.
    QString ExtractForShowing(TBidNode *node, TBidDataBox *box, qint64 *version = nullptr);
    void ShowDocument(TBidNode *node, TBidDataBox *box, TBidFile *page);
    void ShowPicture(TBidNode *node, TBidDataBox *box);
    std::unique_ptr<TEditingFile> &RecordOf(TBidFile *page);
    TBidContainer *ContainerOf(TBidFile *page) const;
    bool WriteBack(TEditingFile *record, TBidContainer *container);
    bool WriteBackReporting(TEditingFile *record);
    void PageChanged(int index);
    enum class TSaveDecision { Write, Keep, Declined };
    TSaveDecision DecideSave(TEditingFile *record);
    void DocumentEdited(TBidFile *page);
    void UpdateCaption(TBidFile *page);

    TBidContainer *m_systemContainer;
    TBidContainer *m_userContainer;
    TBidImageBox *m_imageBox;
    TBidFile *m_systemPage;
    TBidFile *m_userPage;
    TBidFile *m_picturePage;
    std::unique_ptr<TEditingFile> m_systemRecord;
    std::unique_ptr<TEditingFile> m_userRecord;
    std::unique_ptr<TEditingFile> m_pictureRecord;
    QSet<const TBidFile *> m_edited; // pages whose documents changed since shown or written back
    int m_writtenBack = 0;
};
