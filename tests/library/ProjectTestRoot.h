#pragma once

#include "BoxTestRoot.h"

#include "library/BidNodeKinds.h"
#include "library/TBidArchiversBox.h"
#include "library/TBidClipboard.h"
#include "library/TBidProjectBox.h"
#include "library/TBidProjectRows.h"
#include "library/TBidTemplateBox.h"

#include "platform/core/CommonProc.h"

#include <QDateTime>

// Libraries with the shipped document templates in place, and shorthands for
// projects, templates and file rows.
class ProjectTest : public BoxTest
{
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(info->TemplatePath());
        const QString share = qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/");
        for (const QString &name : {QStringLiteral("BlankDoc.docx"), QStringLiteral("ExcelDoc.xltx")})
            ASSERT_TRUE(QFile::copy(share + name, info->TemplatePath() + u'/' + name)) << name.toStdString();
    }

    TBidProjectBox *Projects() { return userLib->ProjectBox(); }
    TBidArchiversBox *Archive() { return userLib->ArchiversBox(); }
    TBidTemplateBox *Templates() { return userLib->TemplateBox(); }

    // The number of a shipped project type.
    int TypeId(const QString &name) { return ProjectRows::TypeIdOf(name).value_or(-1); }

    TBidNode *NewProject(const QString &name, const QDateTime &created, int typeId = 1, TBidNode *templ = nullptr)
    {
        TProjectInfo p;
        p.PrjName = name;
        p.PrjLXID = typeId;
        p.PrjUnit = QStringLiteral(u"第三建筑公司");
        p.CreateDate = created;
        for (size_t i = 0; i < p.Memos.size(); ++i)
            p.Memos[i] = QStringLiteral(u"备注%1").arg(i);
        return Projects()->CreateProject(p, templ);
    }

    // A title `caption` as the last child of `parent` (null: at the top level).
    static TBidNode *Title(TBidDataBox *box, TBidNode *parent, const QString &caption)
    {
        TBidNode *node = box->Tree()->AppendNode(parent, caption);
        node->SetNodeType(ntTitle);
        return node;
    }

    // A file node with `bytes` below `parent` of `box` (its last child).
    TBidNode *AddFile(TBidDataBox *box, TBidNode *parent, const QString &name, const QByteArray &bytes)
    {
        const QString path = WriteFile(files.path() + u'/' + name, bytes);
        box->Tree()->SetSelected(parent);
        return box->AddFileNode(path, fkWord, name);
    }

    // The stored bytes of a file row of the user library (inflated), empty without a row.
    QByteArray FileOf(int nodeId)
    {
        QByteArray stream;
        if (TBidDataBox::ReadFileRecord(1, nodeId, &stream, nullptr) < 0)
            return {};
        return CommonProc::Inflate(stream);
    }
    bool HasFileRow(int nodeId)
    {
        return Db::Scalar(UserDb(), QStringLiteral("SELECT count(*) FROM Sys_UserBidLib WHERE NodeID = ?"), {nodeId}).toInt() > 0;
    }

    static QDateTime Month(int year, int month, int day = 5)
    {
        return QDateTime(QDate(year, month, day), QTime(9, 30));
    }

    QTemporaryDir files;
};
