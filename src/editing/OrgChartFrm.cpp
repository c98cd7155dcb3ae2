/*
 * Implements the chart dialog. The boxes live only in the QTreeWidget: each item keeps its post
 * and person in custom data roles and shows them joined in its text. Fill copies a chart into the
 * tree, and Read and Chart copy it back. Every change calls UpdatePreview, which rebuilds the
 * chart from the tree and renders it. m_filling is set while the code itself loads the tree or the
 * line edits, and the edit handler does nothing while it is set. The root item has no parent, so
 * it cannot be removed, moved or given siblings.
 */
#include "OrgChartFrm.h"

#include "platform/core/Prompt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Data roles above Qt::UserRole hold the raw post and person; the display text is derived from
// them.
enum Role { PostRole = Qt::UserRole + 1, PersonRole };

QString ItemText(const QString &post, const QString &person)
{
    // For example, post P and person Q show as P（Q）; an empty person shows the post alone.
    return person.isEmpty() ? post : post + QStringLiteral(u"（") + person + QStringLiteral(u"）");
}
} // namespace

TOrgChartForm::TOrgChartForm(const TOrgChart &chart, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OrgChartForm"));
    setWindowTitle(QStringLiteral(u"组织机构图"));

    m_boxes = new QTreeWidget(this);
    m_boxes->setObjectName(QStringLiteral("tvChartBoxes"));
    m_boxes->setHeaderHidden(true);
    m_boxes->setMinimumWidth(240);
    m_post = new QLineEdit(this);
    m_post->setObjectName(QStringLiteral("edtPost"));
    m_person = new QLineEdit(this);
    m_person->setObjectName(QStringLiteral("edtPerson"));
    m_person->setPlaceholderText(QStringLiteral(u"可不填"));
    m_caption = new QLineEdit(chart.caption, this);
    m_caption->setObjectName(QStringLiteral("edtCaption"));
    m_layout = new QComboBox(this);
    m_layout->setObjectName(QStringLiteral("cbLayout"));
    m_layout->addItems({QStringLiteral(u"树形（各级横向排列）"), QStringLiteral(u"悬挂式（末级竖向排列）")});
    // The combo items are in the order of the Layout enum values, so the current index is the
    // layout.
    m_layout->setCurrentIndex(chart.layout);

    m_addChild = new QPushButton(QStringLiteral(u"添加下级"), this);
    m_addSibling = new QPushButton(QStringLiteral(u"添加同级"), this);
    m_remove = new QPushButton(QStringLiteral(u"删除"), this);
    m_up = new QPushButton(QStringLiteral(u"上移"), this);
    m_down = new QPushButton(QStringLiteral(u"下移"), this);
    auto *buttonsRow = new QGridLayout;
    buttonsRow->addWidget(m_addChild, 0, 0);
    buttonsRow->addWidget(m_addSibling, 0, 1);
    buttonsRow->addWidget(m_remove, 0, 2);
    buttonsRow->addWidget(m_up, 1, 0);
    buttonsRow->addWidget(m_down, 1, 1);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral(u"职务或部门："), m_post);
    fields->addRow(QStringLiteral(u"姓名或说明："), m_person);
    fields->addRow(QStringLiteral(u"图名："), m_caption);
    fields->addRow(QStringLiteral(u"样式："), m_layout);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral(u"机构和岗位："), this));
    left->addWidget(m_boxes, 1);
    left->addLayout(buttonsRow);
    left->addLayout(fields);

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("lblPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_preview);
    scroll->setWidgetResizable(true);
    scroll->setMinimumSize(460, 360);
    scroll->setBackgroundRole(QPalette::Base);

    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral(u"确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);

    // Set while the tree is built and its root selected, so the edit handler ignores these
    // changes.
    m_filling = true;
    auto *rootItem = new QTreeWidgetItem(m_boxes);
    Fill(rootItem, chart.root);
    m_boxes->expandAll();
    m_boxes->setCurrentItem(rootItem);
    m_filling = false;
    // Called directly because the currentItemChanged connection is only made further down.
    ShowCurrent();
    UpdatePreview();

    connect(m_boxes, &QTreeWidget::currentItemChanged, this, [this] { ShowCurrent(); });
    // Writes the trimmed fields into the current item and refreshes the preview; the line edits
    // themselves keep the untrimmed text.
    auto edited = [this] {
        if (m_filling)
            return;
        if (QTreeWidgetItem *item = m_boxes->currentItem()) {
            item->setData(0, PostRole, m_post->text().trimmed());
            item->setData(0, PersonRole, m_person->text().trimmed());
            item->setText(0, ItemText(m_post->text().trimmed(), m_person->text().trimmed()));
        }
        UpdatePreview();
    };
    connect(m_post, &QLineEdit::textEdited, this, edited);
    connect(m_person, &QLineEdit::textEdited, this, edited);
    connect(m_caption, &QLineEdit::textEdited, this, [this] { UpdatePreview(); });
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
    connect(m_addChild, &QPushButton::clicked, this, &TOrgChartForm::AddChild);
    connect(m_addSibling, &QPushButton::clicked, this, &TOrgChartForm::AddSibling);
    connect(m_remove, &QPushButton::clicked, this, &TOrgChartForm::RemoveCurrent);
    connect(m_up, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    // On Ok, the items are checked in tree order. The first one with an empty post is selected,
    // and the dialog stays open instead of closing.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Every box names its post: an empty box would print as an empty frame.
        for (QTreeWidgetItemIterator it(m_boxes); *it; ++it)
            if ((*it)->data(0, PostRole).toString().isEmpty()) {
                m_boxes->setCurrentItem(*it);
                ShowMessage(QStringLiteral(u"操作提示"), QStringLiteral(u"请填写每个方框的职务或部门名称。"));
                m_post->setFocus();
                return;
            }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(900, 560);
}

// Recursive; new QTreeWidgetItem(item) appends each child at the end, which keeps the chart's
// order.
void TOrgChartForm::Fill(QTreeWidgetItem *item, const TOrgChartBox &box)
{
    item->setData(0, PostRole, box.post);
    item->setData(0, PersonRole, box.person);
    item->setText(0, ItemText(box.post, box.person));
    for (const TOrgChartBox &c : box.children)
        Fill(new QTreeWidgetItem(item), c);
}

// The reverse of Fill: rebuilds each box from the item's data roles, not from its display text.
TOrgChartBox TOrgChartForm::Read(const QTreeWidgetItem *item) const
{
    TOrgChartBox box{item->data(0, PostRole).toString(), item->data(0, PersonRole).toString(), {}};
    for (int i = 0; i < item->childCount(); ++i)
        box.children.push_back(Read(item->child(i)));
    return box;
}

// The caption is trimmed and the layout is the combo index, which is 0 or 1 with two items. With
// no top-level item, the root stays an empty box.
TOrgChart TOrgChartForm::Chart() const
{
    TOrgChart chart;
    chart.caption = m_caption->text().trimmed();
    chart.layout = m_layout->currentIndex();
    if (m_boxes->topLevelItemCount() > 0)
        chart.root = Read(m_boxes->topLevelItem(0));
    return chart;
}

// Blocks the edit handler while the fields are loaded, then refreshes the buttons for the new
// current item.
void TOrgChartForm::ShowCurrent()
{
    m_filling = true;
    QTreeWidgetItem *item = m_boxes->currentItem();
    m_post->setText(item ? item->data(0, PostRole).toString() : QString());
    m_person->setText(item ? item->data(0, PersonRole).toString() : QString());
    m_filling = false;
    UpdateButtons();
}

void TOrgChartForm::UpdateButtons()
{
    QTreeWidgetItem *item = m_boxes->currentItem();
    const bool isRoot = item && !item->parent();
    const QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    // The root has no parent, so both move buttons are disabled for it whatever the index.
    const int index = parent ? parent->indexOfChild(item) : 0;
    m_addChild->setEnabled(item);
    m_addSibling->setEnabled(item && !isRoot);
    m_remove->setEnabled(item && !isRoot);
    m_up->setEnabled(parent && index > 0);
    m_down->setEnabled(parent && index < parent->childCount() - 1);
}

void TOrgChartForm::UpdatePreview()
{
    // Scale 1 shows the chart at 96-dpi size; the 1000 cm limit leaves the resolution as computed.
    const QImage image = Chart().render(1.0, 1000);
    m_preview->setPixmap(QPixmap::fromImage(image));
}

void TOrgChartForm::AddChild()
{
    QTreeWidgetItem *item = m_boxes->currentItem();
    if (!item)
        return;
    auto *child = new QTreeWidgetItem(item);
    // New items get a placeholder post, so they pass the Ok check. Selecting the item loads it
    // into the post edit through ShowCurrent, and selectAll lets typing replace the placeholder.
    child->setData(0, PostRole, QStringLiteral(u"新岗位"));
    child->setText(0, QStringLiteral(u"新岗位"));
    item->setExpanded(true);
    m_boxes->setCurrentItem(child);
    m_post->setFocus();
    m_post->selectAll();
    UpdatePreview();
}

void TOrgChartForm::AddSibling()
{
    QTreeWidgetItem *item = m_boxes->currentItem();
    if (!item || !item->parent())
        return;
    auto *sibling = new QTreeWidgetItem;
    sibling->setData(0, PostRole, QStringLiteral(u"新岗位"));
    sibling->setText(0, QStringLiteral(u"新岗位"));
    // Inserted right after the current item, not at the end of the parent's list.
    item->parent()->insertChild(item->parent()->indexOfChild(item) + 1, sibling);
    m_boxes->setCurrentItem(sibling);
    m_post->setFocus();
    m_post->selectAll();
    UpdatePreview();
}

void TOrgChartForm::RemoveCurrent()
{
    QTreeWidgetItem *item = m_boxes->currentItem();
    if (!item || !item->parent())
        return;
    // Only a box with children asks first; a leaf is removed at once.
    if (item->childCount() > 0
        && !AskYesNo(QStringLiteral(u"操作提示"), QStringLiteral(u"“%1”和它的下级都将删除，是否继续？").arg(item->data(0, PostRole).toString())))
        return;
    // Deleting the item removes it and its subtree from the tree.
    delete item;
    UpdatePreview();
    UpdateButtons();
}

void TOrgChartForm::MoveCurrent(int step)
{
    QTreeWidgetItem *item = m_boxes->currentItem();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent)
        return;
    const int index = parent->indexOfChild(item);
    const int target = index + step;
    // Stops at either end of the sibling list; for example, step -1 at index 0 gives -1 and does
    // nothing.
    if (target < 0 || target >= parent->childCount())
        return;
    // The expanded state is saved before takeChild and restored after reinserting, so a moved
    // branch keeps its open or closed look.
    const bool expanded = item->isExpanded();
    parent->takeChild(index);
    parent->insertChild(target, item);
    item->setExpanded(expanded);
    // Reselects the moved item, since taking it out of the tree can move the current item
    // elsewhere.
    m_boxes->setCurrentItem(item);
    UpdatePreview();
}
