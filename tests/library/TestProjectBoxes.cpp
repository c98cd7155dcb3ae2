// Projects in the current bid box and the archive box over real libraries:
// creating, renaming, archiving, grouping, deleting and exporting.
#include "ProjectTestRoot.h"

#include "ExternalTools.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

// Project-box tests over real libraries. ProjectName reads a stored name straight from the
// database. Pack archives a project and confirms the prompt. Groups flattens the archive's
// grouping into one comparable string.
class ProjectBox : public ProjectTest
{
protected:
    QString ProjectName(int nodeId)
    {
        // Reads PrjName directly from Sys_BidProject by NodeID instead of through ProjectRows, so
        // the tests see exactly what was stored.
        return Db::Scalar(UserDb(), QStringLiteral("SELECT PrjName FROM Sys_BidProject WHERE NodeID = ?"), {nodeId})
            .toString();
    }
    void Pack(TBidNode *project)
    {
        Projects()->Tree()->SetSelected(project);
        // PackBid asks for confirmation first. Queueing Ok answers that prompt, and the project
        // holding the selection is archived.
        prompt.nextAnswer(TMsgAnswer::Ok);
        ASSERT_TRUE(Projects()->PackBid());
    }
    static QString Groups(TBidDataBox *box)
    {
        // Lists each top-level node as "group:project,project", with entries joined by spaces.
        // Deeper nodes are left out, so only grouping and order are compared.
        QStringList groups;
        TBidTreeModel *model = box->Tree()->Model();
        for (int i = 0; i < model->TopCount(); ++i) {
            QStringList projects;
            for (int j = 0; j < model->Top(i)->ChildCount(); ++j)
                projects << model->Top(i)->Child(j)->Text();
            groups << model->Top(i)->Text() + u':' + projects.join(u',');
        }
        return groups.join(u' ');
    }
};

TEST_F(ProjectBox, ANewProjectIsATopLevelNodeWithItsDocumentAndRow)
{
    // An earlier top-level project exists, so the new project must be appended after it, at index
    // 1.
    Title(Projects(), nullptr, QStringLiteral(u"旧项目"))->SetNodeType(ntProject);
    const int road = TypeId(QStringLiteral(u"公路工程"));
    TBidNode *project = NewProject(QStringLiteral(u"滨江花园一期"), Month(2003, 12), road);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->Index(), 1);
    EXPECT_EQ(project->Parent(), nullptr);
    EXPECT_EQ(project->NodeType(), ntProject);
    EXPECT_EQ(project->FileKind(), fkWord);
    EXPECT_FALSE(project->Finished() || project->Shared());
    EXPECT_TRUE(FileOf(project->NodeID()).startsWith("PK\x03\x04"));

    // The new row carries the name, type and creation month given here, plus unit and memo values
    // from the test setup, and the current user's id.
    const std::optional<TProjectInfo> row = ProjectRows::Read(project->NodeID());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->PrjName, QStringLiteral(u"滨江花园一期"));
    EXPECT_EQ(row->PrjLXID, road);
    EXPECT_EQ(row->PrjUnit, QStringLiteral(u"第三建筑公司"));
    EXPECT_EQ(row->CreateDate, Month(2003, 12));
    EXPECT_EQ(row->Memos[9], QStringLiteral(u"备注9"));
    EXPECT_EQ(Db::Scalar(UserDb(), QStringLiteral("SELECT UserID FROM Sys_BidProject WHERE NodeID = ?"),
                         {project->NodeID()})
                  .toInt(),
              BidUserManage().UserID);

    // The stored tree knows it as a project at once.
    CloseLibraries(false);
    // After closing and reopening, the stored tree already has the project at top position 1 with
    // project type, so NewProject saves the tree at once.
    OpenLibraries();
    ASSERT_EQ(Projects()->Tree()->Model()->TopCount(), 2);
    EXPECT_EQ(Projects()->Tree()->Model()->Top(1)->NodeType(), ntProject);
}

TEST_F(ProjectBox, NoTopLevelNodeIsMadeExceptAsAProject)
{
    TBidNode *project = NewProject(QStringLiteral(u"甲"), Month(2004, 1));
    TBidTree *tree = Projects()->Tree();
    tree->SetSelected(project);
    // In the current bid box, nothing but a project may stand at the top level. A sibling title of
    // a project, and AddNode with no selection, both yield nullptr.
    EXPECT_EQ(Projects()->NewTitle(), nullptr);
    TBidNode *child = Projects()->NewChildTitle();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Parent(), project);
    // Below the top level titles come as usual.
    tree->SetSelected(child);
    EXPECT_TRUE(Projects()->NewTitle());
    tree->SetSelected(nullptr);
    EXPECT_EQ(tree->AddNode(nullptr), nullptr);
    EXPECT_EQ(tree->Model()->TopCount(), 1);
}

TEST_F(ProjectBox, ARenamedProjectKeepsItsNameExactlyInItsRow)
{
    TBidNode *first = NewProject(QStringLiteral(u"甲"), Month(2004, 1));
    TBidNode *second = NewProject(QStringLiteral(u"乙"), Month(2004, 2));
    const QString name = QStringLiteral(u"O'Brien 工程");
    // EditEnded trims the caption before storing it. The apostrophe must reach the row exactly,
    // and the other project's row and the unit column must stay unchanged.
    Projects()->Tree()->EditEnded(first, QStringLiteral(u"  O'Brien 工程 "));
    EXPECT_EQ(first->Text(), name);
    EXPECT_EQ(ProjectName(first->NodeID()), name);
    EXPECT_EQ(ProjectName(second->NodeID()), QStringLiteral(u"乙"));
    EXPECT_EQ(ProjectRows::Read(first->NodeID())->PrjUnit, QStringLiteral(u"第三建筑公司"));
    // The box counts as changed, so the new caption is saved with it.
    EXPECT_NE(Projects()->Tree()->LastChange(), bcNoChange);
    // A title inside a project is renamed without touching any row.
    TBidNode *title = Projects()->Tree()->AppendNode(second, QStringLiteral(u"商务标"));
    // Renaming a title below a project touches no row, so the project's stored name stays the
    // same.
    Projects()->Tree()->EditEnded(title, QStringLiteral(u"技术标"));
    EXPECT_EQ(ProjectName(second->NodeID()), QStringLiteral(u"乙"));
    // Restart reloads the box, which proves the new caption was saved with it.
    Restart();
    EXPECT_EQ(Projects()->Tree()->Model()->Top(0)->Text(), name);
}

TEST_F(ProjectBox, AMissingProjectRowIsReportedAndNothingChanges)
{
    TBidNode *project = NewProject(QStringLiteral(u"甲"), Month(2004, 1));
    // The row is deleted behind the box's back. NodeInfo must warn without touching the caption or
    // LastChange.
    ProjectRows::Delete(project->NodeID());
    Projects()->Tree()->SetSelected(project);
    const int change = Projects()->Tree()->LastChange();
    Projects()->NodeInfo();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"数据库记录没有找到，请整理数据库"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"警告"));
    EXPECT_EQ(project->Text(), QStringLiteral(u"甲"));
    EXPECT_EQ(Projects()->Tree()->LastChange(), change);

    // In the archive the project's information cannot be shown either.
    Pack(project);
    TBidNode *archived = At(Archive(), QStringLiteral("0/0"));
    Archive()->Tree()->SetSelected(archived);
    Archive()->NodeInfo();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"该项目已被删除，无法显示属性。"));
    // Its group is the one of projects without a row.
    EXPECT_EQ(Groups(Archive()), QStringLiteral(u"无项目信息:甲"));
}

TEST_F(ProjectBox, ArchivedProjectsAreGroupedByTheMonthTheyWereCreatedIn)
{
    // 丙 is created in the same month as 甲 but on a given day. Both land in the "2003-12" group, in
    // the order they were archived.
    TBidNode *december = NewProject(QStringLiteral(u"甲"), Month(2003, 12));
    TBidNode *july = NewProject(QStringLiteral(u"乙"), Month(2003, 7));
    TBidNode *december2 = NewProject(QStringLiteral(u"丙"), Month(2003, 12, 28));
    Projects()->Tree()->AppendNode(december, QStringLiteral(u"商务标"));
    const int ids[] = {december->NodeID(), july->NodeID(), december2->NodeID()};

    Projects()->Tree()->SetSelected(december->FirstChild());
    prompt.nextAnswer(TMsgAnswer::Cancel);
    // Cancelling the confirmation makes PackBid return false and leaves all three projects in
    // place.
    EXPECT_FALSE(Projects()->PackBid());
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请确认是否已完成标书编写，需要将当前标书项目转移到【存档箱】归档？"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"操作提示"));
    EXPECT_EQ(Projects()->Tree()->Model()->TopCount(), 3);

    // A node inside a project archives the whole project.
    prompt.nextAnswer(TMsgAnswer::Ok);
    // The selection is a title inside a project, so the whole project is archived, not just the
    // title.
    ASSERT_TRUE(Projects()->PackBid());
    Pack(july);
    Pack(december2);
    EXPECT_TRUE(Projects()->Tree()->Model()->IsEmpty());
    // Group names are year-month with no padding, as in "2003-7". Groups follow the order they
    // were first made in, not the calendar.
    EXPECT_EQ(Groups(Archive()), QStringLiteral(u"2003-12:甲,丙 2003-7:乙"));
    EXPECT_EQ(Outline(Archive()), QStringLiteral(u"2003-12\n  甲\n    商务标\n  丙\n2003-7\n  乙\n"));
    // Rows and documents stay, under the same numbers.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(HasFileRow(ids[i]));
        EXPECT_TRUE(ProjectRows::Read(ids[i]));
    }
    EXPECT_EQ(At(Archive(), QStringLiteral("1/0"))->NodeID(), ids[1]);
    EXPECT_TRUE(Archive()->Tree()->BidLocked());
}

TEST_F(ProjectBox, SortingRegroupsTheArchiveInOrder)
{
    const int housing = TypeId(QStringLiteral(u"房屋建筑工程"));
    const int road = TypeId(QStringLiteral(u"公路工程"));
    const int water = TypeId(QStringLiteral(u"水利水电工程"));
    // The asserts pin the type ids in ascending order, because sorting by type is expected to
    // order the groups by type id.
    ASSERT_LT(housing, road);
    ASSERT_LT(road, water);
    Pack(NewProject(QStringLiteral(u"甲"), Month(2004, 3), water));
    Pack(NewProject(QStringLiteral(u"乙"), Month(2003, 7), housing));
    Pack(NewProject(QStringLiteral(u"丙"), Month(2004, 3, 1), road));
    Pack(NewProject(QStringLiteral(u"丁"), Month(2003, 11), water));
    EXPECT_EQ(Groups(Archive()), QStringLiteral(u"2004-3:甲,丙 2003-7:乙 2003-11:丁"));

    Archive()->Tree()->SetSelected(At(Archive(), QStringLiteral("0")));
    // Sorting by type replaces the month groups with one group per project type.
    ASSERT_TRUE(Archive()->SortByProjectType());
    EXPECT_EQ(Groups(Archive()),
              QStringLiteral(u"房屋建筑工程:乙 公路工程:丙 水利水电工程:甲,丁"));
    // A project archived later joins the group of its type.
    Pack(NewProject(QStringLiteral(u"戊"), Month(2001, 1), housing));
    EXPECT_TRUE(Groups(Archive()).startsWith(QStringLiteral(u"房屋建筑工程:乙,戊 公路工程:丙"))) << Groups(Archive()).toStdString();

    ASSERT_TRUE(Archive()->SortByTime());
    // Sorting by time rebuilds the month groups in calendar order. Within 2004-3 the order changes
    // too, putting 丙 before 甲.
    EXPECT_EQ(Groups(Archive()), QStringLiteral(u"2001-1:戊 2003-7:乙 2003-11:丁 2004-3:丙,甲"));
    // The regrouped archive records bcDeleted, and Restart shows the new order was saved.
    EXPECT_EQ(Archive()->Tree()->LastChange(), bcDeleted);
    Restart();
    EXPECT_EQ(Groups(Archive()), QStringLiteral(u"2001-1:戊 2003-7:乙 2003-11:丁 2004-3:丙,甲"));
}

TEST_F(ProjectBox, SortingAnArchiveWithoutProjectsSaysSo)
{
    // The archive holds a single group node and no projects, so SortByTime refuses, shows a
    // warning, and keeps the outline.
    Fill(Archive(), "<Tree><Node name=\"2003-1\" NodeType=\"0\" NodeLevel=\"1\"></Node></Tree>");
    EXPECT_FALSE(Archive()->SortByTime());
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"存档箱中没有项目结点"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"警告！"));
    EXPECT_EQ(Outline(Archive()), QStringLiteral(u"2003-1\n"));
}

TEST_F(ProjectBox, DeletingInTheArchiveDeletesTheWholeProjectForGood)
{
    TBidNode *kept = NewProject(QStringLiteral(u"甲"), Month(2003, 12));
    TBidNode *gone = NewProject(QStringLiteral(u"乙"), Month(2003, 12));
    TBidNode *file = AddFile(Projects(), gone, QStringLiteral(u"报价.docx"), "PK\x03\x04 price");
    ASSERT_TRUE(file);
    const int keptId = kept->NodeID(), goneId = gone->NodeID(), fileId = file->NodeID();
    Pack(kept);
    Pack(gone);
    // The recycle-box count is taken before deleting, so the final check shows an archive deletion
    // adds no recycle entries.
    const int recycled = Count(UserDb(), QStringLiteral("Sys_UserRecycleBox"));

    // A group node is not deleted.
    Archive()->Tree()->SetSelected(At(Archive(), QStringLiteral("0")));
    // A group node is selected, so Delete does nothing.
    Archive()->Delete();
    EXPECT_EQ(Outline(Archive()), QStringLiteral(u"2003-12\n  甲\n  乙\n    报价\n"));

    // Path 0/1/0 is the file inside 乙. After Yes, the whole project goes, along with its row, its
    // document row and its file's row, while 甲 keeps its rows.
    Archive()->Tree()->SetSelected(At(Archive(), QStringLiteral("0/1/0")));
    prompt.nextAnswer(TMsgAnswer::Yes);
    Archive()->Delete();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"整个项目结点将被完全删除，你确定要进行删除操作吗？"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"删除警告"));
    EXPECT_EQ(Outline(Archive()), QStringLiteral(u"2003-12\n  甲\n"));
    EXPECT_FALSE(ProjectRows::Read(goneId));
    EXPECT_FALSE(HasFileRow(goneId));
    EXPECT_FALSE(HasFileRow(fileId));
    EXPECT_TRUE(ProjectRows::Read(keptId));
    EXPECT_TRUE(HasFileRow(keptId));
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRecycleBox")), recycled);
    EXPECT_TRUE(Archive()->Tree()->BidLocked());
}

TEST_F(ProjectBox, ProjectNodesStayOutOfTemplatesAndOfMultipleDeletions)
{
    TBidNode *project = NewProject(QStringLiteral(u"甲"), Month(2003, 12));
    TBidNode *title = Projects()->Tree()->AppendNode(project, QStringLiteral(u"商务标"));
    TBidTree *tree = Projects()->Tree();
    tree->SetSelected(project);
    CtrlClick(tree, title);
    ASSERT_TRUE(tree->MultiSelecting());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A project node cannot be written with its ancestors: the call returns false and writes
    // nothing. A title below it can be written.
    EXPECT_FALSE(Projects()->WriteNodeWithAncestors(&buffer, project));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(Projects()->WriteNodeWithAncestors(&buffer, title));
    // Only project nodes: nothing to save as a template, and no dialog.
    EXPECT_FALSE(Projects()->SaveNodesAsTemplate({project}));
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// --- export ----------------------------------------------------------------------------

class BidExport : public ProjectBox
{
protected:
    // Makes a project and, when python-docx is available, replaces its document with a real docx.
    // It keeps the expected bytes in document, selects the project's first child (or the project
    // if it has none), and prepares a target path inside a folder with a non-ASCII name.
    void SetUp() override
    {
        ProjectBox::SetUp();
        // The base setup may have skipped or failed, and going on would use libraries that are not
        // open.
        if (IsSkipped() || HasFatalFailure())
            return;
        project = NewProject(QStringLiteral(u"滨江花园"), Month(2003, 12));
        ASSERT_TRUE(project);
        // The bid document: a real one written by python-docx when it is there.
        QByteArray docx = FileOf(project->NodeID());
        if (ExternalTools::havePythonModules({QStringLiteral("docx")})) {
            ExternalTools::makeDocx(files.path() + QStringLiteral("/bid.docx"),
                                    {QStringLiteral(u"#第一章 投标函"), QStringLiteral(u"致：滨江花园建设单位")});
            docx = ExternalTools::readFile(files.path() + QStringLiteral("/bid.docx"));
            // The record is stored compressed while document keeps the plain bytes, so the export
            // is expected to write the document uncompressed.
            ASSERT_TRUE(TBidDataBox::UpdateFileRecord(1, project->NodeID(), CommonProc::Compress(docx)));
        }
        document = docx;
        Projects()->Tree()->SetSelected(project->FirstChild() ? project->FirstChild() : project);
        target = files.path() + QStringLiteral(u"/导出/滨江花园标书.docx");
        QDir().mkpath(files.path() + QStringLiteral(u"/导出"));
    }

    TBidNode *project = nullptr;
    QByteArray document;
    QString target;
};

TEST_F(BidExport, WithoutAPasswordTheDocumentIsWrittenAsItIs)
{
    prompt.nextSaveFile(target);
    Projects()->ExportBid();
    // One file request with this caption, bytes identical to document, and no message shown.
    ASSERT_EQ(prompt.fileRequests.size(), 1);
    EXPECT_EQ(prompt.fileRequests[0].caption, QStringLiteral(u"请选择标书的存放路径"));
    EXPECT_EQ(ReadAll(target), document);
    EXPECT_TRUE(prompt.shown().isEmpty());

    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QProcess p;
    const QString profile = QUrl::fromLocalFile(files.path() + QStringLiteral("/lo-profile")).toString();
    // A private LibreOffice profile under the test folder keeps the conversion away from any user
    // profile. The conversion turns the export into a UTF-8 text file in the same folder.
    p.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                        QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                        QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                                        files.path(), target});
    ASSERT_TRUE(p.waitForFinished(180000));
    const QByteArray text = ReadAll(files.path() + QStringLiteral(u"/滨江花园标书.txt"));
    // A null result means conversion produced no file, so the converter's error output is shown.
    EXPECT_FALSE(text.isNull()) << p.readAllStandardError().toStdString();
    if (ExternalTools::havePythonModules({QStringLiteral("docx")})) {
        EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral(u"致：滨江花园建设单位")));
    }
}

TEST_F(BidExport, WithThePasswordSettingTheFileOpensOnlyWithThePassword)
{
    if (!ExternalTools::havePythonModules({QStringLiteral("msoffcrypto")}))
        GTEST_SKIP() << "msoffcrypto-tool is not installed";
    // With AddPassword set, the export must be encrypted: not a plain package, readable with the
    // exact password, and refused with one that differs only in the case of its first letter.
    info->AddPassword = true;
    info->WordPassword = QStringLiteral(u"Bid密码2003");
    prompt.nextSaveFile(target);
    Projects()->ExportBid();
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.lastText().toStdString();
    EXPECT_FALSE(ReadAll(target).startsWith("PK")) << "the file must not be a plain package";

    const QString decrypt = QStringLiteral(
        "import sys, io, msoffcrypto\n"
        "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
        "f.load_key(password=sys.argv[2])\n"
        "out = io.BytesIO()\n"
        "f.decrypt(out)\n"
        "sys.stdout.buffer.write(out.getvalue())\n");
    const ExternalTools::Result right = ExternalTools::runPython(decrypt, {target, info->WordPassword});
    ASSERT_EQ(right.exitCode, 0) << right.err.toStdString();
    // Decrypting with the right password must give back exactly the original document bytes.
    EXPECT_EQ(right.out, document);
    const ExternalTools::Result wrong = ExternalTools::runPython(decrypt, {target, QStringLiteral("bid密码2003")});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(wrong.out, document);
}

TEST_F(BidExport, FailuresAreReportedAndLeaveNoUnprotectedCopy)
{
    // The password is wanted but none is set.
    info->AddPassword = true;
    info->WordPassword.clear();
    prompt.nextSaveFile(target);
    Projects()->ExportBid();
    // A wanted but empty password makes the export fail with its error text, and no file is left
    // at the target.
    EXPECT_TRUE(prompt.lastText().startsWith(QStringLiteral(u"导出标书失败"))) << prompt.lastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));

    // Cancelling the file dialog does nothing.
    info->AddPassword = false;
    prompt.clear();
    // An empty path from the save dialog counts as cancelling, so nothing is written and nothing
    // is shown.
    prompt.nextSaveFile(QString());
    Projects()->ExportBid();
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));

    // The document's row is gone: no place is asked for.
    Db::Exec(UserDb(), QStringLiteral("DELETE FROM Sys_UserBidLib WHERE NodeID = ?"), {project->NodeID()});
    prompt.fileRequests.clear();
    Projects()->ExportBid();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"标书文档已丢失"));
    EXPECT_TRUE(prompt.fileRequests.isEmpty());
}

// --- command enabling ------------------------------------------------------------------

TEST_F(ProjectBox, EachBoxEnablesTheCommandsOfItsKind)
{
    // Builds a project with two titles, an archived project, and a template tree with a category,
    // a template and a title. Each box then has every kind of node the cases below select.
    TBidNode *project = NewProject(QStringLiteral(u"甲"), Month(2003, 12));
    Projects()->Tree()->AppendNode(project, QStringLiteral(u"商务标"))->SetNodeType(ntTitle);
    Projects()->Tree()->AppendNode(project, QStringLiteral(u"技术标"))->SetNodeType(ntTitle);
    Pack(NewProject(QStringLiteral(u"乙"), Month(2003, 7)));
    TBidNode *category = Templates()->AddCategory(QStringLiteral(u"房建"));
    TBidNode *templ = Templates()->AddTemplate(category, QStringLiteral(u"住宅"));
    Templates()->Tree()->AppendNode(templ, QStringLiteral(u"第一章"))->SetNodeType(ntTitle);

    struct Case
    {
        TBidDataBox *box;
        const char *path; // "" for no selection
        const char *on;
        const char *off;
    };
    // Each case lists commands that must be on and commands that must be off for one selection;
    // commands not listed go unchecked. A path such as 0/1 means top node 0, then its child 1.
    const Case cases[] = {
        {Projects(), "", "actSaveAsTemp", "actHangup actNewTitle actPackBid actCreateBidDoc actCopy"},
        {Projects(), "0",
         "actHangup actNewChildTitle actDelete actRenameTitle actSaveAsTemp actPackBid actCreateBidDoc actCalculateYS",
         "actNewTitle actCut actCopy actUpgrade actDegrade actSortByTime actRevert"},
        {Projects(), "0/1", "actNewTitle actCut actCopy actDegrade actNewChildTitle", "actUpgrade actSortByPrjLX"},
        {Archive(), "0", "actDelete actSortByTime actSortByPrjLX",
         "actCopy actNodeInfo actSaveAsTemp actPaste actHangup actNewTitle actRenameTitle actPackBid"},
        {Archive(), "0/0", "actCopy actNodeInfo actSaveAsTemp actDelete",
         "actCut actMoveUp actNewChildTitle actCreateBidDoc actNewWordFile"},
        {Templates(), "0", "actMoveUp actRenameTitle actNodeInfo",
         "actHangup actNewWordFile actNewChildTitle actNewTitle actDelete actCopy actSaveAsTemp"},
        {Templates(), "0/0", "actHangup actNewWordFile actNewChildTitle",
         "actNewTitle actCopy actCut actDelete actUpgrade actShare actPackBid"},
        {Templates(), "0/0/0", "actNewTitle actCopy actCut actDelete actUpgrade actDegrade",
         "actSaveAsTemp actSortByTime actCreateBidDoc"},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        // An empty path clears the selection, which tests the enabling with nothing selected.
        c.box->Tree()->SetSelected(path.isEmpty() ? nullptr : At(c.box, path));
        // The command set is cleared before each case, so only this box's UpdateActions settles
        // each state.
        commands.Clear();
        c.box->UpdateActions(commands);
        const std::string where = c.box->Caption().toStdString() + " " + c.path;
        for (const QString &name : QString::fromLatin1(c.on).split(u' '))
            EXPECT_TRUE(commands.Enabled(name.toLatin1().constData())) << where << " " << name.toStdString();
        for (const QString &name : QString::fromLatin1(c.off).split(u' '))
            EXPECT_FALSE(commands.Enabled(name.toLatin1().constData())) << where << " " << name.toStdString();
    }
}

TEST_F(ProjectBox, CopyingLeavesTheProjectNodesThemselvesOffTheClipboard)
{
    TBidNode *project = NewProject(QStringLiteral(u"甲"), Month(2003, 12));
    TBidNode *title = Projects()->Tree()->AppendNode(project, QStringLiteral(u"商务标"));
    TBidTree *tree = Projects()->Tree();
    // The clipboard is cleared before and after the test, so no earlier or later test sees nodes
    // left from here.
    BidClipboard().Clear();
    tree->SetSelected(project);
    // A lone selected project puts nothing on the clipboard. With the project and its title both
    // selected, only the title is copied.
    Projects()->Copy();
    EXPECT_FALSE(BidClipboard().HasNodes());
    CtrlClick(tree, title);
    ASSERT_TRUE(tree->MultiSelecting());
    Projects()->Copy();
    EXPECT_EQ(BidClipboard().Nodes(), QList<TBidNode *>{title});
    BidClipboard().Clear();
}

// The current bid box saved elsewhere meanwhile: the copy that keeps this
// side's work holds projects of its own (information and bid document), so
// that nothing done in the copy changes the stored projects.
TEST_F(ProjectTest, ACopyOfTheCurrentBidBoxMadeByASaveConflictHasProjectsOfItsOwn)
{
    TBidDataBox *box = Projects();
    TBidNode *project = NewProject(QStringLiteral(u"甲"), Month(2003, 12), TypeId(QStringLiteral(u"公路工程")));
    ASSERT_TRUE(project);
    // Saves first, so the project and tree are stored. The assertion also accepts a box that had
    // nothing to save.
    ASSERT_TRUE(box->SaveBox() || box->Tree()->LastChange() == bcNoChange);
    const int projectId = project->NodeID();
    const QString projectName = project->Text();
    const std::optional<TProjectInfo> info = ProjectRows::Read(projectId);
    ASSERT_TRUE(info);
    box->Tree()->SetSelected(project);
    TBidNode *title = box->NewChildTitle();
    ASSERT_TRUE(title);
    title->SetText(QStringLiteral(u"这边加的章节"));
    // The same user saved the box on another machine.
    Db::Exec(UserDb(),
             QStringLiteral("UPDATE Sys_UserBox SET RowVer = RowVer + 1, SavedBy = ?, SavedAt = ? WHERE BoxID = 1 AND UserID = ?"),
             {QStringLiteral(u"另一台电脑"), QStringLiteral("2026-12-01T08:30:00Z"), BidUserManage().UserID});

    // With RowVer raised elsewhere, SaveBox still succeeds, but it keeps this side's tree as a new
    // box named by ConflictCopyName, added last in the user library.
    prompt.clear();
    ASSERT_TRUE(box->SaveBox());
    ASSERT_FALSE(box->ConflictCopyName().isEmpty());
    auto *copyBox = qobject_cast<TBidDataBox *>(userLib->Box(userLib->BoxCount() - 1));
    ASSERT_TRUE(copyBox);
    EXPECT_EQ(copyBox->Caption(), box->ConflictCopyName());
    TBidNode *copied = nullptr;
    // Finds the copied project by type and name; if several match, the last one wins.
    for (TBidNode *n = copyBox->Tree()->Model()->First(); n; n = n->NextInTreeOrder())
        if (n->NodeType() == ntProject && n->Text() == projectName)
            copied = n;
    ASSERT_TRUE(copied) << Outline(copyBox).toStdString();
    EXPECT_TRUE(Outline(copyBox).contains(QStringLiteral(u"这边加的章节")));
    // The copy's project must have a new NodeID, its own information row matching name and type,
    // and a document with identical bytes.
    EXPECT_NE(copied->NodeID(), projectId);
    const std::optional<TProjectInfo> copiedInfo = ProjectRows::Read(copied->NodeID());
    ASSERT_TRUE(copiedInfo) << "the copy's project has no information row";
    EXPECT_EQ(copiedInfo->PrjName, info->PrjName);
    EXPECT_EQ(copiedInfo->PrjLXID, info->PrjLXID);
    QByteArray original, duplicate;
    ASSERT_GT(TBidDataBox::ReadFileRecord(1, projectId, &original, nullptr), 0);
    ASSERT_GT(TBidDataBox::ReadFileRecord(1, copied->NodeID(), &duplicate, nullptr), 0);
    EXPECT_EQ(original, duplicate);
    // Changing the copy's project leaves the stored one as it was.
    TProjectInfo changed = *copiedInfo;
    changed.PrjName = QStringLiteral(u"改过的名称");
    ASSERT_TRUE(ProjectRows::Update(copied->NodeID(), changed));
    EXPECT_EQ(ProjectRows::Read(projectId)->PrjName, info->PrjName);
}
