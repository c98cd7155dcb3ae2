// The template manager over real libraries: the mirror, its buttons and
// checks, and the modes that save nodes as templates and choose one.
#include "ModalDialogs.h"
#include "ProjectTestRoot.h"

#include "library/gui/BidTemplateManageFrm.h"
#include "library/gui/LibraryDialogs.h"
#include "library/gui/TBidTreeView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using TForm = TBidTemplateManageForm;

class TemplateManager : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallLibraryDialogs(nullptr);
        // The housing category holds two templates and the roads category none; the table test
        // below relies on this.
        housing = Templates()->AddCategory(QStringLiteral(u"房建"));
        Templates()->AddTemplate(housing, QStringLiteral(u"住宅"));
        Templates()->AddTemplate(housing, QStringLiteral(u"办公楼"));
        roads = Templates()->AddCategory(QStringLiteral(u"道路"));
        // Content below a template that the mirror does not show.
        Templates()->Tree()->AppendNode(housing->Child(0), QStringLiteral(u"第一章"));

        // The material box has the title with a subtitle and a file under it, which is what the
        // save test turns into templates.
        material = UserBox(2);
        title = Title(material, nullptr, QStringLiteral(u"技术标"));
        Title(material, title, QStringLiteral(u"施工方案"));
        file = AddFile(material, title, QStringLiteral("进度计划.docx"), "PK\x03\x04 plan");
        ASSERT_TRUE(file);
    }
    void TearDown() override
    {
        RemoveLibraryDialogs();
        ProjectTest::TearDown();
    }

    static TBidNode *MirrorAt(TForm *form, const QString &path)
    {
        TBidNode *node = nullptr;
        for (const QString &part : path.split(u'/'))
            node = node ? node->Child(part.toInt()) : form->Mirror()->Tree()->Model()->Top(part.toInt());
        return node;
    }
    static void Select(TForm *form, const QString &path) { form->Mirror()->Tree()->SetSelected(MirrorAt(form, path)); }

    TBidNode *housing = nullptr;
    TBidNode *roads = nullptr;
    TBidDataBox *material = nullptr;
    TBidNode *title = nullptr;
    TBidNode *file = nullptr;
};

TEST_F(TemplateManager, TheMirrorShowsCategoriesAndTemplatesWithTheirButtons)
{
    TForm form(Templates(), TForm::TMode::Manage);
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"模板箱-管理"));
    // The mirror shows categories and templates only, so the chapter under the first template is
    // left out.
    EXPECT_EQ(Outline(form.Mirror()), QStringLiteral(u"房建\n  住宅\n  办公楼\n道路\n"));
    EXPECT_TRUE(form.NameEdit()->isHidden());
    EXPECT_TRUE(form.AsTemplateButton()->isHidden());
    EXPECT_TRUE(form.CancelButton()->isHidden());
    // RealNode maps a mirror node back to the node it stands for in the template box.
    EXPECT_EQ(form.RealNode(MirrorAt(&form, QStringLiteral("0/1"))), housing->Child(1));

    struct Case
    {
        const char *path;
        bool newCategory, del, up, down;
    };
    // No selection: only a new category.
    EXPECT_TRUE(form.NewButton()->isEnabled());
    EXPECT_FALSE(form.DeleteButton()->isEnabled() || form.RenameButton()->isEnabled() || form.UpButton()->isEnabled());
    // Categories can take a new category and templates cannot; housing, which holds templates,
    // cannot be deleted while the empty roads category can; the first of each row of siblings
    // cannot go up and the last cannot go down.
    for (const Case &c : {Case{"0", true, false, false, true}, Case{"1", true, true, true, false},
                          Case{"0/0", false, true, false, true}, Case{"0/1", false, true, true, false}}) {
        Select(&form, QString::fromLatin1(c.path));
        EXPECT_EQ(form.NewButton()->isEnabled(), c.newCategory) << c.path;
        EXPECT_EQ(form.DeleteButton()->isEnabled(), c.del) << c.path;
        EXPECT_EQ(form.UpButton()->isEnabled(), c.up) << c.path;
        EXPECT_EQ(form.DownButton()->isEnabled(), c.down) << c.path;
        EXPECT_TRUE(form.RenameButton()->isEnabled()) << c.path;
    }
}

TEST_F(TemplateManager, ButtonsChangeTheTemplateBoxAtOnceWhateverClosesTheDialog)
{
    {
        TForm form(Templates(), TForm::TMode::AddTemplate);
        EXPECT_EQ(form.windowTitle(), QStringLiteral(u"模板箱-添加模板"));
        // Moving a category up.
        Select(&form, QStringLiteral("1"));
        form.UpButton()->click();
        EXPECT_EQ(Outline(form.Mirror()), QStringLiteral(u"道路\n房建\n  住宅\n  办公楼\n"));
        // The move reaches the template box at once, not just the mirror.
        EXPECT_EQ(Templates()->Tree()->Model()->Top(0), roads);
        // A new category, then renamed in place.
        form.NewButton()->click();
        // A new category is appended as the last top node, with a default caption and the category
        // node type.
        TBidNode *added = Templates()->Tree()->Model()->LastTop();
        EXPECT_EQ(added->Text(), QStringLiteral(u"新类别"));
        EXPECT_EQ(added->NodeType(), ntTemplateCategory);
        // EditEnded is called directly, without the view's editor, and the caption keeps its
        // trailing space.
        form.Mirror()->Tree()->EditEnded(form.Mirror()->Tree()->Selected(), QStringLiteral(u"市政 "));
        EXPECT_EQ(added->Text(), QStringLiteral(u"市政 "));
        // Deleting a template asks first.
        Select(&form, QStringLiteral("1/0"));
        prompt.nextAnswer(TMsgAnswer::Yes);
        form.DeleteButton()->click();
        EXPECT_EQ(prompt.lastText(), QStringLiteral(u"确定删除吗？"));
        EXPECT_EQ(Outline(form.Mirror()), QStringLiteral(u"道路\n房建\n  办公楼\n市政 \n"));
        // Cancel closes the dialog, but the block's changes remain, as the outline below and the
        // one after Restart show.
        form.CancelButton()->click();
    }
    EXPECT_EQ(Outline(Templates()), QStringLiteral(u"道路\n房建\n  办公楼\n市政 \n"));
    // All of it is stored with the box.
    Restart();
    EXPECT_EQ(Outline(Templates()), QStringLiteral(u"道路\n房建\n  办公楼\n市政 \n"));
}

TEST_F(TemplateManager, ATitleIsSavedAsTheTemplateOrAsItsOnlyTopNode)
{
    // SaveAsTemp opens the form with the selected title's caption as the default name. Here OK
    // without a category and OK with an empty name are each refused before the real save into
    // roads, category "1" in the mirror.
    const auto save = [&](bool asChild, const QString &name) {
        OnNextDialog<TForm>([=, this](TForm *form) {
            EXPECT_EQ(form->NameEdit()->text(), QStringLiteral(u"技术标"));
            // Without a category the name has nowhere to go.
            form->Mirror()->Tree()->SetSelected(nullptr);
            form->OkButton()->click();
            EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择一个模板类别"));
            form->Mirror()->Tree()->SetSelected(MirrorAt(form, QStringLiteral("1")));
            form->NameEdit()->clear();
            form->OkButton()->click();
            EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请输入模板名称"));
            form->NameEdit()->setText(name);
            (asChild ? form->AsChildButton() : form->AsTemplateButton())->setChecked(true);
            form->OkButton()->click();
        });
        material->Tree()->SetSelected(title);
        return material->SaveAsTemp();
    };
    // Saved as the template, the title's children become its top nodes; saved as a child, the
    // title itself becomes the template's only top node, subtree included.
    ASSERT_TRUE(save(false, QStringLiteral(u"模板甲")));
    ASSERT_TRUE(save(true, QStringLiteral(u"模板乙")));
    EXPECT_EQ(Outline(Templates()),
              QStringLiteral(u"房建\n  住宅\n    第一章\n  办公楼\n道路\n"
                             u"  模板甲\n    施工方案\n    进度计划\n"
                             u"  模板乙\n    技术标\n      施工方案\n      进度计划\n"));
    // Each saved file has its own row.
    const TBidNode *first = roads->Child(0)->Child(1);
    const TBidNode *second = roads->Child(1)->Child(0)->Child(1);
    EXPECT_NE(first->NodeID(), file->NodeID());
    EXPECT_NE(second->NodeID(), first->NodeID());
    // The copy's row holds the same file content as the material's file.
    EXPECT_EQ(FileOf(second->NodeID()), QByteArray("PK\x03\x04 plan"));

    // Cancelled: nothing is added.
    OnNextDialog<TForm>([](TForm *form) { form->CancelButton()->click(); });
    // A cancelled save returns false, and roads still holds only the two saved templates.
    EXPECT_FALSE(material->SaveAsTemp());
    EXPECT_EQ(roads->ChildCount(), 2);
}

TEST_F(TemplateManager, ChoosingNeedsATemplate)
{
    OnNextDialog<TForm>([this](TForm *form) {
        EXPECT_EQ(form->windowTitle(), QStringLiteral(u"模板箱-管理"));
        form->Mirror()->Tree()->SetSelected(MirrorAt(form, QStringLiteral("0")));
        // A category is not a template, so OK is refused and the chooser stays open.
        form->OkButton()->click();
        EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请选择一个模板"));
        EXPECT_TRUE(form->isVisible());
        form->Mirror()->Tree()->SetSelected(MirrorAt(form, QStringLiteral("0/1")));
        form->OkButton()->click();
    });
    // ChooseTemplate returns the real template node that the selected mirror node stands for, not
    // the mirror node itself.
    EXPECT_EQ(TForm::ChooseTemplate(), housing->Child(1));
}
