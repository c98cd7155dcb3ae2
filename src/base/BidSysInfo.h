#pragma once

#include <QString>

class QSqlDatabase;

// The settings object of the program: the folders and files of the
// installation, the machine-wide settings (kept in the installation's
// settings file, value names as always) and the logged-in user's interface
// settings (kept in that user's row, column UISet).
class TBidSysInfo
{
public:
    // `root` is the installation root (see InstallationRoot()).
    explicit TBidSysInfo(const QString &root);

    // $TENDRIX_HOME when set, otherwise the XDG data folder's "tendrix".
    static QString InstallationRoot();

    QString ExePath() const { return m_exePath; }         // with a trailing separator
    QString DataPath() const { return m_exePath + QStringLiteral("Data"); }
    QString TemplatePath() const { return m_exePath + QStringLiteral("Template"); }
    QString StyleLibPath() const { return m_exePath + QStringLiteral(u"标书样式库"); }
    QString TempPath() const;                              // with a trailing separator
    QString HelpFile() const;
    QString SettingsFile() const { return m_exePath + QStringLiteral("settings.ini"); }
    QString DefaultSysLibFile() const { return DataPath() + QStringLiteral("/Bid_SysLib.db"); }
    QString UserLibFile() const { return DataPath() + QStringLiteral("/Bid_UserLib.db"); }

    // Machine-wide settings.
    void LoadSettings();
    void SaveSettings(const QSqlDatabase &userDb, int userId, const QString &loginPassword);
    QString ReadRegString(const QString &name, const QString &defaultValue);
    // Raises TBidError when the value cannot be stored (damaged or unwritable
    // settings file); nothing fails silently.
    void WriteRegString(const QString &name, const QString &value);
    // True when the settings file exists but cannot be read as settings; it is
    // then neither read nor overwritten.
    bool SettingsFileDamaged() const;

    QString ResLibFileName;

    // Interface settings of the logged-in user.
    bool ShowToolBar() const { return m_showToolBar; }
    bool ShowStatusBar() const { return m_showStatusBar; }
    bool ShowSysLib() const { return m_showSysLib; }
    bool ShowUserLib() const { return m_showUserLib; }
    int ResLayoutStyle() const { return m_resLayoutStyle; }
    void SetShowToolBar(bool value) { if (m_showToolBar != value) m_showToolBar = value; }
    void SetShowStatusBar(bool value) { if (m_showStatusBar != value) m_showStatusBar = value; }
    void SetShowSysLib(bool value) { if (m_showSysLib != value) m_showSysLib = value; }
    void SetShowUserLib(bool value) { if (m_showUserLib != value) m_showUserLib = value; }
    void SetResLayoutStyle(int value) { if (m_resLayoutStyle != value) m_resLayoutStyle = value; }
    bool ShowOperateHint = true;
    bool AddPassword = false;
    QString WordPassword;
    // True when the stored WordPassword was sealed under a login password the
    // user no longer has (an administrator cleared it): it is lost, and
    // WordPassword is empty until the user types it again.
    bool WordPasswordLost = false;

    // After LoadUISettings: when exported documents are to be protected but
    // their password was lost, tells the user and asks for it again; a
    // password typed is stored at once. True when a password is there to
    // protect with (or none is needed).
    bool RecoverWordPassword(const QSqlDatabase &userDb, int userId, const QString &loginPassword);

    // Reads the user's settings from the row of `userId`; a missing row keeps
    // the defaults, a null UISet stores the defaults. `loginPassword` unlocks the
    // stored WordPassword. Raises TBidError when the stored text does not parse.
    void LoadUISettings(const QSqlDatabase &userDb, int userId, const QString &loginPassword);
    void SaveUISettings(const QSqlDatabase &userDb, int userId, const QString &loginPassword);

    // The stored UISet text (GB18030 bytes) of the current settings, and the
    // reading of such a text into the settings.
    QByteArray UISetText(int userId, const QString &loginPassword) const;
    void ReadUISetText(const QByteArray &text, int userId, const QString &loginPassword);

private:
    void SetUIDefaults();

    QString m_exePath;
    bool m_showToolBar = true;
    bool m_showStatusBar = true;
    bool m_showSysLib = true;
    bool m_showUserLib = true;
    int m_resLayoutStyle = 0;
};
