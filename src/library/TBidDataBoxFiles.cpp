// The data box's node files: the rows of the library's node-file table,
// attaching files, new files from the shipped templates, writing files out.
#include "TBidDataBox.h"

#include "BidLibGlobals.h"
#include "BidNodeKinds.h"
#include "TBidNode.h"
#include "TBidTree.h"
#include "TNodeTextIndex.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/PrivateTemp.h"
#include "platform/core/Prompt.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/word/WordJobs.h"
#include "users/BidUserManage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Appended to a node's text in the missing-row warning, and thrown on its own when a keyword
// update matches no row.
const QString kRecordLost = QStringLiteral(u"节点挂接文件记录丢失");
// Used both as the keywords and as the node text of a file made from a template.
const QString kNewResourceFile = QStringLiteral(u"新的资源文件");

// Any kind other than 1, including invalid ones, maps to the system table, so callers check the
// kind first.
QString FileTable(int libKind)
{
    return libKind == 1 ? QStringLiteral("Sys_UserBidLib") : QStringLiteral("Res_ResNode");
}

// A head shorter than the magic never matches, so an empty head matches nothing.
bool StartsWith(const QByteArray &head, const char *magic, int size)
{
    return head.size() >= size && memcmp(head.constData(), magic, size_t(size)) == 0;
}

} // namespace

// --- rows ------------------------------------------------------------------------

int TBidDataBox::InsertFileRecord(int libKind, const QByteArray &stream, const QString &keywords)
{
    // Adding to the system library needs an administrator and throws instead of returning. In
    // either library the new row is indexed for text search from the same stream that was stored.
    if (libKind == 0) {
        if (!CurrentUserIsAdmin())
            throw TBidError(QStringLiteral(u"只有系统管理员才能修改系统标书库。"));
        const int nodeId = int(Db::InsertReturningKey(DatabaseOf(0),
                                                      QStringLiteral("INSERT INTO Res_ResNode (NodeKeyWord, FileData) VALUES (?, ?)"),
                                                      {keywords, stream}, QStringLiteral("NodeID")));
        TNodeTextIndex(DatabaseOf(0), 0).IndexStored(nodeId, stream);
        return nodeId;
    }
    if (libKind == 1) {
        // The user row is tagged with the current user, which is the owner that later reads and
        // updates filter on.
        const int nodeId = int(Db::InsertReturningKey(
            DatabaseOf(1), QStringLiteral("INSERT INTO Sys_UserBidLib (NodeKeyWord, UserID, FileData) VALUES (?, ?, ?)"),
            {keywords, CurrentUserID(), stream}, QStringLiteral("NodeID")));
        TNodeTextIndex(DatabaseOf(1), 1).IndexStored(nodeId, stream);
        return nodeId;
    }
    // Any other kind writes nothing. Callers treat a result of zero or below as failure.
    return -1;
}

int TBidDataBox::StoreFile(int libKind, const QString &path, const QString &keywords)
{
    QFile file(path);
    // Errors are checked twice: first when the file is opened, then after compression, to catch a
    // read that failed partway through.
    if (!file.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray stream = CommonProc::CompressFrom(&file);
    if (file.error() != QFileDevice::NoError)
        throw TBidError(QStringLiteral(u"无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return InsertFileRecord(libKind, stream, keywords);
}

// Returns nodeId when the row exists and -1 otherwise. For the user library an ownerId of 0 means
// the current user, and a negative one is refused; the system library ignores ownerId. The stream
// comes back compressed, as stored, and either output may be null to skip it.
int TBidDataBox::ReadFileRecord(int libKind, int nodeId, QByteArray *stream, QString *keywords, int ownerId)
{
    if ((libKind != 0 && libKind != 1) || (libKind == 1 && ownerId < 0))
        return -1;
    QSqlQuery q = libKind == 1
        ? Db::Exec(DatabaseOf(1),
                   QStringLiteral("SELECT FileData, NodeKeyWord FROM Sys_UserBidLib WHERE NodeID = ? AND UserID = ?"),
                   {nodeId, ownerId > 0 ? ownerId : CurrentUserID()})
        : Db::Exec(DatabaseOf(0), QStringLiteral("SELECT FileData, NodeKeyWord FROM Res_ResNode WHERE NodeID = ?"),
                   {nodeId});
    if (!q.next())
        return -1;
    if (stream)
        *stream = q.value(0).toByteArray();
    if (keywords)
        *keywords = q.value(1).toString();
    return nodeId;
}

// Optimistic save. A negative expectedVersion skips the version check. Each successful write bumps
// RowVer and records who saved and when, in UTC. For example, a caller that read RowVer 3 while
// another user saved it to 4 updates no rows; the row is still found, so TSaveConflict is thrown
// naming that user and time.
bool TBidDataBox::UpdateFileRecord(int libKind, int nodeId, const QByteArray &stream, qint64 expectedVersion,
                                   qint64 *newVersion)
{
    if (libKind != 0 && libKind != 1)
        return false;
    if (libKind == 0 && !CurrentUserIsAdmin())
        return false;
    const QSqlDatabase db = DatabaseOf(libKind);
    const QString table = FileTable(libKind);
    QString condition = QStringLiteral("NodeID = ?");
    QVariantList key{nodeId};
    if (libKind == 1) {
        condition += QStringLiteral(" AND UserID = ?");
        key.append(CurrentUserID());
    }
    Db::TWriteTransaction transaction(db);
    // The values must follow the placeholders: data, saver and time, then NodeID and UserID if
    // present, then the version, whose condition is appended last.
    QVariantList values{stream, BidUserManage().UserName, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)};
    values += key;
    QString sql = QStringLiteral("UPDATE ") + table
        + QStringLiteral(" SET FileData = ?, RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? WHERE ") + condition;
    if (expectedVersion >= 0) {
        sql += QStringLiteral(" AND RowVer = ?");
        values.append(expectedVersion);
    }
    if (Db::Exec(db, sql, values).numRowsAffected() <= 0) {
        QSqlQuery row = Db::Exec(db, QStringLiteral("SELECT SavedBy, SavedAt FROM ") + table + QStringLiteral(" WHERE ") + condition,
                                 key);
        // A row that no longer exists, or belongs to another user, gives false rather than a
        // conflict.
        if (!row.next())
            return false;
        const QString by = row.value(0).toString();
        const QString at = row.value(1).toString();
        const QString news = QStringLiteral(u"这个节点的文件已由用户“%1”于 %2 保存过，您的修改没有写入，以免覆盖对方保存的内容。")
                                 .arg(TSaveConflict::Who(by), TSaveConflict::When(at));
        throw TSaveConflict(news, news, by, at);
    }
    TNodeTextIndex(db, libKind).IndexStored(nodeId, stream);
    // The version is read back instead of being computed, because expectedVersion may be -1.
    const qint64 version =
        Db::Scalar(db, QStringLiteral("SELECT RowVer FROM ") + table + QStringLiteral(" WHERE ") + condition, key).toLongLong();
    // Commit is reached only after indexing and the version read have succeeded.
    transaction.commit();
    if (newVersion)
        *newVersion = version;
    return true;
}

qint64 TBidDataBox::FileRecordVersion(int libKind, int nodeId, int ownerId)
{
    if ((libKind != 0 && libKind != 1) || (libKind == 1 && ownerId < 0))
        return -1;
    const QVariant version = libKind == 1
        ? Db::Scalar(DatabaseOf(1), QStringLiteral("SELECT RowVer FROM Sys_UserBidLib WHERE NodeID = ? AND UserID = ?"),
                     {nodeId, ownerId > 0 ? ownerId : CurrentUserID()})
        : Db::Scalar(DatabaseOf(0), QStringLiteral("SELECT RowVer FROM Res_ResNode WHERE NodeID = ?"), {nodeId});
    // A missing row gives an invalid value and so -1.
    return version.isValid() ? version.toLongLong() : -1;
}

// Keeps the caller's rejected content as a new row that copies the original's keywords. A new node
// is added beside the original, with kind, level, finished flag and page break copied and the text
// marked with the user and the time. If the tree refuses the node, the new row is deleted so no
// row is left without a node.
TBidNode *TBidDataBox::KeepFileAfterConflict(TBidNode *original, const QByteArray &stream)
{
    if (!original || !original->IsFileNode())
        return nullptr;
    QString keywords;
    // The result is ignored; a missing original just leaves the keywords empty.
    ReadFileRecord(LibKind(), original->NodeID(), nullptr, &keywords, FileOwnerOf(original));
    const int nodeId = InsertFileRecord(LibKind(), stream, keywords);
    if (nodeId <= 0)
        return nullptr;
    TBidTree *tree = Tree();
    TBidLockGuard unlocked(tree, false);
    TBidNode *node = tree->AddNode(original);
    if (!node) {
        DeleteFileRecord(LibKind(), nodeId);
        return nullptr;
    }
    // Local time, for example "03-07 14:05".
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm"));
    node->SetText(QStringLiteral(u"%1（%2的修改 %3）").arg(original->Text(), BidUserManage().UserName, stamp));
    node->SetFileKind(original->FileKind());
    node->SetNodeID(nodeId);
    node->SetNodeType(ntFile);
    node->SetNodeLevel(original->NodeLevel());
    node->SetFinished(original->Finished());
    node->SetPageBreak(original->PageBreak());
    return node;
}

// Every node's file is looked up as the current user's; the node argument is not used.
int TBidDataBox::FileOwnerOf(const TBidNode *) const
{
    return CurrentUserID();
}

// An empty result means either that there are no keywords or that the row is missing, which has
// also shown a warning.
QString TBidDataBox::GetNodeKeywords(const TBidNode *node)
{
    if (!node)
        return QString();
    QString keywords;
    if (ReadFileRecord(LibKind(), node->NodeID(), nullptr, &keywords, FileOwnerOf(node)) < 0) {
        ShowMessage(QStringLiteral(u"提示"), node->Text() + kRecordLost, TMsgIcon::Warning);
        return QString();
    }
    return keywords;
}

// Acts only on a selected file node and does nothing otherwise. Throws when changes are not
// allowed or when no row was updated, which in the user library includes another user's row.
void TBidDataBox::SetNodeKeywords(const QString &keywords)
{
    const TBidNode *node = Tree()->Selected();
    if (!node || !node->IsFileNode())
        return;
    if (!MayChange())
        throw TBidError(QStringLiteral(u"只有系统管理员才能修改系统标书库。"));
    QSqlQuery q = LibKind() == 1
        ? Db::Exec(Database(), QStringLiteral("UPDATE Sys_UserBidLib SET NodeKeyWord = ? WHERE UserID = ? AND NodeID = ?"),
                   {keywords, CurrentUserID(), node->NodeID()})
        : Db::Exec(Database(), QStringLiteral("UPDATE Res_ResNode SET NodeKeyWord = ? WHERE NodeID = ?"),
                   {keywords, node->NodeID()});
    if (q.numRowsAffected() <= 0)
        throw TBidError(kRecordLost);
}

// --- files -------------------------------------------------------------------------

QString TBidDataBox::MakeTempFileName(const QString &name)
{
    QString folder = BidSysInfo() ? BidSysInfo()->TempPath() : PrivateTemp::RunFolder();
    // An empty result means the folder could not be prepared.
    if (!CommonProc::EnsureFolder(folder, true))
        return QString();
    // A trailing separator is added so the name is appended inside the folder.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return CommonProc::CreateUniqueFile(folder + (name.isEmpty() ? QStringLiteral("Bid3Temp") : name));
}

// Picks an extension from the kind and the first bytes. A Word file starting with the ZIP
// signature, or with no bytes, gives "docx", any other head gives "doc"; Excel works the same way
// with "xlsx" and "xls". The picture kind recognises PNG and GIF and otherwise uses the kind's
// default.
QString TBidDataBox::FileExtensionOf(int fileKind, const QByteArray &head)
{
    // "PK\x03\x04" is the ZIP local-header signature that begins docx and xlsx packages.
    const bool package = StartsWith(head, "PK\x03\x04", 4);
    switch (fileKind) {
    case fkWord:
        // A binary document (or one kept as rich text) is a legacy ".doc".
        return package || head.isEmpty() ? QStringLiteral("docx") : QStringLiteral("doc");
    case fkExcel:
        return package || head.isEmpty() ? QStringLiteral("xlsx") : QStringLiteral("xls");
    case fkJpeg:
        // Photographs and the other pictures kept with them.
        if (StartsWith(head, "\x89PNG", 4))
            return QStringLiteral("png");
        if (StartsWith(head, "GIF8", 4))
            return QStringLiteral("gif");
        return BidNodeKinds::FileKindExtension(fileKind);
    default:
        return BidNodeKinds::FileKindExtension(fileKind);
    }
}

// Returns an empty string when the node is null or its row is missing. Throws only when a temp
// file is needed and cannot be made. Without a target path, the name's extension comes from the
// first 8 inflated bytes.
QString TBidDataBox::ExtractNodeFile(const TBidNode *node, const QString &targetPath)
{
    if (!node)
        return QString();
    QByteArray stream;
    if (ReadFileRecord(LibKind(), node->NodeID(), &stream, nullptr, FileOwnerOf(node)) < 0)
        return QString();
    const QByteArray data = CommonProc::Inflate(stream);
    QString path = targetPath;
    if (path.isEmpty()) {
        path = MakeTempFileName(QStringLiteral("BidTempDoc.") + FileExtensionOf(node->FileKind(), data.left(8)));
        if (path.isEmpty())
            throw TBidError(QStringLiteral(u"无法创建临时文件。"));
    }
    CommonProc::WriteFileAtomically(path, data);
    return path;
}

// A .txt file (in any letter case) is first converted to a Word document and stored as a Word
// file. The row is stored before the tree node is made, and is deleted again if the tree refuses
// the node. A selected heading receives a child; a selected file node or no selection uses
// AddNode. The level copies the selection's, or 0, and the tree is saved at the end.
TBidNode *TBidDataBox::AddFileNode(const QString &path, int fileKind, const QString &keywords)
{
    TBidTree *tree = Tree();
    TBidNode *selected = tree->Selected();
    QString source = path;
    if (QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0) {
        source = WordJobs::ConvertTextToDoc(path);
        if (source.isEmpty()) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"将") + path + QStringLiteral(u"转换为doc文档时出错！"),
                        TMsgIcon::Warning);
            return nullptr;
        }
        fileKind = fkWord;
    }
    const int nodeId = StoreFile(LibKind(), source, keywords);
    if (nodeId <= 0)
        return nullptr;
    TBidLockGuard unlocked(tree, false);
    TBidNode *node = selected && !selected->IsFileNode() ? tree->AddChildNode(selected) : tree->AddNode(selected);
    if (!node) {
        // Nothing refers to the row: it goes again.
        DeleteFileRecord(LibKind(), nodeId);
        return nullptr;
    }
    node->SetText(CommonProc::FileNameWithoutExt(source));
    node->SetFileKind(fileKind);
    node->SetNodeID(nodeId);
    node->SetNodeType(ntFile);
    node->SetNodeLevel(selected ? selected->NodeLevel() : 0);
    SaveTree();
    return node;
}

// Attaches the chosen files in order and stops at the first that is missing, not attachable, or
// fails. Files attached before the stop stay attached. Returns the last node attached, or null.
TBidNode *TBidDataBox::Hangup()
{
    if (!CommandAllowed("actHangup"))
        return nullptr;
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"挂接资源文件");
    request.filter = QStringLiteral(u"Word 文件(*.doc *.docx *.txt *.DOC *.DOCX *.TXT);;"
                                    u"Excel文件(*.xls *.xlsx *.XLS *.XLSX);;"
                                    u"图片文件(*.jpg *.jpeg *.png *.gif *.bmp *.wmf *.JPG *.JPEG *.PNG *.GIF *.BMP *.WMF);;"
                                    u"AutoCad文件(*.dwg *.DWG);;"
                                    u"所有文件(*)");
    const QStringList files = Prompt().openFiles(request, true);
    TBidNode *last = nullptr;
    for (const QString &file : files) {
        if (!QFileInfo::exists(file)) {
            ShowMessage(QStringLiteral(u"提示"), file + QStringLiteral(u"不存在！"), TMsgIcon::Warning);
            break;
        }
        const int kind = BidNodeKinds::FileKindOfExtension(QFileInfo(file).suffix());
        if (kind == fkNotAttachable) {
            QString text = BidNodeKinds::NotAttachableReason(QFileInfo(file).fileName());
            // The note about later files is added only when this is not the last file chosen.
            if (file != files.last())
                text += QStringLiteral(u"\n其后选中的文件也没有挂接。");
            ShowMessage(QStringLiteral(u"提示"), text, TMsgIcon::Warning);
            break;
        }
        const QString name = CommonProc::FileNameWithoutExt(file);
        TBidNode *node = nullptr;
        try {
            // The hook handles the file when it is set and reports true; otherwise AddFileNode
            // does.
            if (!AttachFileHook() || !AttachFileHook()(*this, file, &node))
                node = AddFileNode(file, kind, name);
        } catch (const TBidError &) {
            ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"挂接节点过程出错。"), TMsgIcon::Error);
            break;
        }
        if (node) {
            // The node is named after the chosen file, even when a .txt file was converted.
            node->SetText(name);
            last = node;
        }
    }
    return last;
}

// Only Word and Excel are supported. Excel stores a workbook built from the template and
// compressed here; Word stores the template file through StoreFile. A selected file node puts the
// new node under its parent, a heading takes it as a child, and with no parent it goes to the top
// level.
TBidNode *TBidDataBox::NewResourceFile(TBidNode *node, int kind)
{
    if (kind != fkWord && kind != fkExcel)
        return nullptr;
    const QString folder = BidSysInfo() ? BidSysInfo()->TemplatePath() : QString();
    const QString templ = folder + (kind == fkExcel ? QStringLiteral("/ExcelDoc.xltx") : QStringLiteral("/BlankDoc.docx"));
    const QString missing = QStringLiteral(u"系统文件丢失，请重新安装系统（选择修复安装方式）！");
    if (folder.isEmpty() || !QFileInfo::exists(templ)) {
        ShowMessage(QStringLiteral(u"提示"), missing, TMsgIcon::Warning);
        return nullptr;
    }
    // A spreadsheet node holds a workbook made from the template, not the template
    // itself: the file written out as .xlsx must open as a workbook.
    QByteArray workbook;
    if (kind == fkExcel) {
        try {
            workbook = SheetTemplate::workbookFromTemplate(templ);
        } catch (const TSheetError &) {
            // A template that cannot be turned into a workbook gets the same reinstall message as
            // a missing one.
            ShowMessage(QStringLiteral(u"提示"), missing, TMsgIcon::Warning);
            return nullptr;
        }
    }
    TBidTree *tree = Tree();
    TBidNode *parent = node && node->IsFileNode() ? node->Parent() : node;
    const int nodeId = kind == fkExcel ? InsertFileRecord(LibKind(), CommonProc::Compress(workbook), kNewResourceFile)
                                       : StoreFile(LibKind(), templ, kNewResourceFile);
    if (nodeId <= 0)
        return nullptr;
    TBidLockGuard unlocked(tree, false);
    TBidNode *added = parent ? tree->AddChildNode(parent) : tree->AddNode(nullptr);
    if (!added) {
        // The row is removed again when the tree refuses the node.
        DeleteFileRecord(LibKind(), nodeId);
        return nullptr;
    }
    added->SetNodeID(nodeId);
    added->SetNodeType(ntFile);
    added->SetFileKind(kind);
    added->SetNodeLevel(parent ? parent->NodeLevel() : 0);
    added->SetText(kNewResourceFile);
    SaveTree();
    return added;
}

// --- opening in the editor ---------------------------------------------------------

void TBidDataBox::OpenNodeFile(TBidNode *node)
{
    // The hook's second argument is true here and false in ShowNodeFile. Nothing happens when the
    // node is null or no hook is set.
    if (node && OpenNodeFileHook())
        OpenNodeFileHook()(node, true);
}

void TBidDataBox::ShowNodeFile(TBidNode *node)
{
    if (node && OpenNodeFileHook())
        OpenNodeFileHook()(node, false);
}
