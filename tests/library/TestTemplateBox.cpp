// The template box over real libraries: categories and templates, saving
// nodes of each kind into a template, applying a template, deleting.
#include "ProjectTestRoot.h"

class TemplateBox : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        material = UserBox(2);
        // 第一章 (title) with a file and a sub-title holding a file; a file with a child title.
        chapter = Title(material, nullptr, QStringLiteral(u"第一章"));
        Title(material, chapter, QStringLiteral(u"一、概况"));
        Title(material, nullptr, QStringLiteral(u"附件"));
        chapterFile = AddFile(material, chapter, QStringLiteral("总述.docx"), "PK\x03\x04 chapter");
        subFile = AddFile(material, At(material, QStringLiteral("0/0")), QStringLiteral("概况.docx"), "PK\x03\x04 sub");
        ASSERT_TRUE(chapterFile && subFile);
        chapter->SetShared(true);
        chapter->SetFinished(true);
        category = Templates()->AddCategory(QStringLiteral(u"施工组织"));
        templ = Templates()->AddTemplate(category, QStringLiteral(u"住宅"));
        ASSERT_TRUE(templ);
    }

    TBidDataBox *material = nullptr;
    TBidNode *chapter = nullptr;
    TBidNode *chapterFile = nullptr;
    TBidNode *subFile = nullptr;
    TBidNode *category = nullptr;
    TBidNode *templ = nullptr;
};

TEST_F(TemplateBox, ATitleIsSavedWithItsSubtreeAndOwnFileCopiesWithoutMarks)
{
    TBidNode *copy = Templates()->SaveNodeIntoTemplate(chapter, templ);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Outline(Templates()), QStringLiteral(u"施工组织\n  住宅\n    第一章\n      一、概况\n        概况\n      总述\n"));
    copy->ForEachInSubtree([&](TBidNode *n) {
        EXPECT_FALSE(n->Shared() || n->Finished() || n->Cut()) << n->Text().toStdString();
    });
    // Every copied file has a row of its own with the same bytes.
    const TBidNode *copiedFile = copy->Child(1);
    ASSERT_EQ(copiedFile->NodeType(), ntFile);
    EXPECT_NE(copiedFile->NodeID(), chapterFile->NodeID());
    EXPECT_EQ(FileOf(copiedFile->NodeID()), QByteArray("PK\x03\x04 chapter"));
    // The source keeps its marks and rows.
    EXPECT_TRUE(chapter->Shared());
    EXPECT_EQ(FileOf(chapterFile->NodeID()), QByteArray("PK\x03\x04 chapter"));
}

TEST_F(TemplateBox, WhatIsSavedDependsOnTheNodeKind)
{
    // A file without children is saved; with children nothing is.
    EXPECT_TRUE(Templates()->SaveNodeIntoTemplate(subFile, templ));
    material->Tree()->AppendNode(chapterFile, QStringLiteral(u"下级"));
    EXPECT_FALSE(Templates()->SaveNodeIntoTemplate(chapterFile, templ));
    EXPECT_EQ(templ->ChildCount(), 1);

    // A project's children are saved, not the project itself.
    TBidNode *project = NewProject(QStringLiteral(u"甲项目"), Month(2003, 12));
    Projects()->Tree()->AppendNode(project, QStringLiteral(u"商务标"))->SetNodeType(ntTitle);
    Projects()->Tree()->AppendNode(project, QStringLiteral(u"技术标"))->SetNodeType(ntTitle);
    TBidNode *templ2 = Templates()->AddTemplate(category, QStringLiteral(u"项目"));
    EXPECT_EQ(Templates()->SaveNodeIntoTemplate(project, templ2)->Text(), QStringLiteral(u"商务标"));
    EXPECT_EQ(Outline(Templates()).count(u'\n'), 2 + 1 + 1 + 2);
    EXPECT_EQ(templ2->ChildCount(), 2);
    // A project without children gives nothing.
    TBidNode *empty = NewProject(QStringLiteral(u"乙项目"), Month(2003, 12));
    EXPECT_FALSE(Templates()->SaveNodeIntoTemplate(empty, templ2));
}

TEST_F(TemplateBox, ListedNodesAreCopiedAloneInOrder)
{
    TBidNode *first = Templates()->SaveNodesIntoTemplate({chapter, subFile}, templ);
    ASSERT_TRUE(first);
    EXPECT_EQ(Outline(Templates()), QStringLiteral(u"施工组织\n  住宅\n    第一章\n    概况\n"));
    EXPECT_FALSE(first->Shared() || first->Finished());
    EXPECT_NE(templ->Child(1)->NodeID(), subFile->NodeID());
    EXPECT_TRUE(HasFileRow(templ->Child(1)->NodeID()));
}

TEST_F(TemplateBox, OperationsRefuseNodesOfTheWrongKindOrTree)
{
    EXPECT_EQ(Templates()->AddTemplate(templ, QStringLiteral("x")), nullptr);
    EXPECT_EQ(Templates()->AddTemplate(chapter, QStringLiteral("x")), nullptr);
    EXPECT_EQ(Templates()->SaveNodeIntoTemplate(chapter, category), nullptr);
    EXPECT_EQ(Templates()->ApplyTemplate(category, chapter), nullptr);
    Templates()->DeleteTemplate(chapter);
    Templates()->DeleteCategory(templ);
    EXPECT_EQ(Outline(Templates()), QStringLiteral(u"施工组织\n  住宅\n"));
    EXPECT_TRUE(material->Tree()->Model()->Contains(chapter));
}

TEST_F(TemplateBox, DeletingTemplatesAndCategoriesDeletesTheirFileRowsForGood)
{
    TBidNode *copy = Templates()->SaveNodeIntoTemplate(chapter, templ);
    QList<int> ids;
    copy->ForEachInSubtree([&](TBidNode *n) {
        if (n->NodeType() == ntFile)
            ids.append(n->NodeID());
    });
    ASSERT_EQ(ids.size(), 2);
    const int recycled = Count(UserDb(), QStringLiteral("Sys_UserRecycleBox"));

    // The box's own Delete takes a category with its templates after one question.
    Templates()->Tree()->SetSelected(category);
    prompt.nextAnswer(TMsgAnswer::No);
    Templates()->Delete();
    EXPECT_EQ(Templates()->Tree()->Model()->TopCount(), 1);
    prompt.nextAnswer(TMsgAnswer::Yes);
    Templates()->Delete();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"确定删除吗？"));
    EXPECT_EQ(prompt.shown().last().caption, QStringLiteral(u"警告"));
    EXPECT_TRUE(Templates()->Tree()->Model()->IsEmpty());
    for (int id : ids)
        EXPECT_FALSE(HasFileRow(id)) << id;
    EXPECT_EQ(Count(UserDb(), QStringLiteral("Sys_UserRecycleBox")), recycled);
    // The material's own files stay.
    EXPECT_TRUE(HasFileRow(chapterFile->NodeID()));
}

TEST_F(TemplateBox, AnAppliedTemplateGivesFreshFileCopiesUnderTheTarget)
{
    Templates()->SaveNodeIntoTemplate(chapter, templ);
    TBidNode *project = NewProject(QStringLiteral(u"甲项目"), Month(2003, 12), 1, templ);
    ASSERT_TRUE(project);
    EXPECT_EQ(Outline(Projects()), QStringLiteral(u"甲项目\n  第一章\n    一、概况\n      概况\n    总述\n"));
    TBidNode *projectFile = project->Child(0)->Child(1);
    TBidNode *templateFile = templ->Child(0)->Child(1);
    ASSERT_NE(projectFile->NodeID(), templateFile->NodeID());
    // Editing the project's document leaves the template's alone.
    ASSERT_TRUE(TBidDataBox::UpdateFileRecord(1, projectFile->NodeID(), CommonProc::Compress("PK\x03\x04 edited")));
    EXPECT_EQ(FileOf(templateFile->NodeID()), QByteArray("PK\x03\x04 chapter"));
    // And the copies survive a restart of the program.
    Restart();
    EXPECT_EQ(Outline(Projects()), QStringLiteral(u"甲项目\n  第一章\n    一、概况\n      概况\n    总述\n"));
    EXPECT_EQ(Outline(Templates()), QStringLiteral(u"施工组织\n  住宅\n    第一章\n      一、概况\n        概况\n      总述\n"));
}

TEST_F(TemplateBox, OnlyContentBelowItsTopPlaceInATemplateIsRaisedOrLowered)
{
    Templates()->SaveNodeIntoTemplate(chapter, templ);
    TBidTree *tree = Templates()->Tree();
    // 第一章 sits at level 2: raising it would take it out of its template.
    tree->SetSelected(templ->Child(0));
    Templates()->Upgrade();
    EXPECT_EQ(templ->Child(0)->Text(), QStringLiteral(u"第一章"));
    // A second template or category is never lowered under the first.
    TBidNode *second = Templates()->AddTemplate(category, QStringLiteral(u"办公楼"));
    TBidNode *otherCategory = Templates()->AddCategory(QStringLiteral(u"技术标"));
    for (TBidNode *n : {second, otherCategory}) {
        tree->SetSelected(n);
        Templates()->Degrade();
    }
    EXPECT_EQ(second->Parent(), category);
    EXPECT_EQ(otherCategory->Parent(), nullptr);
    // 一、概况 at level 3 may be raised.
    tree->SetSelected(templ->Child(0)->Child(0));
    Templates()->Upgrade();
    EXPECT_EQ(templ->ChildCount(), 2);
}

TEST_F(TemplateBox, CategoriesAndTemplatesAreNeitherCopiedNorCutAndPastesLandInsideTemplates)
{
    Templates()->SaveNodeIntoTemplate(chapter, templ);
    TBidTree *tree = Templates()->Tree();
    BidClipboard().Clear();
    for (TBidNode *n : {category, templ}) {
        tree->SetSelected(n);
        Templates()->Copy();
        Templates()->Cut();
        EXPECT_FALSE(BidClipboard().HasNodes()) << n->Text().toStdString();
    }
    // Content is copied; pasting onto the category does nothing, onto a
    // file node of the template puts the copy beside it, under its parent.
    TBidNode *content = templ->Child(0);
    tree->SetSelected(content);
    Templates()->Copy();
    ASSERT_TRUE(BidClipboard().HasNodes());
    tree->SetSelected(category);
    Templates()->Paste();
    EXPECT_EQ(category->ChildCount(), 1);
    TBidNode *file = content->Child(1);
    ASSERT_EQ(file->NodeType(), ntFile);
    tree->SetSelected(file);
    Templates()->Paste();
    ASSERT_EQ(content->ChildCount(), 3);
    EXPECT_EQ(content->Child(2)->Text(), QStringLiteral(u"第一章"));
    EXPECT_NE(content->Child(2)->Child(1)->NodeID(), file->NodeID());
    BidClipboard().Clear();
}
