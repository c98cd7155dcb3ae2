/*
 * Builds and runs the node properties dialog. The constructor lays out the fields, fills them from
 * the node and its box, and decides once, in m_changesAllowed, whether anything may change. Apply
 * writes the fields back on "确定" only when that flag is set, so the enabled state of the fields
 * and what Apply writes always agree. NodeInfo is the entry point for a box's selected node.
 */
#include "NodeInfoFrm.h"

#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "library/TBidTree.h"
#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Any kind not listed gives an empty string, so the type label stays blank.
QString NodeTypeName(int nodeType)
{
    switch (nodeType) {
    case ntTitle: return QStringLiteral(u"标题");
    case ntFile: return QStringLiteral(u"文件");
    case ntProject: return QStringLiteral(u"标书项目");
    case ntTemplateCategory: return QStringLiteral(u"模板类别");
    case ntTemplate: return QStringLiteral(u"模板");
    default: return QString();
    }
}

} // namespace

TNodeInfoForm::TNodeInfoForm(TBidDataBox *box, TBidNode *node, QWidget *parent)
    : QDialog(parent), m_box(box), m_node(node)
{
    setObjectName(QStringLiteral("NodeInfoForm"));
    setWindowTitle(QStringLiteral(u"节点属性"));
    setModal(true);

    auto *group = new QGroupBox(QStringLiteral(u"节点"), this);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);
    edtName = new QLineEdit(group);
    grid->addWidget(new QLabel(QStringLiteral(u"名称："), group), 0, 0);
    grid->addWidget(edtName, 0, 1, 1, 2);
    lblTypeValue = new QLabel(group);
    grid->addWidget(new QLabel(QStringLiteral(u"类型："), group), 1, 0);
    grid->addWidget(lblTypeValue, 1, 1);
    lblFileType = new QLabel(QStringLiteral(u"文件类型："), group);
    lblFileTypeValue = new QLabel(group);
    grid->addWidget(lblFileType, 2, 0);
    grid->addWidget(lblFileTypeValue, 2, 1);
    lblLevelValue = new QLabel(group);
    grid->addWidget(new QLabel(QStringLiteral(u"节点层次："), group), 3, 0);
    grid->addWidget(lblLevelValue, 3, 1);
    chkShared = new QCheckBox(QStringLiteral(u"共享"), group);
    chkFinished = new QCheckBox(QStringLiteral(u"已完成"), group);
    chkPageBreak = new QCheckBox(QStringLiteral(u"分页（保留页面设置）"), group);
    grid->addWidget(chkShared, 1, 2);
    grid->addWidget(chkFinished, 2, 2);
    grid->addWidget(chkPageBreak, 3, 2);
    lblKeywords = new QLabel(QStringLiteral(u"关键字："), group);
    memKeywords = new QPlainTextEdit(group);
    memKeywords->setTabChangesFocus(true);
    grid->addWidget(lblKeywords, 4, 0, Qt::AlignTop);
    grid->addWidget(memKeywords, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    btnOK = new QPushButton(QStringLiteral(u"确定"), this);
    btnOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TNodeInfoForm::Apply);

    // A null box counts as not system but locked, so with no box nothing can be changed; this is
    // also what keeps Apply from touching m_box when it is null.
    const bool system = box && box->IsSystemLibrary();
    const bool locked = !box || box->Tree()->BidLocked();
    // Outside the system library anyone may change the node; inside it only an administrator may.
    const bool mayChange = !system || TBidDataBox::CurrentUserIsAdmin();
    m_changesAllowed = mayChange && !locked;
    // In the system library the shared mark is hidden, and Apply does not write it there either.
    chkShared->setVisible(!system);

    const bool file = node->IsFileNode();
    lblTypeValue->setText(NodeTypeName(node->NodeType()));
    lblFileType->setVisible(file);
    lblFileTypeValue->setVisible(file);
    lblKeywords->setVisible(file);
    memKeywords->setVisible(file);
    if (file) {
        lblFileTypeValue->setText(BidNodeKinds::FileKindName(node->FileKind()));
        memKeywords->setPlainText(box ? box->GetNodeKeywords(node) : QString());
    }
    lblLevelValue->setText(QString::number(node->NodeLevel()));
    edtName->setText(node->Text());
    chkShared->setChecked(node->Shared());
    chkFinished->setChecked(node->Finished());
    chkPageBreak->setChecked(node->PageBreak());
    // Only the editable fields follow m_changesAllowed; the labels stay readable in a read-only
    // dialog.
    for (QWidget *w : std::initializer_list<QWidget *>{edtName, chkShared, chkFinished, chkPageBreak, memKeywords})
        w->setEnabled(m_changesAllowed);
    // The file kind and keyword rows shown for a file node add 26 pixels: 211 against 185.
    setFixedSize(320, file ? 211 : 185);
}

void TNodeInfoForm::Apply()
{
    // Read-only case: "确定" just closes without writing anything.
    if (!m_changesAllowed) {
        accept();
        return;
    }
    // The marks and the name are written before the keywords, because only the keyword step can
    // fail and keep the dialog open.
    m_node->SetPageBreak(chkPageBreak->isChecked());
    m_node->SetFinished(chkFinished->isChecked());
    if (!m_box->IsSystemLibrary())
        m_node->SetShared(chkShared->isChecked());
    m_node->SetText(edtName->text());
    if (m_node->IsFileNode()) {
        try {
            m_box->SetNodeKeywords(memKeywords->toPlainText());
        } catch (const TBidError &e) {
            // The other changes are made; the dialog stays open.
            ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
            return;
        }
    }
    accept();
}

void TNodeInfoForm::NodeInfo(TBidDataBox *box, QWidget *parent)
{
    // A null box or a box with no selected node shows nothing.
    TBidNode *node = box ? box->Tree()->Selected() : nullptr;
    if (!node)
        return;
    TNodeInfoForm form(box, node, parent);
    form.exec();
    // This runs however the dialog was closed, even when nothing was changed.
    box->Tree()->MarkModified(0);
}
