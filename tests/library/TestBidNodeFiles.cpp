// Node files of the data boxes: attaching, new files from templates, the
// rows behind them, writing files out, keywords.
#include "BoxTestRoot.h"

#include "library/BidNodeKinds.h"
#include "library/TBidRecycleBox.h"
#include "library/TNodeTextIndex.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/sheet/SheetRels.h"
#include "platform/sheet/SheetWorkbook.h"

#include <QFile>
#include <QFileInfo>

// Each test gets a temporary directory for source files and user box 2, filled with a single title
// T at level 1.
class NodeFiles : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        // Returning when the base set-up skipped or failed fatally keeps the rest of set-up from
        // touching a box that was never prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(files.isValid());
        box = UserBox(2); // 素材箱
        ASSERT_TRUE(box);
        Fill(box, "<Tree><Node name=\"T\" NodeType=\"0\" NodeLevel=\"1\"></Node></Tree>");
    }

    // Writes the bytes to a file of that name inside the temporary directory and returns the path
    // WriteFile gives back.
    QString MakeFile(const QString &name, const QByteArray &bytes) { return WriteFile(files.path() + u'/' + name, bytes); }

    // The data of a row, whoever owns it.
    QByteArray StoredData(int libKind, int nodeId)
    {
        // libKind 1 reads Sys_UserBidLib in the user database, and any other value reads
        // Res_ResNode in the system database. The FileData column is compressed, so it is inflated
        // before being compared.
        const QVariant stream =
            libKind == 1 ? Db::Scalar(UserDb(), QStringLiteral("SELECT FileData FROM Sys_UserBidLib WHERE NodeID = ?"), {nodeId})
                         : Db::Scalar(SysDb(), QStringLiteral("SELECT FileData FROM Res_ResNode WHERE NodeID = ?"), {nodeId});
        // A missing row is reported as a failure, yet the value is still passed on to Inflate.
        EXPECT_FALSE(stream.isNull()) << "no row " << nodeId;
        return CommonProc::Inflate(stream.toByteArray());
    }

    // Copies the Word and Excel templates from the folder named by TENDRIX_SHARE into the box's
    // template path, creating it first; NewResourceFile needs them there.
    void CopyTemplates()
    {
        QDir().mkpath(info->TemplatePath());
        const QString share = qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/");
        for (const QString &name : {QStringLiteral("BlankDoc.docx"), QStringLiteral("ExcelDoc.xltx")})
            ASSERT_TRUE(QFile::copy(share + name, info->TemplatePath() + u'/' + name));
    }

    // Holds one test's source files and goes away with the fixture.
    QTemporaryDir files;
    TBidDataBox *box = nullptr;
};

TEST_F(NodeFiles, HangupAppendsEachChosenFileUnderTheSelectedTitleInOrder)
{
    const QString doc = MakeFile(QStringLiteral(u"施工方案.docx"), "PK\x03\x04 document bytes");
    const QString sheet = MakeFile(QStringLiteral(u"报价.XLS"), QByteArray(5000, 'x'));
    const QString picture = MakeFile(QStringLiteral(u"现场.jpg"), "\xFF\xD8\xFF picture");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // The prompt is primed with the paths the file dialog returns, so Hangup attaches these three
    // in this order.
    prompt.nextFiles({doc, sheet, picture});

    TBidNode *last = box->Hangup();

    ASSERT_TRUE(last);
    // Each file node is captioned with its file name without extension, placed under the selected
    // title in the chosen order, and takes the title's level 1.
    EXPECT_EQ(Outline(box), QStringLiteral(u"T\n  施工方案\n  报价\n  现场\n"));
    const int kinds[] = {fkWord, fkExcel, fkJpeg};
    const QString paths[] = {doc, sheet, picture};
    for (int i = 0; i < 3; ++i) {
        TBidNode *node = At(box, QStringLiteral("0/%1").arg(i));
        EXPECT_EQ(node->NodeType(), ntFile);
        EXPECT_EQ(node->FileKind(), kinds[i]);
        EXPECT_EQ(node->NodeLevel(), 1);
        // The stored row holds exactly the file's bytes, its keywords are the name without
        // extension, and its UserID is the logged-in user's.
        EXPECT_EQ(StoredData(1, node->NodeID()), ReadAll(paths[i]));
        EXPECT_EQ(box->GetNodeKeywords(node), CommonProc::FileNameWithoutExt(paths[i]));
        EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT UserID FROM Sys_UserBidLib WHERE NodeID = ?"),
                             {node->NodeID()}).toInt(),
                  BidUserManage().UserID);
    }
    // Hangup returns the last node it added.
    EXPECT_EQ(last, At(box, QStringLiteral("0/2")));
    // The tree was written at once: a new run sees the files.
    Restart();
    EXPECT_EQ(Outline(UserBox(2)), QStringLiteral(u"T\n  施工方案\n  报价\n  现场\n"));
}

TEST_F(NodeFiles, HangupBesideAFileNodeOrWithNothingSelected)
{
    const QString a = MakeFile(QStringLiteral("a.docx"), "PK\x03\x04 a");
    const QString b = MakeFile(QStringLiteral("b.docx"), "PK\x03\x04 b");
    prompt.nextFiles({a});
    // With nothing selected, the file goes to the top level at level 0 with no parent.
    box->Tree()->SetSelected(nullptr);
    TBidNode *top = box->Hangup();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->NodeLevel(), 0);
    EXPECT_EQ(top->Parent(), nullptr);
    prompt.nextFiles({b});
    // Hanging up with a file node selected adds b beside it rather than under it, so a and b both
    // follow T at the top level.
    box->Tree()->SetSelected(top);
    box->Hangup();
    EXPECT_EQ(Outline(box), QStringLiteral(u"T\na\nb\n"));
}

TEST_F(NodeFiles, HangupStopsAtAMissingOrUnattachableFile)
{
    const QString a = MakeFile(QStringLiteral("a.docx"), "PK\x03\x04 a");
    const QString c = MakeFile(QStringLiteral("c.docx"), "PK\x03\x04 c");
    const QString missing = files.path() + QStringLiteral("/gone.docx");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // The missing second file stops the run: only a is attached, c is not, and a message names the
    // missing path.
    prompt.nextFiles({a, missing, c});
    box->Hangup();
    EXPECT_EQ(Outline(box), QStringLiteral(u"T\n  a\n"));
    EXPECT_TRUE(prompt.texts().contains(missing + QStringLiteral(u"不存在！")));

    // A file of a kind that cannot be attached is named, with the reason.
    const struct { const char *name; const char16_t *why; } refused[] = {
        {"x.pdf", u"不支持这种文件格式"},
        {"scan.TIF", u"TIFF图片不能放进标书文档"},
    };
    // Each refused kind comes first and stops the run before c. The single message names the file,
    // gives the reason and says the later files were not attached.
    for (const auto &r : refused) {
        prompt.clear();
        const QString file = MakeFile(QString::fromLatin1(r.name), "data");
        prompt.nextFiles({file, c});
        box->Hangup();
        EXPECT_EQ(Outline(box), QStringLiteral(u"T\n  a\n"));
        ASSERT_EQ(prompt.texts().size(), 1) << r.name;
        EXPECT_TRUE(prompt.texts().first().contains(QStringLiteral(u"不能挂接“%1”").arg(QString::fromLatin1(r.name))));
        EXPECT_TRUE(prompt.texts().first().contains(QString::fromUtf16(r.why))) << prompt.texts().first().toStdString();
        EXPECT_TRUE(prompt.texts().first().contains(QStringLiteral(u"其后选中的文件也没有挂接")));
    }
    // After all the refused runs, only a's row is in the user table.
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), 1);
}

TEST_F(NodeFiles, PngAndGifPicturesAreAttachedAndComeBackAsWhatTheyAre)
{
    const QString png = MakeFile(QStringLiteral(u"总平面图.PNG"), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, '\0'));
    const QString gif = MakeFile(QStringLiteral(u"进度.gif"), QByteArray("GIF89a") + QByteArray(20, '\0'));
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    prompt.nextFiles({png, gif});
    ASSERT_TRUE(box->Hangup());
    EXPECT_EQ(Outline(box), QStringLiteral(u"T\n  总平面图\n  进度\n"));
    const QString exts[] = {QStringLiteral(".png"), QStringLiteral(".gif")};
    const QString paths[] = {png, gif};
    // png and gif nodes have a picture kind, yet extraction gives back their own extension and
    // bytes, and no message is shown.
    for (int i = 0; i < 2; ++i) {
        TBidNode *node = At(box, QStringLiteral("0/%1").arg(i));
        EXPECT_TRUE(BidNodeKinds::IsPictureKind(node->FileKind()));
        const QString out = box->ExtractNodeFile(node, QString());
        EXPECT_TRUE(out.endsWith(exts[i])) << out.toStdString();
        EXPECT_EQ(ReadAll(out), ReadAll(paths[i]));
    }
    EXPECT_TRUE(prompt.texts().isEmpty());
}

TEST_F(NodeFiles, ATextFileIsStoredAsADocumentUnderItsOwnName)
{
    const QString text = MakeFile(QStringLiteral("a.TXT"), QStringLiteral(u"第一行\n第二行\n").toUtf8());
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    prompt.nextFiles({text});
    // A text file is converted rather than stored as is: the node has the Word kind, keeps the
    // file's name, and extracts as a .docx.
    TBidNode *node = box->Hangup();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Text(), QStringLiteral("a"));
    EXPECT_EQ(node->FileKind(), fkWord);
    const QString out = box->ExtractNodeFile(node, QString());
    EXPECT_TRUE(out.endsWith(QStringLiteral(".docx"))) << out.toStdString();
    EXPECT_TRUE(ReadAll(out).startsWith("PK\x03\x04"));
}

TEST_F(NodeFiles, AnEmptyOrUnreadableTextFileIsReported)
{
    // A folder named like a text file cannot be read as one.
    const QString folder = files.path() + QStringLiteral("/b.txt");
    QDir().mkpath(folder);
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // When the conversion fails, AddFileNode returns null, shows a message with the path and
    // writes no row.
    EXPECT_EQ(box->AddFileNode(folder, fkWord, QString()), nullptr);
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral(u"将") + folder + QStringLiteral(u"转换为doc文档时出错！")));
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserBidLib")), 0);
}

TEST_F(NodeFiles, ExtractedFilesGetTheExtensionOfTheirRealFormat)
{
    struct Case { int kind; QByteArray head; const char *ext; };
    const Case cases[] = {
        {fkWord, "PK\x03\x04", "docx"},
        {fkWord, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "doc"},
        {fkExcel, "PK\x03\x04", "xlsx"},
        {fkExcel, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "xls"},
        {fkDrawing, "AC1015", "dwg"},
        {fkJpeg, "\xFF\xD8\xFF", "jpg"},
        {fkBitmap, "BM", "bmp"},
        {fkMetafile, "\xD7\xCD\xC6\x9A", "wmf"},
    };
    // FileExtensionOf uses both the kind and the leading bytes, so one kind can give two
    // extensions, as Word and Excel each do here.
    for (const Case &c : cases)
        EXPECT_EQ(TBidDataBox::FileExtensionOf(c.kind, c.head), QString::fromLatin1(c.ext)) << c.ext;
}

TEST_F(NodeFiles, ExtractingTwiceGivesTwoTemporaryFilesAndAMissingRowNothing)
{
    const QString a = MakeFile(QStringLiteral("a.xls"), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 sheet");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    TBidNode *node = box->AddFileNode(a, fkExcel, QString());
    ASSERT_TRUE(node);
    // Each extraction without a target makes a new temporary file with a BidTempDoc name and the
    // stored format's extension, listed in CommonProc's temporary files.
    const QString first = box->ExtractNodeFile(node, QString());
    const QString second = box->ExtractNodeFile(node, QString());
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("BidTempDoc")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".xls")));
    EXPECT_EQ(ReadAll(first), ReadAll(a));
    EXPECT_EQ(ReadAll(second), ReadAll(a));
    EXPECT_TRUE(CommonProc::TempFiles().contains(first));
    // A chosen target is overwritten.
    const QString target = MakeFile(QStringLiteral("out.xls"), "old");
    // Given a target path, the file is written there, replacing its old content, and that path is
    // returned.
    EXPECT_EQ(box->ExtractNodeFile(node, target), target);
    EXPECT_EQ(ReadAll(target), ReadAll(a));

    // Once the row is gone, or for a null node, extraction returns an empty string.
    TBidDataBox::DeleteFileRecord(1, node->NodeID());
    EXPECT_EQ(box->ExtractNodeFile(node, QString()), QString());
    EXPECT_EQ(box->ExtractNodeFile(nullptr, QString()), QString());
}

TEST_F(NodeFiles, NewResourceFilesComeFromTheShippedTemplates)
{
    CopyTemplates();
    const QString a = MakeFile(QStringLiteral("a.docx"), "PK\x03\x04 a");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    TBidNode *file = box->AddFileNode(a, fkWord, QString());
    ASSERT_TRUE(file);
    // NewResourceFile adds a sibling of the given file node under the same title, with a fixed
    // default caption that also becomes its keywords.
    TBidNode *sheet = box->NewResourceFile(file, fkExcel);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(Outline(box), QStringLiteral(u"T\n  a\n  新的资源文件\n"));
    EXPECT_EQ(sheet->FileKind(), fkExcel);
    EXPECT_EQ(sheet->NodeLevel(), 1);
    EXPECT_EQ(box->GetNodeKeywords(sheet), QStringLiteral(u"新的资源文件"));
    // The node holds a workbook made from the template, not the template package.
    TSheetWorkbook stored;
    stored.loadBytes(StoredData(1, sheet->NodeID()));
    EXPECT_FALSE(stored.isTemplate());
    EXPECT_EQ(SheetContentTypes::typeOf(stored.package(), QStringLiteral("xl/workbook.xml")), TSheetWorkbook::WorkbookContentType);
    ASSERT_EQ(stored.sheetCount(), 1);
    EXPECT_EQ(stored.sheet(0).name(), QStringLiteral("Sheet1"));

    // With a null node the new file goes to the top level; the drawing kind yields null.
    TBidNode *doc = box->NewResourceFile(nullptr, fkWord);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Parent(), nullptr);
    EXPECT_EQ(doc->NodeLevel(), 0);
    EXPECT_EQ(box->NewResourceFile(nullptr, fkDrawing), nullptr);

    // Without the Word template, creation returns null and shows the missing-system-file message.
    QFile::remove(info->TemplatePath() + QStringLiteral("/BlankDoc.docx"));
    EXPECT_EQ(box->NewResourceFile(nullptr, fkWord), nullptr);
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral(u"系统文件丢失，请重新安装系统（选择修复安装方式）！")));
}

TEST_F(NodeFiles, ARowOfAnotherUserIsNeverUpdatedOrDeleted)
{
    const QString a = MakeFile(QStringLiteral("a.docx"), "PK\x03\x04 mine");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    TBidNode *node = box->AddFileNode(a, fkWord, QStringLiteral("k"));
    ASSERT_TRUE(node);
    const int id = node->NodeID();
    const int owner = BidUserManage().UserID;
    // The node is shared and the box saved before the second user logs in, so that user's shared
    // box can list it.
    node->SetShared(true);
    ASSERT_TRUE(box->SaveBox());
    AddUser(QStringLiteral(u"王工"));
    LoginAs(QStringLiteral(u"王工"));

    // As the other user, the update returns false and the delete has no effect: the row keeps the
    // owner's bytes.
    EXPECT_FALSE(TBidDataBox::UpdateFileRecord(1, id, CommonProc::Compress("theirs")));
    TBidDataBox::DeleteFileRecord(1, id);
    EXPECT_EQ(StoredData(1, id), QByteArray("PK\x03\x04 mine"));
    // Reading takes the owner into account: another user's row is read only
    // as that user's, which is how a shared node is read.
    QString keywords;
    // Reading as the current user finds nothing and gives -1; passing the owner's ID returns the
    // node ID and fills the keywords.
    EXPECT_EQ(TBidDataBox::ReadFileRecord(1, id, nullptr, &keywords), -1);
    EXPECT_EQ(TBidDataBox::ReadFileRecord(1, id, nullptr, &keywords, owner), id);
    EXPECT_EQ(keywords, QStringLiteral("k"));
    // The other user's box 4 lists the shared node at 0/0 with the same ID, keywords and file
    // bytes.
    TBidDataBox *share = UserBox(4);
    TBidNode *shared = At(share, QStringLiteral("0/0"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->NodeID(), id);
    EXPECT_EQ(share->GetNodeKeywords(shared), QStringLiteral("k"));
    EXPECT_EQ(ReadAll(share->ExtractNodeFile(shared, QString())), QByteArray("PK\x03\x04 mine"));
    // A node of the user's own box that names someone else's row opens nothing.
    TBidDataBox *mine = UserBox(2);
    // A node loaded into this user's own box with the same NodeID extracts to an empty string.
    mine->LoadNodes(QStringLiteral("<Tree><Node name=\"F\" NodeType=\"1\" NodeID=\"%1\"></Node></Tree>").arg(id).toUtf8(),
                    nullptr);
    EXPECT_EQ(mine->ExtractNodeFile(mine->Tree()->Model()->LastTop(), QString()), QString());
    // The owner updates it.
    LoginAs(QString());
    EXPECT_TRUE(TBidDataBox::UpdateFileRecord(1, id, CommonProc::Compress("changed")));
    EXPECT_EQ(StoredData(1, id), QByteArray("changed"));
    // Library kind 7 is neither table: inserting and reading both give -1.
    EXPECT_EQ(TBidDataBox::InsertFileRecord(7, QByteArray(), QString()), -1);
    EXPECT_EQ(TBidDataBox::ReadFileRecord(7, id, nullptr, nullptr), -1);
}

TEST_F(NodeFiles, SystemLibraryFilesAreWrittenOnlyByAnAdministrator)
{
    // System box 0 stores in Res_ResNode; the node is added before switching users.
    TBidDataBox *sys = SysBox(0);
    const QString a = MakeFile(QStringLiteral("a.docx"), "PK\x03\x04 a");
    sys->Tree()->SetSelected(nullptr);
    TBidNode *node = sys->AddFileNode(a, fkWord, QString());
    ASSERT_TRUE(node);
    const int id = node->NodeID();
    AddUser(QStringLiteral(u"王工"));
    LoginAs(QStringLiteral(u"王工"));
    // For the non-administrator, the update returns false and an insert throws TBidError. Hangup
    // returns null and the row keeps its bytes.
    EXPECT_FALSE(TBidDataBox::UpdateFileRecord(0, id, CommonProc::Compress("x")));
    EXPECT_THROW(TBidDataBox::InsertFileRecord(0, CommonProc::Compress("x"), QString()), TBidError);
    prompt.nextFiles({a});
    EXPECT_EQ(SysBox(0)->Hangup(), nullptr); // the command is not allowed: no dialog
    EXPECT_EQ(StoredData(0, id), QByteArray("PK\x03\x04 a"));
}

// Two places writing one node file: a write that read an older version than
// the row has is refused, names who wrote the row, and changes nothing.
TEST_F(NodeFiles, AFileWrittenByOthersSinceItWasReadIsNotWrittenOver)
{
    // libKind 1 is the user table and 0 the system table; the same checks run on both.
    struct Case {
        int libKind;
        const char *table;
    };
    for (const Case &c : {Case{1, "Sys_UserBidLib"}, Case{0, "Res_ResNode"}}) {
        SCOPED_TRACE(c.table);
        TBidDataBox *target = c.libKind == 1 ? box : SysBox(0);
        target->Tree()->SetSelected(nullptr);
        TBidNode *node = target->AddFileNode(MakeFile(QStringLiteral("v.docx"), "PK\x03\x04 first"), fkWord, QString());
        ASSERT_TRUE(node);
        const int id = node->NodeID();
        // FileRecordVersion gives the row's current version, or -1 for an unknown node, as the
        // last check shows.
        const qint64 read = TBidDataBox::FileRecordVersion(c.libKind, id);
        ASSERT_GE(read, 0);
        qint64 now = -1;
        // Passing the version read makes the update conditional; on success it reports the new
        // version, one higher.
        ASSERT_TRUE(TBidDataBox::UpdateFileRecord(c.libKind, id, CommonProc::Compress("second"), read, &now));
        EXPECT_EQ(now, read + 1);
        EXPECT_EQ(TBidDataBox::FileRecordVersion(c.libKind, id), now);

        // Someone else writes the row.
        Db::Exec(c.libKind == 1 ? UserDb() : SysDb(),
                 QStringLiteral("UPDATE %1 SET FileData = ?, RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? WHERE NodeID = ?")
                     .arg(QLatin1String(c.table)),
                 {CommonProc::Compress("theirs"), QStringLiteral(u"李工"), QStringLiteral("2026-12-01T08:30:00Z"), id});
        // This write carries a version older than the row's, so it must throw TSaveConflict naming
        // the other writer in SavedBy and in News.
        try {
            TBidDataBox::UpdateFileRecord(c.libKind, id, CommonProc::Compress("mine"), now, &now);
            ADD_FAILURE() << "an older version was written over";
        } catch (const TSaveConflict &conflict) {
            EXPECT_EQ(conflict.SavedBy, QStringLiteral(u"李工"));
            EXPECT_TRUE(conflict.News.contains(QStringLiteral(u"李工"))) << conflict.News.toStdString();
        }
        // The refused write left the other writer's data in place.
        EXPECT_EQ(StoredData(c.libKind, id), QByteArray("theirs"));
        // Without a version (the generated bid attached to its project) the
        // write goes through, and still counts as one.
        const qint64 before = TBidDataBox::FileRecordVersion(c.libKind, id);
        EXPECT_TRUE(TBidDataBox::UpdateFileRecord(c.libKind, id, CommonProc::Compress("forced")));
        // The unconditional write still raises the version by one.
        EXPECT_EQ(TBidDataBox::FileRecordVersion(c.libKind, id), before + 1);
        EXPECT_EQ(TBidDataBox::FileRecordVersion(c.libKind, 999999), -1);
    }
}

TEST_F(NodeFiles, KeywordsOfAMissingRow)
{
    Fill(box, "<Tree><Node name=\"Lost\" NodeType=\"1\" NodeID=\"999\"></Node></Tree>");
    TBidNode *lost = At(box, QStringLiteral("1"));
    // Node 999 has no row: its keywords read as empty and a message names the node; with it
    // selected, SetNodeKeywords throws TBidError.
    EXPECT_EQ(box->GetNodeKeywords(lost), QString());
    EXPECT_TRUE(prompt.texts().contains(QStringLiteral(u"Lost节点挂接文件记录丢失")));
    box->Tree()->SetSelected(lost);
    EXPECT_THROW(box->SetNodeKeywords(QStringLiteral("x")), TBidError);

    const QString a = MakeFile(QStringLiteral("a.docx"), "PK\x03\x04 a");
    TBidNode *node = box->AddFileNode(a, fkWord, QStringLiteral("old"));
    box->Tree()->SetSelected(node);
    // For a node with a real row, keywords set on the selected node read back as given, spaces
    // included.
    box->SetNodeKeywords(QStringLiteral(u"新 关键字"));
    EXPECT_EQ(box->GetNodeKeywords(node), QStringLiteral(u"新 关键字"));
}

TEST_F(NodeFiles, TheRecycleBoxWritesFilesOfDeletedNodesOut)
{
    const QString a = MakeFile(QStringLiteral("a.docx"), "PK\x03\x04 a");
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    ASSERT_TRUE(box->AddFileNode(a, fkWord, QString()));
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // Answering yes to the delete confirmation sends the title and its file node to the recycle
    // box.
    prompt.nextAnswer(TMsgAnswer::Yes);
    box->Delete();
    TBidRecycleBox *recycle = userLib->RecycleBox();
    TBidNode *title = recycle->Tree()->Model()->First();
    ASSERT_TRUE(title);
    TBidNode *file = title->FirstChild();
    ASSERT_TRUE(file);
    // The title holds no file, so it extracts to an empty string. The file node extracts under a
    // TmpFile name with its .docx extension and the original bytes.
    EXPECT_EQ(recycle->ExtractNodeFile(title, QString()), QString());
    const QString out = recycle->ExtractNodeFile(file, QString());
    EXPECT_TRUE(QFileInfo(out).fileName().startsWith(QStringLiteral("TmpFile"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral(".docx")));
    EXPECT_EQ(ReadAll(out), ReadAll(a));
}

TEST_F(NodeFiles, SearchFindsFilesHoldingEveryWordAndTakesWildcardsLiterally)
{
    box->Tree()->SetSelected(At(box, QStringLiteral("0")));
    // The text files are stored as documents, and their words are searched through a
    // TNodeTextIndex over the user database's library kind 1.
    const TBidNode *a = box->AddFileNode(MakeFile(QStringLiteral("a.txt"), QStringLiteral(u"C30混凝土浇筑，含水率50%").toUtf8()),
                                         fkWord, QString());
    const TBidNode *b = box->AddFileNode(MakeFile(QStringLiteral("b.txt"), QStringLiteral(u"钢筋混凝土 5000").toUtf8()),
                                         fkWord, QString());
    ASSERT_TRUE(a && b);
    TNodeTextIndex index(UserDb(), 1);
    // The index is created on first use and must report itself stale once the new files exist.
    if (!index.Exists())
        index.Create();
    ASSERT_TRUE(index.IndexStale());
    // Find is expected to return IDs in ascending order, so the expected list is built with min
    // and max.
    const QList<int> both = {std::min(a->NodeID(), b->NodeID()), std::max(a->NodeID(), b->NodeID())};
    EXPECT_EQ(index.Find(QStringLiteral(u"混凝土")), both);
    EXPECT_EQ(index.Find(QStringLiteral(u"c30 混凝土")), QList<int>{a->NodeID()}); // letter case aside, every word
    // A % in the query matches only the file that contains it as a character.
    EXPECT_EQ(index.Find(QStringLiteral(u"50%")), QList<int>{a->NodeID()});
    EXPECT_TRUE(index.Find(QStringLiteral(u"5_0")).isEmpty()); // no wildcard meaning
    EXPECT_TRUE(index.Find(QStringLiteral(u"混凝土 沥青")).isEmpty());
    // Snippet wraps each hit in the returned text in the bracket pair checked here.
    EXPECT_TRUE(index.Snippet(a->NodeID(), QStringLiteral(u"混凝土")).contains(QStringLiteral(u"【混凝土】")));
}
