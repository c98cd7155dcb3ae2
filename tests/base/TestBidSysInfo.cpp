/*
 * Tests TBidSysInfo against a temporary installation root from BaseFixture, covering its derived
 * paths, the GL_CB settings file and the per-user UISet text kept in the user database. Settings
 * tests go through ReadRegString, WriteRegString and LoadSettings, then check the disk with an
 * independent QSettings read. A damaged or unwritable file gives defaults on read, while writes
 * raise TBidError and leave its bytes as they were. UISet tests go through LoadUISettings and
 * SaveUISettings, or feed text straight to ReadUISetText, and read the stored column back with
 * storedUISet(). The export password is never stored in clear, and only the same user with the
 * same login password gets it back; otherwise RecoverWordPassword asks for it again.
 */
#include "BaseFixture.h"

#include "base/SecretWrap.h"
#include "support/ScriptedPrompt.h"
#include "platform/core/BidError.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QSettings>

#include <optional>

namespace {

// The exact bytes expected in the UISet column once defaults are stored: CRLF before the element
// and before its closing tag, every Show flag 1, layout 0 and no password. They are compared byte
// for byte, so attribute order and line endings matter.
const QByteArray kDefaultUISet =
    "\r\n<UISet ShowToolBar=\"1\" ShowStatusBar=\"1\" ShowSysLib=\"1\" ShowUserLib=\"1\" "
    "ShowOperateHint=\"1\" ResLayoutStyle=\"0\" AddPassword=\"0\" WordPassword=\"\">\r\n</UISet>";

// Reads a GL_CB key with a fresh QSettings, not through TBidSysInfo, so a test sees what actually
// reached the file; a missing key gives an empty string.
QString readIni(const QString &file, const QString &key)
{
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("GL_CB/") + key).toString();
}

} // namespace

using SysInfoTest = BaseFixture;

// Every path is derived from the constructor's root. ExePath carries the trailing slash, so Data
// and Template are appended without one, while the library file adds its own slash after DataPath.
TEST_F(SysInfoTest, PathsFollowTheInstallationRoot)
{
    TBidSysInfo info(root.path());
    EXPECT_TRUE(info.ExePath().endsWith(u'/'));
    EXPECT_EQ(info.DataPath(), info.ExePath() + QStringLiteral("Data"));
    EXPECT_EQ(info.TemplatePath(), info.ExePath() + QStringLiteral("Template"));
    EXPECT_TRUE(info.TempPath().endsWith(u'/'));
    EXPECT_EQ(info.DefaultSysLibFile(), info.DataPath() + QStringLiteral("/Bid_SysLib.db"));
}

// With no settings file yet, LoadSettings takes DefaultSysLibFile and also writes it, which the
// second check reads back from disk.
TEST_F(SysInfoTest, FirstRunStoresTheDefaultLibraryLocation)
{
    TBidSysInfo info(root.path());
    info.LoadSettings();
    EXPECT_EQ(info.ResLibFileName, info.DefaultSysLibFile());
    EXPECT_EQ(readIni(info.SettingsFile(), QStringLiteral("ResLibFileName")), info.DefaultSysLibFile());
}

TEST_F(SysInfoTest, BlankValueIsReplacedByTheDefaultAndWrittenBack)
{
    TBidSysInfo info(root.path());
    // Three spaces count as no value: ReadRegString returns its default argument and stores it in
    // place of the blank.
    info.WriteRegString(QStringLiteral("ResLibFileName"), QStringLiteral("   "));
    EXPECT_EQ(info.ReadRegString(QStringLiteral("ResLibFileName"), QStringLiteral("/x/y.db")),
              QStringLiteral("/x/y.db"));
    EXPECT_EQ(readIni(info.SettingsFile(), QStringLiteral("ResLibFileName")), QStringLiteral("/x/y.db"));
    // A value that is there is returned as read, untrimmed.
    info.WriteRegString(QStringLiteral("QuarixDBFile"), QStringLiteral(" /a b.db "));
    EXPECT_EQ(info.ReadRegString(QStringLiteral("QuarixDBFile"), QString()), QStringLiteral(" /a b.db "));
}

TEST_F(SysInfoTest, DamagedSettingsFileGivesDefaultsAndIsNeverOverwritten)
{
    TBidSysInfo info(root.path());
    QByteArray junk;
    // 4096 bytes over all byte values, headed by an unclosed group bracket, an unterminated quote
    // and control bytes, so nothing in the file parses as settings.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) % 256));
    junk.prepend("[GL_CB\nResLibFileName=\"unterminated\n\x01\x02");
    QFile f(info.SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk);
    f.close();

    // Damage is detected before loading; LoadSettings then uses defaults and, unlike the first
    // run, writes nothing back, as the closing byte comparison proves.
    EXPECT_TRUE(info.SettingsFileDamaged());
    info.LoadSettings();
    EXPECT_EQ(info.ResLibFileName, info.DefaultSysLibFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

TEST_F(SysInfoTest, UnwritableRootReadsDefaultsWithoutComplaint)
{
    // The root does not exist, so the file can be neither read nor created; loading must still
    // give the default without throwing.
    TBidSysInfo info(root.filePath(QStringLiteral("missing/deeper")));
    info.LoadSettings();
    EXPECT_EQ(info.ResLibFileName, info.DefaultSysLibFile());
}

TEST_F(SysInfoTest, NullUISetGivesDefaultsAndStoresTheDefaultText)
{
    TBidSysInfo info(root.path());
    // User 1 has a row whose UISet is NULL: every flag takes its default and kDefaultUISet is
    // written into that row.
    info.LoadUISettings(userDb(), 1, QString());
    EXPECT_TRUE(info.ShowToolBar() && info.ShowStatusBar() && info.ShowSysLib() && info.ShowUserLib());
    EXPECT_TRUE(info.ShowOperateHint);
    EXPECT_EQ(info.ResLayoutStyle(), 0);
    EXPECT_FALSE(info.AddPassword);
    EXPECT_EQ(storedUISet().toByteArray(), kDefaultUISet);
}

TEST_F(SysInfoTest, MissingUserRowKeepsDefaultsAndStoresNothing)
{
    TBidSysInfo info(root.path());
    // Set to 2 first, so the later check shows that LoadUISettings resets to defaults even when
    // user 42 has no row, and creates none.
    info.SetResLayoutStyle(2);
    info.LoadUISettings(userDb(), 42, QString());
    EXPECT_EQ(info.ResLayoutStyle(), 0);
    EXPECT_TRUE(storedUISet().isNull());
}

// Each case reads fresh text on a fresh object. An absent attribute reads as false, not its
// default; ShowOperateHint defaults to true yet reads false in the first case. Only 1 is true,
// ResLayoutStyle is kept as written (5), and the element is found below another root, with names
// matched in any case.
TEST_F(SysInfoTest, StoredSettingsAreReadAttributeByAttribute)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        bool toolBar, operateHint;
        int layout;
    } cases[] = {
        {"missing hint reads false", "<UISet ShowToolBar=\"1\"/>", true, false, 0},
        {"layout 5 kept", "<UISet ShowOperateHint=\"1\" ResLayoutStyle=\"5\"/>", false, true, 5},
        {"2 is not true", "<UISet ShowToolBar=\"2\" ShowOperateHint=\"1\"/>", false, true, 0},
        {"nested, case ignored", "<MyRoot><uiset SHOWTOOLBAR=\"1\" ResLayoutStyle=\"1\"></uiset></MyRoot>", true,
         false, 1},
    };
    for (const Case &c : cases) {
        TBidSysInfo info(root.path());
        info.ReadUISetText(c.text, 1, QString());
        EXPECT_EQ(info.ShowToolBar(), c.toolBar) << c.name;
        EXPECT_EQ(info.ShowOperateHint, c.operateHint) << c.name;
        EXPECT_EQ(info.ResLayoutStyle(), c.layout) << c.name;
    }
}

TEST_F(SysInfoTest, BadStoredSettingsRaiseTheReadersMessage)
{
    TBidSysInfo info(root.path());
    try {
        // A non-integer raises TBidError whose message must match exactly; truncated XML raises
        // TBidError too.
        info.ReadUISetText("<UISet ShowToolBar=\"yes\"/>", 1, QString());
        FAIL() << "no error";
    } catch (const TBidError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Param [ShowToolBar] does not contain a valide integer"));
    }
    EXPECT_THROW(info.ReadUISetText("<UISet", 1, QString()), TBidError);
}

TEST_F(SysInfoTest, SavedSettingsRoundTripAndThePasswordIsSealed)
{
    TBidSysInfo info(root.path());
    info.SetShowSysLib(false);
    info.SetResLayoutStyle(2);
    info.AddPassword = true;
    info.WordPassword = QStringLiteral(u"Secret&\"<标书>");
    // Saved for user 1 under login password login-pw. The flags stay readable in their fixed order
    // while the password does not appear. Reloading with the same user and login password returns
    // every value, including the &, quote, < and non-ASCII characters that XML must escape.
    info.SaveUISettings(userDb(), 1, QStringLiteral("login-pw"));

    const QByteArray stored = storedUISet().toByteArray();
    EXPECT_FALSE(stored.contains("Secret"));
    EXPECT_TRUE(stored.startsWith("\r\n<UISet ShowToolBar=\"1\" ShowStatusBar=\"1\" ShowSysLib=\"0\""));

    TBidSysInfo again(root.path());
    again.LoadUISettings(userDb(), 1, QStringLiteral("login-pw"));
    EXPECT_FALSE(again.ShowSysLib());
    EXPECT_EQ(again.ResLayoutStyle(), 2);
    EXPECT_TRUE(again.AddPassword);
    EXPECT_EQ(again.WordPassword, QStringLiteral(u"Secret&\"<标书>"));

    // Another login password (the administrator cleared it) cannot open it.
    TBidSysInfo other(root.path());
    other.LoadUISettings(userDb(), 1, QString());
    EXPECT_EQ(other.WordPassword, QString());
    // Nor can another user with the same password.
    EXPECT_FALSE(SecretWrap::Unwrap(SecretWrap::Wrap(QStringLiteral("x"), QStringLiteral("p"), 1),
                                    QStringLiteral("p"), 2)
                     .has_value());
}

TEST_F(SysInfoTest, AClearPasswordFromAnEarlierInstallationIsSealedAtTheNextSave)
{
    TBidSysInfo info(root.path());
    // Older text may hold WordPassword in clear; it is read with entities resolved (&amp; gives
    // &), and the next save stores it sealed.
    info.ReadUISetText("<UISet AddPassword=\"1\" WordPassword=\"old&amp;pw\"/>", 1, QString());
    EXPECT_EQ(info.WordPassword, QStringLiteral("old&pw"));
    info.SaveUISettings(userDb(), 1, QString());
    EXPECT_FALSE(storedUISet().toByteArray().contains("old"));
}

TEST_F(SysInfoTest, ASettingThatCannotBeStoredIsReportedNotDropped)
{
    TBidSysInfo info(root.path());
    // A damaged settings file is refused and stays exactly as it was.
    QFile f(info.SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[GL_CB]\n\x01\x02 junk");
    f.close();
    try {
        // Writes never fail silently: the damaged file makes WriteRegString throw with the
        // damaged-file notice, and the file keeps its bytes.
        info.WriteRegString(QStringLiteral("QuarixDBFile"), QStringLiteral("/a.db"));
        ADD_FAILURE() << "a write into a damaged settings file passed as done";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"系统设置文件已损坏，设置未能保存"))) << e.message().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[GL_CB]\n\x01\x02 junk"));
    f.close();

    // A settings file that cannot be written (here a folder has its name, so
    // that no rights let it be written): told, and reading gives the default.
    QFile::remove(info.SettingsFile());
    // A folder now sits at the settings path, so writing throws while reading still returns the
    // default argument.
    ASSERT_TRUE(QDir().mkpath(info.SettingsFile()));
    EXPECT_THROW(info.WriteRegString(QStringLiteral("ResLibFileName"), QStringLiteral("/new.db")), TBidError);
    EXPECT_EQ(info.ReadRegString(QStringLiteral("QuarixDBFile"), QStringLiteral("/d.db")), QStringLiteral("/d.db"));
}

TEST_F(SysInfoTest, AnExportPasswordLostByAPasswordResetIsAskedForAgain)
{
    // Stored while the user's login password was "old".
    {
        TBidSysInfo info(root.path());
        info.AddPassword = true;
        info.WordPassword = QStringLiteral("Bid-2024");
        // Sealed under login password old; each case then loads with an empty login password, as
        // after an administrator reset.
        info.SaveUISettings(userDb(), 1, QStringLiteral("old"));
    }
    struct Case
    {
        const char *name;
        std::optional<QString> typed;
        bool recovered;
        QString password;
    } cases[] = {
        {"typed again", QStringLiteral("New-Pw"), true, QStringLiteral("New-Pw")},
        {"cancelled", std::nullopt, false, QString()},
        {"blank", QStringLiteral("   "), false, QString()},
    };
    const QVariant sealedUnderOld = storedUISet();
    for (const Case &c : cases) {
        // Each case restores the row sealed under old. A typed password is kept and stored at once
        // under the current login password; a cancel (nullopt) or a blank entry returns false and
        // ends with the message that exports cannot be encrypted.
        Db::Exec(userDb(), QStringLiteral("UPDATE SYS_BidUser SET UISet = ? WHERE UserID = 1"), {sealedUnderOld});
        // The administrator cleared the login password: the seal no longer opens.
        TScriptedPrompt prompt;
        TBidSysInfo info(root.path());
        info.LoadUISettings(userDb(), 1, QString());
        EXPECT_TRUE(info.AddPassword) << c.name;
        EXPECT_TRUE(info.WordPasswordLost) << c.name;
        EXPECT_TRUE(info.WordPassword.isEmpty()) << c.name;

        prompt.nextInput(c.typed);
        EXPECT_EQ(info.RecoverWordPassword(userDb(), 1, QString()), c.recovered) << c.name;
        // Every case shows at least two messages, the first a warning that the encryption password
        // was invalidated.
        ASSERT_GE(prompt.shown().size(), 2) << c.name;
        EXPECT_EQ(prompt.shown()[0].icon, TMsgIcon::Warning) << c.name;
        EXPECT_TRUE(prompt.shown()[0].text.contains(QStringLiteral(u"加密密码因此失效"))) << c.name;
        EXPECT_EQ(info.WordPassword, c.password) << c.name;
        if (c.recovered) {
            // Stored at once, sealed under the current login password.
            TBidSysInfo again(root.path());
            again.LoadUISettings(userDb(), 1, QString());
            EXPECT_EQ(again.WordPassword, c.password) << c.name;
            EXPECT_FALSE(again.WordPasswordLost) << c.name;
        } else {
            EXPECT_TRUE(prompt.lastText().contains(QStringLiteral(u"导出的标书将不能加密"))) << c.name;
        }
    }
    // Nothing to ask when exports are not protected.
    TScriptedPrompt prompt;
    TBidSysInfo info(root.path());
    info.AddPassword = false;
    // With AddPassword off there is nothing to recover: true is returned and nothing is shown.
    EXPECT_TRUE(info.RecoverWordPassword(userDb(), 1, QString()));
    EXPECT_TRUE(prompt.shown().isEmpty());
}
