// The stored form of a user's interface settings: one UISet element written
// with the markup writer, read back with the markup reader.
#include "BidSysInfo.h"
#include "SecretWrap.h"

#include "platform/markup/TTagNode.h"
#include "platform/markup/TXMLStreamWriter.h"
#include "platform/markup/TXMLTagStringReader.h"

#include <QBuffer>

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
    if (SecretWrap::IsWrapped(stored)) {
        // A secret sealed under another login password (the administrator
        // cleared it) cannot be opened any more: the user types it again.
        WordPassword = SecretWrap::Unwrap(stored, loginPassword, userId).value_or(QString());
    } else {
        WordPassword = stored; // an earlier installation's clear value, sealed at the next save
    }
}
