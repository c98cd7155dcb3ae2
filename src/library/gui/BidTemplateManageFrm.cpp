/*
 * A modal dialog over the user library's template box. It edits a mirror box loaded from the real
 * box's tree markup and cut down to categories and templates, and m_refs maps each mirror node to
 * a weak handle of the real node at the same position. New category, delete, move and rename are
 * applied to the real box and to the mirror so the two stay in step, while nodesAboutToGo drops
 * entries for mirror nodes that go. The static entry points make the form in a mode, set OkCheck
 * where needed, and act on the real node the user picked.
 */
#include "BidTemplateManageFrm.h"

#include "TBidTreeView.h"

#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidTemplateBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TUserBidLib.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Warns and gives null when there is no user library or it has no template box; every caller then
// returns at once.
TBidTemplateBox *TemplateBox()
{
    TUserBidLib *lib = UserBidLib();
    TBidTemplateBox *box = lib ? lib->TemplateBox() : nullptr;
    if (!box)
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"用户标书库中没有模板箱。"), TMsgIcon::Warning);
    return box;
}

} // namespace

// The mirror has the real box's BoxID, but it is a separate box that holds only the tree shown
// here.
TBidTemplateManageForm::TBidTemplateManageForm(TBidTemplateBox *templates, TMode mode, QWidget *parent)
    : QDialog(parent), m_templates(templates), m_mirror(std::make_unique<TBidTemplateBox>(templates->BoxID()))
{
    setObjectName(QStringLiteral("BidTemplateManageForm"));
    setWindowTitle(QStringLiteral(u"模板箱"));
    setModal(true);

    m_mirror->SetCaption(QStringLiteral(u"模板箱"));
    TBidTree *tree = m_mirror->Tree();
    tree->SetBidLocked(false);
    tree->SetMultiSelect(false);
    // The double-click handler is cleared, and a finished edit goes to EditEnded so a rename
    // reaches the real node too.
    tree->OnItemDblClick = nullptr;
    tree->SetEditEndHandler([this](TBidNode *node, const QString &text) { EditEnded(node, text); });
    connect(tree, &TBidSingleTree::selectedChanged, this, [this] { UpdateButtons(); });
    // A null node clears every reference; otherwise each node of the subtree going is removed from
    // m_refs, so no key outlives its node.
    connect(tree->Model(), &TBidTreeModel::nodesAboutToGo, this, [this](TBidNode *node) {
        if (!node)
            m_refs.clear();
        else
            node->ForEachInSubtree([this](TBidNode *n) { m_refs.remove(n); });
    });

    m_view = new TBidTreeView(this);
    m_view->setObjectName(QStringLiteral("tvTemplates"));
    m_view->SetTree(tree);

    btnNew = new QPushButton(QStringLiteral(u"新类别(&N)"), this);
    btnDelete = new QPushButton(QStringLiteral(u"删除(&D)"), this);
    btnUp = new QPushButton(QStringLiteral(u"上移(&S)"), this);
    btnDown = new QPushButton(QStringLiteral(u"下移(&X)"), this);
    btnRename = new QPushButton(QStringLiteral(u"更名(&R)"), this);
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnNew, btnDelete, btnUp, btnDown, btnRename}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch(1);

    lblName = new QLabel(QStringLiteral(u"模板名称："), this);
    edtName = new QLineEdit(QStringLiteral(u"新模板"), this);
    rbTemplate = new QRadioButton(QStringLiteral(u"存为模板"), this);
    rbChild = new QRadioButton(QStringLiteral(u"存为模板子节点"), this);
    rbTemplate->setChecked(true);
    lblName->setBuddy(edtName);

    btnOK = new QPushButton(QStringLiteral(u"确定(&O)"), this);
    btnCancel = new QPushButton(QStringLiteral(u"取消(&C)"), this);
    btnOK->setDefault(true);
    btnCancel->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(m_view, 1);
    top->addLayout(side);
    auto *name = new QHBoxLayout;
    name->addWidget(lblName);
    name->addWidget(edtName, 1);
    auto *radios = new QHBoxLayout;
    radios->addWidget(rbTemplate);
    radios->addWidget(rbChild);
    radios->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(name);
    layout->addLayout(radios);
    layout->addLayout(buttons);
    resize(420, 380);

    connect(btnNew, &QPushButton::clicked, this, &TBidTemplateManageForm::NewCategory);
    connect(btnDelete, &QPushButton::clicked, this, &TBidTemplateManageForm::DeleteSelected);
    connect(btnUp, &QPushButton::clicked, this, [this] { Move(true); });
    connect(btnDown, &QPushButton::clicked, this, [this] { Move(false); });
    connect(btnRename, &QPushButton::clicked, this, &TBidTemplateManageForm::Rename);
    connect(btnOK, &QPushButton::clicked, this, &TBidTemplateManageForm::TryAccept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The mirror is loaded before the layout is chosen. Both Manage and Choose take the manage
    // layout; only AddTemplate keeps the name field and the two radio buttons.
    LoadMirror();
    if (mode == TMode::AddTemplate)
        setWindowTitle(windowTitle() + QStringLiteral(u"-添加模板"));
    else
        ApplyManageLayout();
    UpdateButtons();
}

TBidTemplateManageForm::~TBidTemplateManageForm()
{
    // The view lets go of the mirror's tree before the mirror goes, and the
    // mirror goes while its references are still there.
    m_view->SetTree(nullptr);
    m_mirror.reset();
}

// The name field is also cleared, so no stale name stays in a hidden field.
void TBidTemplateManageForm::ApplyManageLayout()
{
    lblName->hide();
    edtName->hide();
    edtName->clear();
    rbTemplate->hide();
    rbChild->hide();
    setWindowTitle(windowTitle() + QStringLiteral(u"-管理"));
    // "确定" stands where "取消" was; "取消" is not offered.
    btnCancel->setEnabled(false);
    btnCancel->hide();
    resize(width(), 300);
}

void TBidTemplateManageForm::LoadMirror()
{
    // The markup is the real box's whole tree; the template contents it brings along are removed
    // below.
    QByteArray markup = m_templates->TreeMarkup();
    QBuffer buffer(&markup);
    buffer.open(QIODevice::ReadOnly);
    m_mirror->LoadStructure(&buffer);
    m_refs.clear();
    TBidTreeModel *mirror = m_mirror->Tree()->Model();
    TBidTreeModel *real = m_templates->Tree()->Model();
    // Categories are paired by position, up to the shorter of the two top levels, and templates by
    // their index under the paired category.
    for (int i = 0; i < mirror->TopCount() && i < real->TopCount(); ++i) {
        TBidNode *category = mirror->Top(i);
        TBidNode *realCategory = real->Top(i);
        m_refs.insert(category, TBidNodeHandle(realCategory));
        for (int j = 0; j < category->ChildCount(); ++j) {
            TBidNode *templ = category->Child(j);
            m_refs.insert(templ, TBidNodeHandle(realCategory->Child(j)));
            // Deleting through the model fires nodesAboutToGo, so the removed content leaves no
            // entries behind.
            while (templ->HasChildren())
                mirror->Delete(templ->LastChild());
        }
    }
    // The dialog opens with nothing selected, so at first only New is enabled.
    m_mirror->Tree()->SetSelected(nullptr);
}

TBidNode *TBidTemplateManageForm::RealNode(const TBidNode *mirrorNode) const
{
    // A node with no entry, or whose real node is gone, gives null.
    return mirrorNode ? m_refs.value(mirrorNode).Get() : nullptr;
}

TBidNode *TBidTemplateManageForm::SelectedRealNode() const
{
    return RealNode(m_mirror->Tree()->Selected());
}

// Climbs from a selected template to its category; with nothing selected the result is null.
TBidNode *TBidTemplateManageForm::SelectedRealCategory() const
{
    TBidNode *node = m_mirror->Tree()->Selected();
    while (node && node->Parent())
        node = node->Parent();
    return RealNode(node);
}

// With nothing selected only New works. A category allows New, and Delete only when it is empty; a
// template always allows Delete. Up and Down need a sibling on that side.
void TBidTemplateManageForm::UpdateButtons()
{
    const TBidNode *n = m_mirror->Tree()->Selected();
    if (!n) {
        for (QPushButton *b : {btnRename, btnDelete, btnUp, btnDown})
            b->setEnabled(false);
        btnNew->setEnabled(true);
        return;
    }
    btnRename->setEnabled(true);
    btnDelete->setEnabled(true);
    btnUp->setEnabled(n->PrevSibling() != nullptr);
    btnDown->setEnabled(n->NextSibling() != nullptr);
    const bool category = !n->Parent();
    btnNew->setEnabled(category);
    if (category)
        btnDelete->setEnabled(!n->HasChildren());
}

// The real category and the mirror node are both appended at the end, so their positions stay
// paired.
void TBidTemplateManageForm::NewCategory()
{
    const QString name = QStringLiteral(u"新类别");
    TBidNode *real = m_templates->AddCategory(name);
    TBidNode *node = m_mirror->Tree()->AppendNode(nullptr, name);
    node->SetNodeType(ntTemplateCategory);
    m_refs.insert(node, TBidNodeHandle(real));
    m_mirror->Tree()->SetSelected(node);
    UpdateButtons();
}

void TBidTemplateManageForm::DeleteSelected()
{
    TBidNode *node = m_mirror->Tree()->Selected();
    if (!node)
        return;
    if (!AskYesNo(QStringLiteral(u"警告"), QStringLiteral(u"确定删除吗？"), TMsgIcon::Warning))
        return;
    TBidNode *real = RealNode(node);
    try {
        // A top-level node is a category, anything else a template. A TBidError is shown and the
        // mirror is left as it is, so it still matches the real box; other exceptions pass on.
        if (!node->Parent())
            m_templates->DeleteCategory(real);
        else
            m_templates->DeleteTemplate(real);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        return;
    }
    m_mirror->Tree()->DeleteNode(node);
    UpdateButtons();
}

void TBidTemplateManageForm::Move(bool up)
{
    TBidTree *mirror = m_mirror->Tree();
    TBidNode *node = mirror->Selected();
    if (!node)
        return;
    // The mirror moves first, and the real node moves only if the mirror's index changed. The real
    // box's MoveUp and MoveDown act on its selected node, so the real node is selected for the
    // move and the earlier selection is put back afterwards.
    const int before = node->Index();
    up ? m_mirror->MoveUp() : m_mirror->MoveDown();
    TBidNode *real = RealNode(node);
    if (node->Index() != before && real) {
        TBidTree *tree = m_templates->Tree();
        TBidNode *formerSelection = tree->Selected();
        tree->SetSelected(real);
        up ? m_templates->MoveUp() : m_templates->MoveDown();
        tree->SetSelected(formerSelection);
    }
    UpdateButtons();
}

void TBidTemplateManageForm::Rename()
{
    if (TBidNode *node = m_mirror->Tree()->Selected())
        m_mirror->Tree()->StartEdit(node);
}

void TBidTemplateManageForm::EditEnded(TBidNode *node, const QString &text)
{
    // An edit can end for a node that has since left the mirror; such an edit is dropped.
    if (!node || !m_mirror->Tree()->Model()->Contains(node))
        return;
    node->SetText(text);
    if (TBidNode *real = RealNode(node)) {
        real->SetText(text);
        // The template box has changed: its next save writes the new name.
        m_templates->Tree()->MarkModified(9);
    }
}

void TBidTemplateManageForm::TryAccept()
{
    // Manage mode sets no OkCheck, so OK closes at once.
    if (OkCheck && !OkCheck())
        return;
    accept();
}

// --- the modes ---------------------------------------------------------------------

void TBidTemplateManageForm::ManageTemplates(QWidget *parent)
{
    TBidTemplateBox *templates = TemplateBox();
    if (!templates)
        return;
    TBidTemplateManageForm form(templates, TMode::Manage, parent);
    form.exec();
}

TBidNode *TBidTemplateManageForm::ChooseTemplate(QWidget *parent)
{
    TBidTemplateBox *templates = TemplateBox();
    if (!templates)
        return nullptr;
    TBidTemplateManageForm form(templates, TMode::Choose, parent);
    // Only a template, meaning a node with a parent, is accepted; a selected category is refused.
    form.OkCheck = [&form] {
        const TBidNode *n = form.Mirror()->Tree()->Selected();
        if (!n || !n->Parent()) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"请选择一个模板"));
            return false;
        }
        return true;
    };
    if (form.exec() != QDialog::Accepted)
        return nullptr;
    // This can still be null when the real template has gone meanwhile.
    return form.SelectedRealNode();
}

namespace {

// Any selection passes, because SelectedRealCategory climbs from a selected template to its
// category. The name is not trimmed, so a name of blanks passes.
void SetAddCheck(TBidTemplateManageForm &form)
{
    form.OkCheck = [&form] {
        if (!form.Mirror()->Tree()->Selected()) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"请选择一个模板类别"));
            return false;
        }
        if (form.NameEdit()->text().isEmpty()) {
            ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"请输入模板名称"));
            return false;
        }
        return true;
    };
}

} // namespace

bool TBidTemplateManageForm::AddAsTemplate(TBidNode *node, QWidget *parent)
{
    TBidTemplateBox *templates = node ? TemplateBox() : nullptr;
    if (!templates)
        return false;
    TBidTemplateManageForm form(templates, TMode::AddTemplate, parent);
    // The name field starts as the node's text, replacing the default 新模板.
    form.NameEdit()->setText(node->Text());
    SetAddCheck(form);
    if (form.exec() != QDialog::Accepted)
        return false;
    TBidNode *templ = templates->AddTemplate(form.SelectedRealCategory(), form.NameEdit()->text());
    if (!templ)
        return false;
    // A title node saved with 存为模板 puts its children into the template one by one, not the title
    // itself. Saving stops at the first failed child, leaving the children saved before it in the
    // template.
    if (node->NodeType() == ntTitle && form.AsTemplateButton()->isChecked()) {
        // The children are collected before any save, so the loop goes over the list as it was at
        // the start.
        QList<TBidNode *> children;
        for (int i = 0; i < node->ChildCount(); ++i)
            children.append(node->Child(i));
        for (TBidNode *child : std::as_const(children))
            if (!templates->SaveNodeIntoTemplate(child, templ))
                return false;
        return true;
    }
    return templates->SaveNodeIntoTemplate(node, templ) != nullptr;
}

bool TBidTemplateManageForm::AddNodesAsTemplate(const QList<TBidNode *> &nodes, QWidget *parent)
{
    // An empty list returns false without showing the dialog. The name field keeps its default 新模板
    // unless the user changes it.
    TBidTemplateBox *templates = nodes.isEmpty() ? nullptr : TemplateBox();
    if (!templates)
        return false;
    TBidTemplateManageForm form(templates, TMode::AddTemplate, parent);
    SetAddCheck(form);
    if (form.exec() != QDialog::Accepted)
        return false;
    TBidNode *templ = templates->AddTemplate(form.SelectedRealCategory(), form.NameEdit()->text());
    return templ && templates->SaveNodesIntoTemplate(nodes, templ) != nullptr;
}
