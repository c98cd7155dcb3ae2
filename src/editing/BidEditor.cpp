#include "BidEditor.h"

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
#include <QVBoxLayout>

namespace {

// The hourglass while a node is being opened.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

TBidDataBox *BoxOf(const TBidNode *node)
{
    auto *tree = qobject_cast<TBidTree *>(TBidSingleTree::TreeOf(node));
    return tree ? dynamic_cast<TBidDataBox *>(tree->Owner()) : nullptr;
}

QString ErrorText(const std::exception &e)
{
    if (const auto *bidError = dynamic_cast<const TBidError *>(&e))
        return bidError->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TBidFile::TBidFile(QWidget *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client);
}

TBidEditor::TBidEditor(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("BidEditor"));
    setDocumentMode(true);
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
    connect(this, &QTabWidget::currentChanged, this, &TBidEditor::PageChanged);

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
    return m_pictureRecord;
}

TBidContainer *TBidEditor::ContainerOf(TBidFile *page) const
{
    if (page == m_systemPage)
        return m_systemContainer;
    if (page == m_userPage)
        return m_userContainer;
    return nullptr;
}

TBidContainer *TBidEditor::ActiveContainer() const
{
    return ContainerOf(static_cast<TBidFile *>(currentWidget()));
}

void TBidEditor::PageChanged(int)
{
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
    if (offerSave)
        RecentNodesOf(*box).Add(node);

    const bool picture = node->IsFileNode() && BidNodeKinds::IsPictureKind(node->FileKind());
    TBidFile *page = picture ? m_picturePage : box->LibKind() == 0 ? m_systemPage : m_userPage;
    setCurrentWidget(page);
    if (std::unique_ptr<TEditingFile> &record = RecordOf(page)) {
        if (record->IsFor(box->LibKind(), node->NodeID()) && node->IsFileNode())
            return; // already open here: the document stays as it is
        if (offerSave && ConfirmSaveEditedFile(record.get()) && !WriteBackReporting(record.get()))
            return; // not written: the edited document stays on its page
        // The record (and a drawing's linked file with it) goes when another file replaces it.
    }
    if (!node->IsFileNode())
        return; // a title has no file
    if (picture)
        ShowPicture(node, box);
    else
        ShowDocument(node, box, page);
}

QString TBidEditor::ExtractForShowing(TBidNode *node, TBidDataBox *box)
{
    QString path;
    try {
        path = box->ExtractNodeFile(node, QString());
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral(u"错误"), node->Text() + QStringLiteral(u"节点的文件无法读出：") + ErrorText(e),
                    TMsgIcon::Error);
        return QString();
    }
    if (path.isEmpty())
        ShowMessage(QStringLiteral(u"提示"), node->Text() + QStringLiteral(u"节点挂接文件记录丢失"), TMsgIcon::Warning);
    return path;
}

void TBidEditor::ShowDocument(TBidNode *node, TBidDataBox *box, TBidFile *page)
{
    const QString path = ExtractForShowing(node, box);
    if (path.isEmpty())
        return;
    TBidContainer *container = ContainerOf(page);
    setCurrentWidget(page);
    const bool drawing = TBidContainer::KindOf(path) == TBidContainer::Drawing;
    try {
        container->LoadFile(path);
        if (!drawing)
            container->ActivateDocument();
    } catch (const std::exception &e) {
        // The page shows nothing now: its record goes with the document.
        RecordOf(page).reset();
        QFile::remove(path);
        ShowMessage(QStringLiteral(u"错误"), node->Text() + QStringLiteral(u"节点的文件无法打开：") + ErrorText(e),
                    TMsgIcon::Error);
        return;
    }
    container->SetDocumentName(node->Text());
    RecordOf(page) = std::make_unique<TEditingFile>(node, box, page, path);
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
    m_imageBox->clear();
    QString error;
    const bool shown = m_imageBox->loadFile(path, node->FileKind(), &error);
    QFile::remove(path);
    if (!shown) {
        m_pictureRecord.reset();
        ShowMessage(QStringLiteral(u"提示"), node->Text() + QStringLiteral(u"节点的图片无法显示：") + error,
                    TMsgIcon::Warning);
        return;
    }
    m_pictureRecord = std::make_unique<TEditingFile>(node, box, m_picturePage, QString());
}

// --- writing back ------------------------------------------------------------------

bool TBidEditor::ConfirmSaveEditedFile(TEditingFile *record)
{
    if (!record || !record->SaveEdits)
        return false;
    TBidContainer *container = ContainerOf(record->Page);
    if (!container || !container->IsDocumentModified())
        return false;
    if (record->LibKind == 0) {
        if (!TBidDataBox::CurrentUserIsAdmin())
            return false;
        return AskYesNo(QStringLiteral(u"保存提示"), record->Caption + QStringLiteral(u"节点被编辑过，是否保存?"),
                        TMsgIcon::Warning);
    }
    return true;
}

bool TBidEditor::WriteBack(TEditingFile *record, TBidContainer *container)
{
    if (!record)
        return true;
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
        if (QFile::exists(file))
            written = TBidDataBox::UpdateFileRecord(record->LibKind, record->NodeID, CommonProc::LoadFileIntoBlob(file));
    } catch (...) {
        if (!drawing)
            QFile::remove(file);
        throw;
    }
    // The drawing's own file stays: the container is linked to it.
    if (!drawing)
        QFile::remove(file);
    return written;
}

bool TBidEditor::WriteBackReporting(TEditingFile *record)
{
    TBidContainer *container = ContainerOf(record->Page);
    if (!container)
        return true;
    QString reason;
    try {
        if (WriteBack(record, container))
            return true;
        reason = QStringLiteral(u"节点挂接文件记录丢失");
    } catch (const std::exception &e) {
        reason = ErrorText(e);
    }
    ShowMessage(QStringLiteral(u"错误"), record->Caption + QStringLiteral(u"节点的文件没有保存：") + reason, TMsgIcon::Error);
    return false;
}

bool TBidEditor::SaveSystemEditingFile()
{
    return WriteBack(m_systemRecord.get(), m_systemContainer);
}

bool TBidEditor::SaveEditingFile()
{
    return WriteBack(m_userRecord.get(), m_userContainer);
}

bool TBidEditor::SaveEditedFiles()
{
    // A document that could not be written back stays tracked, so that it is
    // offered again; the others are no longer tracked.
    bool allWritten = true;
    for (std::unique_ptr<TEditingFile> *record : {&m_systemRecord, &m_userRecord, &m_pictureRecord}) {
        if (*record && (*record)->Page != m_picturePage && ConfirmSaveEditedFile(record->get())
            && !WriteBackReporting(record->get())) {
            allWritten = false;
            continue;
        }
        record->reset();
    }
    return allWritten;
}

void TBidEditor::DiscardUserRecord()
{
    m_userRecord.reset();
}

bool TBidEditor::SavePictureAs()
{
    if (!m_imageBox->hasPicture())
        return false;
    return m_imageBox->saveAs();
}
