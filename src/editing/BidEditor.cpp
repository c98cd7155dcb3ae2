/*
 * Shows node files on the editor's three pages and writes edited documents back to their file
 * rows. Open chooses a page from the node's library kind and file kind, and may first write back
 * the document shown there; ShowDocument or ShowPicture then extracts the node's file to a
 * temporary file, loads it, and puts a new TEditingFile record on the page. The containers'
 * DocumentChanged signals add pages to m_edited, which the caption line reports. WriteBack saves
 * the container's document, updates the row while checking the record's row version, and turns a
 * version conflict into a copied node. The constructor installs Open and SaveEditedFiles as the
 * global hooks, and the destructor clears them.
 */
#include "BidEditor.h"

#include "OrgChartCommands.h"
#include "platform/container/WordEditor.h"

#include "EditingFile.h"

#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidTree.h"
#include "library/TRecentNodes.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The hourglass while a node is being opened.
class TWaitCursor
{
public:
    // The override cursor is set for the object's scope and restored on every exit from Open, a
    // throw included; copying is disabled so that each set has exactly one restore.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

TBidDataBox *BoxOf(const TBidNode *node)
{
    // Null when the node's tree is not a TBidTree or the tree's owner is not a data box; Open then
    // does nothing.
    auto *tree = qobject_cast<TBidTree *>(TBidSingleTree::TreeOf(node));
    return tree ? dynamic_cast<TBidDataBox *>(tree->Owner()) : nullptr;
}

QString ErrorText(const std::exception &e)
{
    // A TBidError gives its own message; any other exception gives what(), decoded in the local
    // 8-bit encoding.
    if (const auto *bidError = dynamic_cast<const TBidError *>(&e))
        return bidError->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TBidFile::TBidFile(QWidget *client, QWidget *parent) : QWidget(parent), m_client(client), m_caption(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_caption->setObjectName(QStringLiteral("lblEditingNode"));
    // Plain text, so a node name containing markup characters shows literally.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setStyleSheet(QStringLiteral("QLabel { background: #f4f6fa; color: #1f2d3d; padding: 3px 8px;"
                                            " border-bottom: 1px solid #c8ced9; }"));
    // The caption starts hidden, as if SetCaptionText had been given an empty text.
    m_caption->hide();
    layout->addWidget(m_caption);
    layout->addWidget(client, 1);
}

void TBidFile::SetCaptionText(const QString &text)
{
    // The text is set only when it differs, so repeated updates with the same caption leave the
    // label alone.
    if (m_caption->text() != text)
        m_caption->setText(text);
    m_caption->setVisible(!text.isEmpty());
}

QString TBidFile::CaptionText() const
{
    // A hidden caption reads as empty, which matches SetCaptionText hiding the line on an empty
    // text.
    return m_caption->isHidden() ? QString() : m_caption->text();
}

TBidEditor::TBidEditor(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("BidEditor"));
    setDocumentMode(true);
    // The containers and the image box are made without a parent; the layout of the TBidFile that
    // receives each one reparents it to that page.
    m_systemContainer = new TBidContainer;
    m_userContainer = new TBidContainer;
    m_imageBox = new TBidImageBox;
    m_systemPage = new TBidFile(m_systemContainer, this);
    m_userPage = new TBidFile(m_userContainer, this);
    m_picturePage = new TBidFile(m_imageBox, this);
    addTab(m_systemPage, QStringLiteral(u"系统标书"));
    addTab(m_userPage, QStringLiteral(u"用户标书"));
    addTab(m_picturePage, QStringLiteral(u"图片预览"));
    setCurrentWidget(m_systemPage);
    // Switching tabs reactivates the document held on the newly shown page.
    connect(this, &QTabWidget::currentChanged, this, &TBidEditor::PageChanged);
    connect(m_systemContainer, &TBidContainer::DocumentChanged, this, [this] { DocumentEdited(m_systemPage); });
    connect(m_userContainer, &TBidContainer::DocumentChanged, this, [this] { DocumentEdited(m_userPage); });

    // A double click on an organisation chart in a document opens it for editing.
    for (TBidContainer *container : {m_systemContainer, m_userContainer})
        connect(container->WordEditor(), &TWordEditor::pictureActivated, this, [this, container](const QImage &image) {
            OrgChartCommands::EditPicture(container->WordEditor(), image, this);
        });

    // The hooks are global, so the destructor sets them to null again; otherwise a call through
    // them could reach an editor that no longer exists.
    OpenNodeFileHook() = [this](TBidNode *node, bool offerSave) { Open(node, offerSave); };
    SaveEditedFilesHook() = [this]() { SaveEditedFiles(); };
}

TBidEditor::~TBidEditor()
{
    OpenNodeFileHook() = nullptr;
    SaveEditedFilesHook() = nullptr;
}

std::unique_ptr<TEditingFile> &TBidEditor::RecordOf(TBidFile *page)
{
    if (page == m_systemPage)
        return m_systemRecord;
    if (page == m_userPage)
        return m_userRecord;
    // Any page other than the system and user pages maps to the picture record; callers pass only
    // the editor's three pages.
    return m_pictureRecord;
}

TBidContainer *TBidEditor::ContainerOf(TBidFile *page) const
{
    if (page == m_systemPage)
        return m_systemContainer;
    if (page == m_userPage)
        return m_userContainer;
    // The picture page has no container, so WriteBackReporting treats a record there as written.
    return nullptr;
}

TBidContainer *TBidEditor::ActiveContainer() const
{
    // The cast holds because the constructor adds only TBidFile pages as tabs.
    return ContainerOf(static_cast<TBidFile *>(currentWidget()));
}

TEditingFile *TBidEditor::ActiveRecord() const
{
    auto *page = static_cast<TBidFile *>(currentWidget());
    if (page == m_systemPage)
        return m_systemRecord.get();
    if (page == m_userPage)
        return m_userRecord.get();
    return page == m_picturePage ? m_pictureRecord.get() : nullptr;
}

TBidDataBox *TBidEditor::EditedBox() const
{
    // The order is the active record, then the user record, then the system record: with the
    // picture page active and no picture shown but a user node open, the user node's box is
    // returned.
    for (TEditingFile *record : {ActiveRecord(), m_userRecord.get(), m_systemRecord.get()})
        if (record && record->Box())
            return record->Box();
    return nullptr;
}

bool TBidEditor::HasUnsavedEdits(const TEditingFile *record) const
{
    return record && m_edited.contains(record->Page);
}

void TBidEditor::DocumentEdited(TBidFile *page)
{
    // Being a set, the page is held once however many edits arrive; the mark goes when the
    // document is written back or a new document is shown.
    m_edited.insert(page);
    UpdateCaption(page);
}

void TBidEditor::UpdateCaption(TBidFile *page)
{
    // This is the same mapping as RecordOf, written inline because RecordOf is not const.
    const TEditingFile *record = page == m_systemPage ? m_systemRecord.get()
        : page == m_userPage                          ? m_userRecord.get()
                                                      : m_pictureRecord.get();
    if (!record) {
        page->SetCaptionText(QString());
        return;
    }
    const TBidNode *node = record->Node();
    QString text = QStringLiteral(u"当前节点：") + (node ? node->Text() : record->Caption);
    if (const TBidDataBox *box = record->Box())
        text += QStringLiteral(u"（%1）").arg(box->Caption());
    if (page != m_picturePage) {
        // Edits to a system-library node (LibKind 0) are written only for an administrator; a
        // non-administrator sees "修改不会保存" even when the record saves edits. The picture page gets
        // neither note.
        const bool written = record->SaveEdits && (record->LibKind != 0 || TBidDataBox::CurrentUserIsAdmin());
        if (!written)
            text += QStringLiteral(u"　修改不会保存");
        else if (m_edited.contains(page))
            text += QStringLiteral(u"　（已修改）");
    }
    page->SetCaptionText(text);
}

void TBidEditor::UpdateCaptions()
{
    for (TBidFile *page : {m_systemPage, m_userPage, m_picturePage})
        UpdateCaption(page);
}

void TBidEditor::PageChanged(int)
{
    // A page whose container holds no document is left as it is.
    if (TBidContainer *container = ActiveContainer(); container && container->HoldsDocument())
        container->ActivateDocument();
}

// --- opening -----------------------------------------------------------------------

void TBidEditor::OpenNodeFile(TBidNode *node)
{
    Open(node, true);
}

void TBidEditor::ShowNodeFile(TBidNode *node)
{
    Open(node, false);
}

void TBidEditor::Open(TBidNode *node, bool offerSave)
{
    if (!node)
        return;
    TBidDataBox *box = BoxOf(node);
    if (!box)
        return;
    TWaitCursor wait;
    // Only OpenNodeFile (offerSave) adds the node to the recent list; ShowNodeFile leaves the list
    // unchanged.
    if (offerSave)
        RecentNodesOf(*box).Add(node);

    // A project node's file is its generated bid document.
    const bool hasFile = node->IsFileNode() || (node->NodeType() == ntProject && node->NodeID() > 0);
    const bool picture = node->IsFileNode() && BidNodeKinds::IsPictureKind(node->FileKind());
    // A picture goes to the picture page from either library; other files go to the system page
    // for LibKind 0 and to the user page for any other kind.
    TBidFile *page = picture ? m_picturePage : box->LibKind() == 0 ? m_systemPage : m_userPage;
    // The page is shown even when the node has no file, so selecting a title still switches the
    // tab.
    setCurrentWidget(page);
    if (std::unique_ptr<TEditingFile> &record = RecordOf(page)) {
        // The same node opened again is not reloaded, so its unsaved edits stay in the container.
        if (record->IsFor(box->LibKind(), node->NodeID()) && hasFile)
            return; // already open here: the document stays as it is
        // When a write back was confirmed but failed, the new node is not opened. When saving is
        // declined or not needed, the old document is replaced without being written.
        if (offerSave && ConfirmSaveEditedFile(record.get()) && !WriteBackReporting(record.get()))
            return; // not written: the edited document stays on its page
        // The record (and a drawing's linked file with it) goes when another file replaces it.
    }
    // A node without a file leaves the page's record and document as they were, after any write
    // back above.
    if (!hasFile)
        return; // a title has no file
    if (picture)
        ShowPicture(node, box);
    else
        ShowDocument(node, box, page);
}

QString TBidEditor::ExtractForShowing(TBidNode *node, TBidDataBox *box, qint64 *version)
{
    QString path;
    try {
        // The version first: a save by someone else between the two reads
        // then shows as a conflict, never as a version we did not read.
        if (version)
            *version = TBidDataBox::FileRecordVersion(box->LibKind(), node->NodeID(), box->FileOwnerOf(node));
        path = box->ExtractNodeFile(node, QString());
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral(u"错误"), node->Text() + QStringLiteral(u"节点的文件无法读出：") + ErrorText(e),
                    TMsgIcon::Error);
        return QString();
    }
    // An empty path without an exception means the node has no file row; the warning is given
    // here, so callers only return.
    if (path.isEmpty())
        ShowMessage(QStringLiteral(u"提示"), node->Text() + QStringLiteral(u"节点挂接文件记录丢失"), TMsgIcon::Warning);
    return path;
}

void TBidEditor::ShowDocument(TBidNode *node, TBidDataBox *box, TBidFile *page)
{
    // The version is read before extraction and stored on the record, and WriteBack later checks
    // the row against it.
    qint64 version = -1;
    const QString path = ExtractForShowing(node, box, &version);
    if (path.isEmpty())
        return;
    TBidContainer *container = ContainerOf(page);
    setCurrentWidget(page);
    // The kind is taken from the extracted file: a drawing is not activated, and its temporary
    // file is kept because the container stays linked to it.
    const bool drawing = TBidContainer::KindOf(path) == TBidContainer::Drawing;
    try {
        container->LoadFile(path);
        if (!drawing)
            container->ActivateDocument();
    } catch (const std::exception &e) {
        // The page shows nothing now: its record goes with the document.
        RecordOf(page).reset();
        UpdateCaption(page);
        // The temporary file is removed here even for a drawing, since nothing links to it once
        // the load has failed.
        QFile::remove(path);
        ShowMessage(QStringLiteral(u"错误"), node->Text() + QStringLiteral(u"节点的文件无法打开：") + ErrorText(e),
                    TMsgIcon::Error);
        return;
    }
    container->SetDocumentName(node->Text());
    // The record is made only after a successful load, so a failed load never leaves a record on a
    // page that shows nothing.
    RecordOf(page) = std::make_unique<TEditingFile>(node, box, page, path);
    RecordOf(page)->RowVersion = version;
    // A newly shown document starts unmarked, whatever the previous document on the page had.
    m_edited.remove(page);
    UpdateCaption(page);
    // The container holds its own copy; a drawing stays linked to this file.
    if (!drawing)
        QFile::remove(path);
}

void TBidEditor::ShowPicture(TBidNode *node, TBidDataBox *box)
{
    const QString path = ExtractForShowing(node, box);
    if (path.isEmpty())
        return;
    setCurrentWidget(m_picturePage);
    // Cleared first, so that a failed load shows no stale picture from an earlier node.
    m_imageBox->clear();
    QString error;
    const bool shown = m_imageBox->loadFile(path, node->FileKind(), &error);
    // The temporary file is removed right after the load, whether or not the picture could be
    // shown.
    QFile::remove(path);
    if (!shown) {
        m_pictureRecord.reset();
        UpdateCaption(m_picturePage);
        ShowMessage(QStringLiteral(u"提示"), node->Text() + QStringLiteral(u"节点的图片无法显示：") + error,
                    TMsgIcon::Warning);
        return;
    }
    // The save-as name is the node's text plus the extracted file's suffix: node "厂房" extracted as
    // a .png file gives "厂房.png".
    m_imageBox->setFileName(node->Text() + u'.' + QFileInfo(path).suffix());
    // A picture's record keeps no temporary path.
    m_pictureRecord = std::make_unique<TEditingFile>(node, box, m_picturePage, QString());
    UpdateCaption(m_picturePage);
}

// --- writing back ------------------------------------------------------------------

bool TBidEditor::ConfirmSaveEditedFile(TEditingFile *record)
{
    return DecideSave(record) == TSaveDecision::Write;
}

TBidEditor::TSaveDecision TBidEditor::DecideSave(TEditingFile *record)
{
    // Keep means nothing is written and the record stays; Declined means an administrator answered
    // no.
    if (!record || !record->SaveEdits)
        return TSaveDecision::Keep;
    TBidContainer *container = ContainerOf(record->Page);
    // The container's own modified flag decides this, not m_edited.
    if (!container || !container->IsDocumentModified())
        return TSaveDecision::Keep;
    // A system-library document is never written for a non-administrator and is written for an
    // administrator only after a yes; a user-library document is written without asking.
    if (record->LibKind == 0) {
        if (!TBidDataBox::CurrentUserIsAdmin())
            return TSaveDecision::Keep;
        return AskYesNo(QStringLiteral(u"保存提示"), record->Caption + QStringLiteral(u"节点被编辑过，是否保存?"),
                        TMsgIcon::Warning)
            ? TSaveDecision::Write
            : TSaveDecision::Declined;
    }
    return TSaveDecision::Write;
}

bool TBidEditor::WriteBack(TEditingFile *record, TBidContainer *container)
{
    // Without a record there is nothing to write, which counts as success.
    if (!record)
        return true;
    // A drawing is read back from its linked file; any other document is saved by the container to
    // a fresh temporary file with extension docx or xlsx by its kind, otherwise the extension of
    // the record's file kind.
    const bool drawing = container->DocumentKind() == TBidContainer::Drawing;
    QString file = record->TempPath;
    if (!drawing) {
        QString ext = container->DocumentKind() == TBidContainer::WordDocument ? QStringLiteral("docx")
            : container->DocumentKind() == TBidContainer::Spreadsheet         ? QStringLiteral("xlsx")
                                                                                : CommonProc::FileKindExt(record->FileKind);
        file = TBidDataBox::MakeTempFileName(QStringLiteral("tmpSysFile.") + ext);
        if (file.isEmpty())
            throw TBidError(QStringLiteral(u"无法创建临时文件。"));
    }
    bool written = false;
    try {
        if (!drawing)
            container->SaveAsDocument(file);
        // When no file exists to read, `written` stays false, and WriteBackReporting reports the
        // node's file row as lost.
        if (QFile::exists(file)) {
            const QByteArray stream = CommonProc::LoadFileIntoBlob(file);
            try {
                // The expected row version goes in, and the new version is written back into the
                // record; false means the row was not updated.
                written = TBidDataBox::UpdateFileRecord(record->LibKind, record->NodeID, stream, record->RowVersion,
                                                        &record->RowVersion);
            } catch (const TSaveConflict &conflict) {
                // Someone else saved the node's file since it was opened here:
                // the edit becomes a node of its own beside it, and this page
                // goes on with that one.
                TBidDataBox *box = record->Box();
                TBidNode *original = record->Node();
                TBidNode *copy = box && original ? box->KeepFileAfterConflict(original, stream) : nullptr;
                // When no copy could be made, the conflict is rethrown to the caller's handler.
                if (!copy)
                    throw;
                const QString originalCaption = record->Caption;
                record->Repoint(copy);
                // The version is read again for the copy's row, so that the next write back is
                // checked against that row.
                record->RowVersion = TBidDataBox::FileRecordVersion(record->LibKind, record->NodeID);
                if (TBidContainer *shown = ContainerOf(record->Page))
                    shown->SetDocumentName(copy->Text());
                written = true;
                ShowMessage(QStringLiteral(u"提示"),
                            QStringLiteral(u"“%1”：").arg(originalCaption) + conflict.News
                                + QStringLiteral(u"\n您的修改已另存为节点“%1”，放在原节点之后。").arg(copy->Text()),
                            TMsgIcon::Warning);
            }
        }
    } catch (...) {
        // The temporary file is removed on any failure before the exception is rethrown.
        if (!drawing)
            QFile::remove(file);
        throw;
    }
    // The drawing's own file stays: the container is linked to it.
    if (!drawing)
        QFile::remove(file);
    // Only a real write counts: the edit mark is cleared, the counter goes up, and the caption
    // loses "（已修改）".
    if (written) {
        ++m_writtenBack;
        m_edited.remove(record->Page);
        UpdateCaption(record->Page);
    }
    return written;
}

bool TBidEditor::WriteBackReporting(TEditingFile *record)
{
    TBidContainer *container = ContainerOf(record->Page);
    // The picture page has no container, so there is nothing to write and the result is success.
    if (!container)
        return true;
    QString reason;
    try {
        if (WriteBack(record, container))
            return true;
        // A false from WriteBack is reported as a lost file row.
        reason = QStringLiteral(u"节点挂接文件记录丢失");
    } catch (const std::exception &e) {
        reason = ErrorText(e);
    }
    ShowMessage(QStringLiteral(u"错误"), record->Caption + QStringLiteral(u"节点的文件没有保存：") + reason, TMsgIcon::Error);
    // False after the error is shown tells Open to keep the edited document on its page.
    return false;
}

bool TBidEditor::SaveSystemEditingFile()
{
    // These write without DecideSave: neither the modified flag nor the administrator's answer is
    // checked here.
    return WriteBack(m_systemRecord.get(), m_systemContainer);
}

bool TBidEditor::SaveEditingFile()
{
    return WriteBack(m_userRecord.get(), m_userContainer);
}

bool TBidEditor::SaveEditedFiles()
{
    // The documents stay tracked after they are written, so that what the
    // user goes on typing into them is written back later as well. Only a
    // system document the administrator chose not to save is let go, so
    // that he is not asked again for every box that is saved.
    bool allWritten = true;
    // Only the system and user records are considered; the picture record is never written.
    for (std::unique_ptr<TEditingFile> *record : {&m_systemRecord, &m_userRecord}) {
        if (!*record)
            continue;
        switch (DecideSave(record->get())) {
        case TSaveDecision::Write:
            if (!WriteBackReporting(record->get()))
                allWritten = false;
            break;
        case TSaveDecision::Declined: {
            TBidFile *page = (*record)->Page;
            // The declined system record is dropped; the document stays on screen but is no longer
            // tracked or offered for saving.
            record->reset();
            UpdateCaption(page);
            break;
        }
        case TSaveDecision::Keep:
            break;
        }
    }
    return allWritten;
}

void TBidEditor::DiscardUserRecord()
{
    // The document in the user container is left as it is; only the record and the caption line
    // go.
    m_userRecord.reset();
    UpdateCaption(m_userPage);
}

bool TBidEditor::SavePictureAs()
{
    // False without a picture; otherwise saveAs's result.
    if (!m_imageBox->hasPicture())
        return false;
    return m_imageBox->saveAs();
}
