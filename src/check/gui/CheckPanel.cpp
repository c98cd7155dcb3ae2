/*
 * A dock panel that lists check findings one per row and shows the current finding's detail in a
 * text browser under the list. ShowFindings keeps the project id, caption, findings and accepted
 * count, rebuilds the rows, and tags each row with its finding's Key(). It then calls
 * RemoveFinding with an empty key to refresh the summary, the title and the detail. FindingOf maps
 * a row back to its finding by looking that key up in m_findings, so m_findings must stay the list
 * the rows were built from. Double clicks and the two buttons only emit signals; RemoveFinding
 * takes an accepted row out and counts it.
 */
#include "CheckPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data role under which column 0 of each row stores the finding's Key(); FindingOf and
// RemoveFinding both match rows by it.
constexpr int KeyRole = Qt::UserRole + 1;

// Text colour of the severity column; a value outside the three cases gets a default-constructed
// QColor.
QColor SeverityColor(TCheckSeverity s)
{
    switch (s) {
    case TCheckSeverity::Error: return QColor(0xC0, 0x20, 0x20);
    case TCheckSeverity::Warning: return QColor(0xB0, 0x70, 0x00);
    case TCheckSeverity::Hint: return QColor(0x30, 0x60, 0xA0);
    }
    return {};
}

// Returns context as HTML with the first occurrence of text wrapped in a highlighted span. Each
// piece is escaped after the split, so the indices refer to the unescaped string. For example,
// context "a<b" and text "<" give "a", then the span holding "&lt;", then "b". Without a match the
// whole context is escaped and nothing is marked.
QString Marked(const QString &context, const QString &text)
{
    // An empty text is ruled out first because indexOf of an empty string finds position 0, which
    // would put an empty span at the start.
    const qsizetype at = text.isEmpty() ? -1 : context.indexOf(text);
    if (at < 0)
        return context.toHtmlEscaped();
    return context.left(at).toHtmlEscaped() + QStringLiteral("<span style=\"background:#ffe08a;color:#a00000\">")
        + text.toHtmlEscaped() + QStringLiteral("</span>") + context.mid(at + text.size()).toHtmlEscaped();
}

} // namespace

// Top bar: the summary label takes the spare width and the two buttons follow it. Below that, a
// vertical splitter gives the list three parts of the height and the detail one.
TCheckPanel::TCheckPanel(QWidget *parent) : QDockWidget(QStringLiteral(u"标书检查"), parent)
{
    setObjectName(QStringLiteral("CheckPanel"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    m_summary = new QLabel(body);
    m_accept = new QPushButton(QStringLiteral(u"接受所选"), body);
    m_accept->setToolTip(QStringLiteral(u"确认所选问题无需修改，以后检查这个项目时不再列出"));
    m_recheck = new QPushButton(QStringLiteral(u"重新检查"), body);
    bar->addWidget(m_summary, 1);
    bar->addWidget(m_accept);
    bar->addWidget(m_recheck);
    layout->addLayout(bar);

    auto *split = new QSplitter(Qt::Vertical, body);
    m_list = new QTreeWidget(split);
    m_list->setObjectName(QStringLiteral("CheckFindings"));
    m_list->setHeaderLabels({QStringLiteral(u"级别"), QStringLiteral(u"检查"), QStringLiteral(u"发现的文字"),
                             QStringLiteral(u"说明"), QStringLiteral(u"节点")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Extended selection lets several findings be accepted in one click.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAlternatingRowColors(true);
    // Fixed starting widths for the first four columns; the node column keeps its default width.
    m_list->header()->resizeSection(0, 50);
    m_list->header()->resizeSection(1, 90);
    m_list->header()->resizeSection(2, 320);
    m_list->header()->resizeSection(3, 320);
    m_detail = new QTextBrowser(split);
    m_detail->setObjectName(QStringLiteral("CheckDetail"));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    setWidget(body);

    // A row whose key matches no stored finding emits nothing.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (const TCheckFinding *f = FindingOf(item))
            emit openRequested(*f);
    });
    // The detail always follows the current row, whether the keyboard, a click or ShowFindings
    // moved it.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { ShowDetail(); });
    // Accepting needs at least one selected row.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { m_accept->setEnabled(!m_list->selectedItems().isEmpty()); });
    // Copies of the selected findings are sent, skipping rows without a matching finding; with
    // none left no signal is emitted.
    connect(m_accept, &QPushButton::clicked, this, [this] {
        QList<TCheckFinding> chosen;
        for (QTreeWidgetItem *item : m_list->selectedItems())
            if (const TCheckFinding *f = FindingOf(item))
                chosen.append(*f);
        if (!chosen.isEmpty())
            emit acceptRequested(chosen);
    });
    // The click is forwarded as the panel's own signal.
    connect(m_recheck, &QPushButton::clicked, this, &TCheckPanel::recheckRequested);
    // Both buttons stay disabled until ShowFindings runs; re-checking then becomes possible.
    m_accept->setEnabled(false);
    m_recheck->setEnabled(false);
}

void TCheckPanel::ShowFindings(int projectId, const QString &projectCaption, const QList<TCheckFinding> &findings, int accepted)
{
    m_projectId = projectId;
    m_caption = projectCaption;
    m_findings = findings;
    m_accepted = accepted;
    m_list->clear();
    for (const TCheckFinding &f : findings) {
        QString text = f.text;
        // Newlines and tabs become spaces so the text shows on the single uniform-height line; the
        // detail pane shows it unchanged.
        text.replace(u'\n', u' ').replace(u'\t', u' ');
        auto *item = new QTreeWidgetItem(m_list, {SeverityName(f.severity), f.check, text, f.detail, f.nodeCaption});
        item->setForeground(0, SeverityColor(f.severity));
        item->setData(0, KeyRole, f.Key());
        item->setToolTip(2, f.context);
        item->setToolTip(3, f.detail);
    }
    m_recheck->setEnabled(true);
    // clear() dropped the selection, and the current row below is set with NoUpdate, so nothing
    // gets selected and accepting stays off.
    m_accept->setEnabled(false);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    // An empty key removes nothing; the call only recomputes the summary, the title and the
    // detail.
    RemoveFinding(QString());
}

// Deletes the first row carrying key and counts it as accepted; m_findings keeps the finding. An
// unknown key changes nothing but the refresh. If keys repeat, only the first matching row goes.
// With caption "A", 3 rows left and 2 accepted, the summary reads "项目“A”：发现 3 处问题（双击打开节点并选中），另有 2
// 处已接受".
void TCheckPanel::RemoveFinding(const QString &key)
{
    if (!key.isEmpty()) {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->data(0, KeyRole).toString() == key) {
                delete m_list->takeTopLevelItem(i);
                ++m_accepted;
                break;
            }
    }
    const int shown = m_list->topLevelItemCount();
    QString summary = shown == 0 ? QStringLiteral(u"项目“%1”：没有发现问题").arg(m_caption)
                                 : QStringLiteral(u"项目“%1”：发现 %2 处问题（双击打开节点并选中）").arg(m_caption).arg(shown);
    if (m_accepted > 0)
        summary += QStringLiteral(u"，另有 %1 处已接受").arg(m_accepted);
    m_summary->setText(summary);
    setWindowTitle(QStringLiteral(u"标书检查 - %1").arg(m_caption));
    // Deleting the current row moves the current item, so the detail is redrawn.
    ShowDetail();
}

// A linear search by key. The pointer refers into m_findings and is valid only until ShowFindings
// replaces that list. If keys repeat, the first finding wins.
const TCheckFinding *TCheckPanel::FindingOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const QString key = item->data(0, KeyRole).toString();
    for (const TCheckFinding &f : m_findings)
        if (f.Key() == key)
            return &f;
    return nullptr;
}

// The heading shows the check, the reason and the node. Below it comes one of three cases: when a
// compared text exists, this project's text and the other side by side; otherwise the context with
// the found text marked; otherwise the bare text. Every value is HTML-escaped.
void TCheckPanel::ShowDetail()
{
    const TCheckFinding *f = FindingOf(m_list->currentItem());
    if (!f) {
        m_detail->clear();
        return;
    }
    QString html = QStringLiteral("<p><b>%1</b>　%2　<span style=\"color:#666\">%3</span></p>")
                       .arg(f->check.toHtmlEscaped(), f->detail.toHtmlEscaped(), f->nodeCaption.toHtmlEscaped());
    if (!f->other.isEmpty()) {
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"4\" cellpadding=\"4\"><tr><th width=\"50%\" align=\"left\">%1</th>"
                               "<th align=\"left\">%2</th></tr><tr><td valign=\"top\" style=\"background:#f4f4f4\">%3</td>"
                               "<td valign=\"top\" style=\"background:#f4f4f4\">%4</td></tr></table>")
                    .arg(QStringLiteral(u"本项目"), QStringLiteral(u"对照"), f->text.toHtmlEscaped(), f->other.toHtmlEscaped());
    } else if (!f->context.isEmpty()) {
        html += QStringLiteral("<p>%1</p>").arg(Marked(f->context, f->text));
    } else {
        html += QStringLiteral("<p>%1</p>").arg(f->text.toHtmlEscaped());
    }
    m_detail->setHtml(html);
}
