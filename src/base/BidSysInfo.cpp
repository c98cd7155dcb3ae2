#include "BidSysInfo.h"

#include "platform/core/BidError.h"
#include "platform/core/PrivateTemp.h"
#include "platform/core/TextCodec.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QFile>
#include <QStandardPaths>
#include <QSqlDatabase>

#include <optional>

namespace {

// The group that stands for the machine-wide registry key of the system.
const QString kGroup = QStringLiteral("GL_CB");

QString withSeparator(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace

TBidSysInfo::TBidSysInfo(const QString &root)
    : m_exePath(withSeparator(QDir::cleanPath(QFileInfo(root).absoluteFilePath())))
{
}

QString TBidSysInfo::InstallationRoot()
{
    const QString env = qEnvironmentVariable("TENDRIX_HOME");
    if (!env.trimmed().isEmpty())
        return env;
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.trimmed().isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/tendrix");
}

QString TBidSysInfo::TempPath() const
{
    // The run's private folder; empty when none can be made, so that no
    // working file ever lands in the shared temporary folder itself.
    const QString folder = PrivateTemp::RunFolder();
    return folder.isEmpty() ? QString() : withSeparator(folder);
}

QString TBidSysInfo::HelpFile() const
{
    return m_exePath + QStringLiteral("help/index.html");
}

bool TBidSysInfo::SettingsFileDamaged() const
{
    QFile file(SettingsFile());
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return false; // unreadable: reads give defaults, writes fail quietly
    // The file is plain UTF-8 text; anything else (binary junk, control
    // characters) is not a settings file we wrote, and is left as it is.
    const QByteArray bytes = file.readAll();
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            return true;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(bytes);
    if (decoder.hasError())
        return true;
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    return settings.status() == QSettings::FormatError;
}

QString TBidSysInfo::ReadRegString(const QString &name, const QString &defaultValue)
{
    if (SettingsFileDamaged())
        return defaultValue;
    QString value;
    {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        if (settings.status() != QSettings::NoError)
            return defaultValue;
        value = settings.value(kGroup + u'/' + name).toString();
    }
    if (value.trimmed().isEmpty()) {
        // Writing the default back only saves asking again; a settings file
        // that cannot be written still reads as the default.
        try {
            WriteRegString(name, defaultValue);
        } catch (const TBidError &) {
        }
        return defaultValue;
    }
    return value;
}

void TBidSysInfo::WriteRegString(const QString &name, const QString &value)
{
    // A damaged settings file is left as it is: nothing in it is lost.
    if (SettingsFileDamaged())
        throw TBidError(QStringLiteral(u"系统设置文件已损坏，设置未能保存（原文件保持不变）：") + SettingsFile());
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    if (settings.status() == QSettings::NoError) {
        settings.setValue(kGroup + u'/' + name, value);
        settings.sync();
    }
    if (settings.status() != QSettings::NoError)
        throw TBidError(QStringLiteral(u"系统设置未能保存，设置文件不能写入（请检查文件夹的写入权限和磁盘空间）：")
                        + SettingsFile());
}

void TBidSysInfo::LoadSettings()
{
    ResLibFileName = ReadRegString(QStringLiteral("ResLibFileName"), DefaultSysLibFile());
}

void TBidSysInfo::SaveSettings(const QSqlDatabase &userDb, int userId, const QString &loginPassword)
{
    // The user's own settings are stored even when the machine-wide ones
    // cannot be; then the failure is told.
    std::optional<TBidError> failed;
    try {
        WriteRegString(QStringLiteral("ResLibFileName"), ResLibFileName);
    } catch (const TBidError &e) {
        failed = e;
    }
    SaveUISettings(userDb, userId, loginPassword);
    if (failed)
        throw *failed;
}

void TBidSysInfo::SetUIDefaults()
{
    m_showToolBar = m_showStatusBar = m_showSysLib = m_showUserLib = true;
    ShowOperateHint = true;
    m_resLayoutStyle = 0;
    AddPassword = false;
}

void TBidSysInfo::LoadUISettings(const QSqlDatabase &userDb, int userId, const QString &loginPassword)
{
    SetUIDefaults();
    QSqlQuery row = Db::Exec(userDb, QStringLiteral("SELECT UISet FROM SYS_BidUser WHERE UserID = ?"),
                             {userId});
    if (!row.next())
        return;
    if (row.value(0).isNull()) {
        SaveUISettings(userDb, userId, loginPassword);
        return;
    }
    const QVariant stored = row.value(0);
    ReadUISetText(stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                            : TextCodec::toGb18030(stored.toString()),
                  userId, loginPassword);
}

void TBidSysInfo::SaveUISettings(const QSqlDatabase &userDb, int userId, const QString &loginPassword)
{
    const QByteArray text = UISetText(userId, loginPassword);
    Db::TWriteTransaction transaction(userDb);
    Db::Exec(userDb, QStringLiteral("UPDATE SYS_BidUser SET UISet = ? WHERE UserID = ?"), {text, userId});
    transaction.commit();
}
