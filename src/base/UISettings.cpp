// The stored form of a user's interface settings: one UISet element written
// with the markup writer, read back with the markup reader.
#include "BidSysInfo.h"
#include "SecretWrap.h"

#include "platform/core/Prompt.h"

#include "platform/markup/TTagNode.h"
#include "platform/markup/TXMLStreamWriter.h"
#include "platform/markup/TXMLTagStringReader.h"

#include <QBuffer>

#include <optional>

QByteArray TBidSysInfo::UISetText(int userId, const QString &loginPassword) const
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    TXMLStreamWriter writer(&buffer);
    writer.WriteTag("UISet", xtkStart, true);
    writer.WriteIntAttribute("ShowToolBar", m_showToolBar ? 1 : 0);
    writer.WriteIntAttribute("ShowStatusBar", m_showStatusBar ? 1 : 0);
    writer.WriteIntAttribute("ShowSysLib", m_showSysLib ? 1 : 0);
    writer.WriteIntAttribute("ShowUserLib", m_showUserLib ? 1 : 0);
    writer.WriteIntAttribute("ShowOperateHint", ShowOperateHint ? 1 : 0);
    writer.WriteIntAttribute("ResLayoutStyle", m_resLayoutStyle);
    writer.WriteIntAttribute("AddPassword", AddPassword ? 1 : 0);
    // The password for exported documents is kept sealed, never in clear.
    writer.WriteTextAttribute("WordPassword", SecretWrap::Wrap(WordPassword, loginPassword, userId));
    writer.CloseTag(xtkStart);
    writer.WriteTag("UISet", xtkEnd);
    return text;
}

void TBidSysInfo::ReadUISetText(const QByteArray &text, int userId, const QString &loginPassword)
{
    TTagNode root("MyUI");
    TXMLTagStringReader reader(text);
    reader.Parse(root);
    const TTagNode *set = root.FindTag("UISet");
    if (!set)
        return; // nothing stored: the defaults stay

    m_showToolBar = set->GetIntAttribute("ShowToolBar") == 1;
    m_showStatusBar = set->GetIntAttribute("ShowStatusBar") == 1;
    m_showSysLib = set->GetIntAttribute("ShowSysLib") == 1;
    m_showUserLib = set->GetIntAttribute("ShowUserLib") == 1;
    ShowOperateHint = set->GetIntAttribute("ShowOperateHint") == 1;
    m_resLayoutStyle = set->GetIntAttribute("ResLayoutStyle");
    AddPassword = set->GetIntAttribute("AddPassword") == 1;

    const QString stored = set->GetTextAttribute("WordPassword");
    WordPasswordLost = false;
    if (SecretWrap::IsWrapped(stored)) {
        // A secret sealed under another login password (the administrator
        // cleared it) cannot be opened any more: the user types it again.
        const std::optional<QString> opened = SecretWrap::Unwrap(stored, loginPassword, userId);
        WordPassword = opened.value_or(QString());
        WordPasswordLost = !opened;
    } else {
        WordPassword = stored; // an earlier installation's clear value, sealed at the next save
    }
}

bool TBidSysInfo::RecoverWordPassword(const QSqlDatabase &userDb, int userId, const QString &loginPassword)
{
    if (!AddPassword || !WordPassword.isEmpty())
        return true;
    if (WordPasswordLost)
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"您的登录密码已被系统管理员清空，导出标书时使用的加密密码因此失效，请重新输入。"),
                    TMsgIcon::Warning);
    const std::optional<QString> typed = Prompt().inputSecret(
        QStringLiteral(u"导出标书的加密密码"), QStringLiteral(u"导出标书时，系统自动加密文件（密码区分大小写）："), 15);
    if (!typed || typed->trimmed().isEmpty()) {
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"没有输入加密密码，导出的标书将不能加密。请到【系统设置】中重新输入加密密码。"),
                    TMsgIcon::Warning);
        return false;
    }
    WordPassword = typed->trimmed().left(15);
    WordPasswordLost = false;
    SaveUISettings(userDb, userId, loginPassword);
    return true;
}
