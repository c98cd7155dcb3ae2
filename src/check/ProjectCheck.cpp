/*
 * Gathers everything the checks read for one project, runs them, and keeps or filters the findings
 * the user accepted. Collect reads the project's row, its own stored file as the generated bid,
 * and every descendant node in tree order with its path and paragraphs. Other projects of the bid
 * box and the archive are read through TTextSource, which prefers the full-text index, and finally
 * the system library's text. RunAll feeds that input to every check in AllChecks. CheckProject
 * drops findings whose Key is stored in Sys_CheckAccepted, and Accept writes those keys, so both
 * must agree on the finding key per project.
 */
#include "ProjectCheck.h"

#include "platform/db/Dialect.h"

#include "BidChecks.h"
#include "DocxText.h"

#include "library/BidNodeKinds.h"
#include "library/TBidArchiversBox.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TNodeTextIndex.h"
#include "library/TUserBidLib.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace ProjectCheck {

namespace {

bool HasTable(const QSqlDatabase &db, const QString &name)
{
    return Db::TableExists(db, name);
}

// The stored file of a row, inflated; nothing without a row or a file.
std::optional<QByteArray> FileOf(QSqlQuery &read, int nodeId)
{
    // read must be prepared with one placeholder that selects the file column.
    read.bindValue(0, nodeId);
    if (!read.exec())
        throw Db::ErrorFrom(read.lastError());
    // No row gives nothing; a row with an empty stream, or one that fails to inflate, gives empty
    // bytes. Callers can therefore tell "no row" from "row without usable file".
    if (!read.next())
        return std::nullopt;
    const QByteArray stream = read.value(0).toByteArray();
    // Releases the result so the same prepared query can be executed again for the next node.
    read.finish();
    if (stream.isEmpty())
        return QByteArray();
    try {
        return CommonProc::Inflate(stream);
    } catch (const TBidError &) {
        return QByteArray();
    }
}

// The text of node files of a library: from its full-text index where that
// is up to date, else taken out of the file.
class TTextSource
{
public:
    TTextSource(const QSqlDatabase &db, const QString &fileTable) : m_read(db), m_body(db)
    {
        m_read.prepare(QStringLiteral("SELECT FileData FROM %1 WHERE NodeID = ?").arg(fileTable));
        // The index is used only when the NodeTextStale table exists.
        if (HasTable(db, QStringLiteral("NodeTextStale"))) {
            m_indexed = true;
            m_body.prepare(QStringLiteral("SELECT Body FROM NodeText WHERE NodeID = ?"));
            // The stale ids are read once here. A node that goes stale later is still read from
            // the index through this object.
            QSqlQuery stale = Db::Exec(db, QStringLiteral("SELECT NodeID FROM NodeTextStale"));
            while (stale.next())
                m_stale.insert(stale.value(0).toInt());
        }
    }
    QStringList Lines(int nodeId)
    {
        if (m_indexed && !m_stale.contains(nodeId)) {
            m_body.bindValue(0, nodeId);
            // An indexed node without a NodeText row, or a failed query, gives no lines; the file
            // is not read instead.
            if (m_body.exec() && m_body.next()) {
                const QString body = m_body.value(0).toString();
                m_body.finish();
                return body.split(u'\n');
            }
            m_body.finish();
            return {};
        }
        QStringList lines;
        if (const std::optional<QByteArray> bytes = FileOf(m_read, nodeId))
            for (const TCheckParagraph &p : DocxText::ParagraphsOf(*bytes))
                lines.append(p.text);
        return lines;
    }

private:
    QSqlQuery m_read;
    QSqlQuery m_body;
    bool m_indexed = false;
    QSet<int> m_stale;
};

struct TRow
{
    QString name, unit;
    // The ten project* columns, in SELECT order.
    QStringList memos;
};

std::optional<TRow> ProjectRow(const QSqlDatabase &db, int nodeId)
{
    QSqlQuery q = Db::Exec(db,
                           QStringLiteral("SELECT PrjName, PrjUnit, projectGK, projectPBFF, projectDSFX, projectJZCL, projectTBJH, "
                                          "projectJCJL, projectSHYJ, projectPBQK, projectCGJY, projectSBJX "
                                          "FROM Sys_BidProject WHERE NodeID = ?"),
                           {nodeId});
    if (!q.next())
        return std::nullopt;
    TRow row;
    row.name = q.value(0).toString();
    row.unit = q.value(1).toString();
    for (int i = 2; i < 12; ++i)
        row.memos.append(q.value(i).toString());
    return row;
}

void Report(const std::function<void(const QString &)> &progress, const QString &text)
{
    // progress defaults to an empty function, which is skipped.
    if (progress)
        progress(text);
}

} // namespace

TBidNode *FindProject(TUserBidLib *lib, const QString &caption)
{
    TBidProjectBox *box = lib ? lib->ProjectBox() : nullptr;
    if (!box)
        return nullptr;
    TBidTreeModel *model = box->Tree()->Model();
    // Only top-level nodes of type ntProject are searched, and the caption must match exactly;
    // with duplicates the first wins.
    for (int i = 0; i < model->TopCount(); ++i)
        if (model->Top(i)->NodeType() == ntProject && model->Top(i)->Text() == caption)
            return model->Top(i);
    return nullptr;
}

TCheckInput Collect(TBidNode *project, TUserBidLib *lib, const QSqlDatabase &userDb, const QSqlDatabase &sysDb,
                    const std::function<void(const QString &)> &progress)
{
    TCheckInput input;
    input.project.nodeId = project->NodeID();
    input.project.name = project->Text();
    if (const std::optional<TRow> row = ProjectRow(userDb, project->NodeID())) {
        // Falls back to the node's text when there is no row or PrjName is empty.
        input.project.name = row->name.isEmpty() ? project->Text() : row->name;
        input.project.unit = row->unit;
        input.project.memos = row->memos;
    }
    // With no row the memos are empty.
    input.project.bidDate = TDateCheck::ClosingDate(input.project.memos);

    Report(progress, QStringLiteral(u"读取项目“%1”的节点……").arg(project->Text()));
    QSqlQuery read(userDb);
    read.prepare(QStringLiteral("SELECT FileData FROM Sys_UserBidLib WHERE NodeID = ?"));
    // The project's own row holds the generated bid, kept only when it starts with the ZIP
    // signature.
    if (const std::optional<QByteArray> bid = FileOf(read, project->NodeID()); bid && bid->startsWith("PK\x03\x04"))
        input.bidDocument = *bid;
    for (TBidNode *n = project->FirstChild(); n; n = n->NextInTreeOrder()) {
        // NextInTreeOrder runs on past the project's subtree, so the walk stops at the first node
        // outside it.
        if (!n->HasAsAncestor(project))
            break;
        TCheckNode node;
        node.nodeId = n->NodeID();
        node.caption = n->Text();
        QStringList path;
        // Example: node C under B under the project gives the path "B\C".
        for (TBidNode *p = n; p && p != project; p = p->Parent())
            path.prepend(p->Text());
        node.path = path.join(u'\\');
        node.nodeType = n->NodeType();
        node.fileKind = n->FileKind();
        node.finished = n->Finished();
        node.childCount = n->ChildCount();
        if (n->IsFileNode()) {
            const std::optional<QByteArray> bytes = FileOf(read, n->NodeID());
            // true for any existing row, even one whose file is empty or failed to inflate.
            // Pictures and drawings get no paragraphs.
            node.hasRow = bytes.has_value();
            if (bytes && !BidNodeKinds::IsPictureKind(n->FileKind()) && n->FileKind() != fkDrawing)
                node.paragraphs = DocxText::ParagraphsOf(*bytes);
        }
        input.nodes.append(node);
    }

    // The other projects: the bid box's and the archive's.
    QList<QPair<TBidNode *, QString>> others;
    // Bid box projects are top-level nodes. Archive projects sit one level down, under each
    // top-level node.
    if (TBidProjectBox *box = lib->ProjectBox()) {
        TBidTreeModel *model = box->Tree()->Model();
        for (int i = 0; i < model->TopCount(); ++i)
            if (model->Top(i) != project && model->Top(i)->NodeType() == ntProject)
                others.append({model->Top(i), box->Caption()});
    }
    if (TBidArchiversBox *archive = lib->ArchiversBox()) {
        TBidTreeModel *model = archive->Tree()->Model();
        for (int i = 0; i < model->TopCount(); ++i)
            for (int k = 0; k < model->Top(i)->ChildCount(); ++k)
                if (TBidNode *p = model->Top(i)->Child(k); p->NodeType() == ntProject && p != project)
                    others.append({p, archive->Caption()});
    }
    // One source serves all other projects, so its prepared queries and stale set are built once.
    TTextSource userText(userDb, QStringLiteral("Sys_UserBidLib"));
    // Seeded with the checked project so it is never read as one of the others.
    QSet<int> done{project->NodeID()};
    for (const auto &[node, box] : others) {
        // A project being filed is in both boxes for a moment: it is read once.
        if (done.contains(node->NodeID()))
            continue;
        done.insert(node->NodeID());
        Report(progress, QStringLiteral(u"读取%1的项目“%2”……").arg(box, node->Text()));
        TOtherProject other;
        other.nodeId = node->NodeID();
        other.name = node->Text();
        other.box = box;
        if (const std::optional<TRow> row = ProjectRow(userDb, node->NodeID())) {
            other.unit = row->unit;
            for (const QString &memo : row->memos)
                other.names += TLeftoverNamesCheck::LabelledNames(memo);
        }
        for (TBidNode *n = node->FirstChild(); n && n->HasAsAncestor(node); n = n->NextInTreeOrder()) {
            if (!n->IsFileNode() || BidNodeKinds::IsPictureKind(n->FileKind()) || n->FileKind() == fkDrawing)
                continue;
            const QStringList lines = userText.Lines(n->NodeID());
            other.paragraphs += lines;
        }
        // Names found in the text are added only when not yet present; those from the memos come
        // first.
        for (const QString &name : TLeftoverNamesCheck::LabelledNames(other.paragraphs.join(u'\n')))
            if (!other.names.contains(name))
                other.names.append(name);
        input.others.append(other);
    }

    // The system library's text.
    if (sysDb.isValid() && sysDb.isOpen()) {
        Report(progress, QStringLiteral(u"读取系统标书库……"));
        TTextSource sysText(sysDb, QStringLiteral("Res_ResNode"));
        // Ids are listed first and read afterwards, so the system paragraphs follow ascending
        // NodeID.
        QSqlQuery ids = Db::Exec(sysDb, QStringLiteral("SELECT NodeID FROM Res_ResNode ORDER BY NodeID"));
        QList<int> list;
        while (ids.next())
            list.append(ids.value(0).toInt());
        for (int id : list)
            input.systemParagraphs += sysText.Lines(id);
    }
    return input;
}

QList<TCheckFinding> RunAll(const TCheckInput &input)
{
    QList<TCheckFinding> findings;
    // Each check appends to the same list, so findings keep the checks' order.
    for (const auto &check : AllChecks())
        check->Run(input, findings);
    return findings;
}

TResult CheckProject(TBidNode *project, TUserBidLib *lib, const QSqlDatabase &userDb, const QSqlDatabase &sysDb,
                     const std::function<void(const QString &)> &progress)
{
    const TCheckInput input = Collect(project, lib, userDb, sysDb, progress);
    Report(progress, QStringLiteral(u"检查……"));
    const QSet<QString> accepted = AcceptedKeys(userDb, project->NodeID());
    TResult result;
    // A finding whose key was accepted is only counted. Several findings with one key are each
    // counted.
    for (const TCheckFinding &f : RunAll(input)) {
        if (accepted.contains(f.Key()))
            ++result.accepted;
        else
            result.findings.append(f);
    }
    return result;
}

QSet<QString> AcceptedKeys(const QSqlDatabase &userDb, int projectId)
{
    QSet<QString> keys;
    // A library without the table has nothing accepted, so no finding is filtered.
    if (!HasTable(userDb, QStringLiteral("Sys_CheckAccepted")))
        return keys;
    QSqlQuery q = Db::Exec(userDb, QStringLiteral("SELECT FindingKey FROM Sys_CheckAccepted WHERE ProjectID = ?"), {projectId});
    while (q.next())
        keys.insert(q.value(0).toString());
    return keys;
}

void Accept(const QSqlDatabase &userDb, int projectId, int userId, const TCheckFinding &finding)
{
    if (!HasTable(userDb, QStringLiteral("Sys_CheckAccepted")))
        throw TBidError(QStringLiteral(u"用户标书库的版本较旧，不能保存接受的检查结果。请先退出程序，"
                                       u"用“tendrix-cli upgrade 安装目录”升级数据库。"));
    // The delete and insert share one transaction, leaving at most one row per project and key.
    Db::TWriteTransaction transaction(userDb);
    // Accepting again replaces the earlier acceptance (both engines speak this).
    Db::Exec(userDb, QStringLiteral("DELETE FROM Sys_CheckAccepted WHERE ProjectID = ? AND FindingKey = ?"),
             {projectId, finding.Key()});
    Db::Exec(userDb,
             QStringLiteral("INSERT INTO Sys_CheckAccepted (ProjectID, FindingKey, CheckName, FoundText, UserID, AcceptedAt) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {projectId, finding.Key(), finding.check, finding.text.left(500), userId,
              QDateTime::currentDateTime().toString(Qt::ISODate)});
    transaction.commit();
}

} // namespace ProjectCheck
