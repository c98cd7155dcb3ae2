/*
 * Tests the user account store against a fresh installation root per test: adding, listing,
 * renaming and deleting users with their six standard boxes, and setting, clearing and checking
 * passwords. The fixture reads and writes the user table with raw SQL next to the TUserAccounts
 * calls, so each test checks what is really stored. ErrorOf turns a thrown TBidError into its
 * message so refusals can be compared as text. ExpectOnlyHashesStored scans every user row after a
 * sequence of operations to check that no password is stored in clear or in the legacy scrambled
 * form.
 */
#include "UsersTestRoot.h"

#include "base/SecretWrap.h"
#include "platform/core/BidError.h"
#include "users/PasswordHash.h"
#include "users/UserAccounts.h"

#include <gtest/gtest.h>

#include <sodium.h>

namespace {

// Name of the administrator row that the user library schema seeds as user 1.
const QString kAdmin = QStringLiteral(u"系统管理员");

class UserAccountsTest : public ::testing::Test
{
protected:
    TUsersTestRoot root;
    // Declared after root, so it is built after the databases exist and destroyed before them.
    TUserAccounts accounts{root.Data()};

    // Runs a counting query on the user database and returns its first column as an int.
    int Count(const QString &sql, const QVariantList &values = {})
    {
        return Db::Scalar(root.Db(), sql, values).toInt();
    }

    // Returns an empty string when the action does not throw; exceptions of any type other than
    // TBidError are not caught.
    std::string ErrorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const TBidError &e) {
            return e.message().toStdString();
        }
        return {};
    }

    // No row may hold a password in clear or scrambled: only empty values and hashes.
    void ExpectOnlyHashesStored(const QStringList &passwordsUsed)
    {
        QSqlQuery q = Db::Exec(root.Db(), QStringLiteral("SELECT UserName, UserPW FROM SYS_BidUser"));
        while (q.next()) {
            const QString stored = q.value(1).toString();
            EXPECT_TRUE(stored.isEmpty() || PasswordHash::IsHash(stored))
                << q.value(0).toString().toStdString() << ": " << stored.toStdString();
            for (const QString &pw : passwordsUsed) {
                // A blank password would be "contained" in every string, so such entries are
                // skipped.
                if (pw.trimmed().isEmpty())
                    continue;
                EXPECT_FALSE(stored.contains(pw.trimmed())) << pw.toStdString();
                // The legacy scramble of the trimmed password must not appear either, since that
                // form can be reversed.
                EXPECT_FALSE(stored.contains(QString::fromLatin1(EncodePassword(pw.trimmed()))));
            }
        }
    }
};

} // namespace

// Users come back in table order, not sorted by name: the administrator first, then Bob before
// alice because Bob was added first.
TEST_F(UserAccountsTest, ListsUsersInTableOrderAndFindsNamesExactly)
{
    const int b = accounts.AddUser(QStringLiteral("Bob"), QStringLiteral(u"投标部"));
    const int a = accounts.AddUser(QStringLiteral("alice"), QString());
    const QList<TUserRow> users = accounts.Users();
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users[0].UserName, kAdmin);
    EXPECT_TRUE(users[0].IsSys);
    EXPECT_EQ(users[1].UserID, b);
    EXPECT_EQ(users[1].UserSM, QStringLiteral(u"投标部"));
    EXPECT_EQ(users[2].UserID, a);

    // Name lookup is exact: a different case or a trailing blank finds nothing.
    EXPECT_EQ(accounts.FindByName(QStringLiteral("Bob"))->UserID, b);
    EXPECT_FALSE(accounts.FindByName(QStringLiteral("bob")));
    EXPECT_FALSE(accounts.FindByName(QStringLiteral("Bob ")));
    EXPECT_EQ(accounts.FindByID(a)->UserName, QStringLiteral("alice"));
    EXPECT_FALSE(accounts.FindByID(999));
}

TEST_F(UserAccountsTest, NewUserGetsTheSixStandardBoxesAndNoPassword)
{
    // The name is trimmed before it is stored, while the remark is kept with its blanks.
    const int id = accounts.AddUser(QStringLiteral(u"  张工  "), QStringLiteral(u" 备注 "));
    const TUserRow user = *accounts.FindByID(id);
    EXPECT_EQ(user.UserName, QStringLiteral(u"张工")); // trimmed like the check
    EXPECT_EQ(user.UserSM, QStringLiteral(u" 备注 "));
    EXPECT_FALSE(user.IsSys);
    EXPECT_FALSE(accounts.HasPassword(id));
    // A user without a password passes the login check with an empty input.
    EXPECT_TRUE(accounts.CheckLogin(id, QString()));

    root.Data().SelectUserBoxes(id);
    const QList<TBoxRow> boxes = root.Data().UserBoxes();
    struct Expected
    {
        int boxId;
        const char16_t *name;
        bool show;
    };
    // Boxes 1 to 3 are shown and 4 to 6 hidden; each has its name repeated as its remark and an
    // InOrder equal to its BoxID.
    const Expected expected[] = {{1, u"当前标书箱", true}, {2, u"素材箱", true}, {3, u"回收箱", true},
                                 {4, u"共享箱", false},    {5, u"存档箱", false}, {6, u"模板箱", false}};
    ASSERT_EQ(boxes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromUtf16(expected[i].name);
        EXPECT_EQ(boxes[i].UserID, id);
        EXPECT_EQ(boxes[i].BoxID, expected[i].boxId);
        EXPECT_EQ(boxes[i].Name, name);
        EXPECT_EQ(boxes[i].SM, name);
        EXPECT_EQ(boxes[i].Show, expected[i].show) << i;
        EXPECT_EQ(boxes[i].InOrder, i + 1);
        EXPECT_TRUE(boxes[i].IsSys);
    }
    // No box holds StructData yet, so the user counts as having no saved data.
    EXPECT_EQ(accounts.SavedBoxCount(id), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = ? AND StructData IS NULL"),
                    {id}),
              6);
}

// The administrator is user 1, so the next user gets ID 2; the stray row takes BoxID 3 for that
// ID, and that insert collides.
TEST_F(UserAccountsTest, AddingIsOneTransaction)
{
    // A stray box row in the way of the next user's boxes makes the third box fail.
    Db::Exec(root.Db(), QStringLiteral(u"INSERT INTO Sys_UserBox (UserID, BoxID, Name) VALUES (2, 3, '残留')"));
    EXPECT_THROW(accounts.AddUser(QStringLiteral("carol"), QString()), TBidError);
    EXPECT_FALSE(accounts.FindByName(QStringLiteral("carol")));
    // Only the stray row remains for user 2, so boxes 1 and 2 written before the failure were
    // rolled back along with the user row.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = 2")), 1);
}

TEST_F(UserAccountsTest, NamesMustBeGivenAndUnused)
{
    const int bob = accounts.AddUser(QStringLiteral("bob"), QString());
    // A name made only of blanks is empty after trimming and is refused.
    EXPECT_EQ(ErrorOf([&] { accounts.AddUser(QStringLiteral("   "), QString()); }), "用户名不能为空!");
    EXPECT_EQ(ErrorOf([&] { accounts.AddUser(kAdmin, QString()); }), "用户名重复!请输入新的用户名.");
    // " bob " trims to an existing name, so the duplicate check runs on the trimmed name.
    EXPECT_EQ(ErrorOf([&] { accounts.AddUser(QStringLiteral(" bob "), QString()); }),
              "用户名重复!请输入新的用户名.");
    // Two users remain, the administrator and bob, so none of the refused adds left a row.
    EXPECT_EQ(accounts.Users().size(), 2);

    // Editing: the user's own name is no duplicate; another user's is.
    EXPECT_NO_THROW(accounts.EditUser(bob, QStringLiteral("bob"), QStringLiteral(u"新备注")));
    EXPECT_EQ(accounts.FindByID(bob)->UserSM, QStringLiteral(u"新备注"));
    EXPECT_EQ(ErrorOf([&] { accounts.EditUser(bob, kAdmin, QString()); }), "用户名重复!请输入新的用户名.");
    EXPECT_EQ(ErrorOf([&] { accounts.EditUser(bob, QString(), QString()); }), "用户名不能为空!");
    accounts.EditUser(bob, QStringLiteral(" Robert "), QString());
    EXPECT_EQ(accounts.FindByID(bob)->UserName, QStringLiteral("Robert"));
    // After the rename the old name is free, and NameTaken ignores the user passed as its second
    // argument.
    EXPECT_FALSE(accounts.NameTaken(QStringLiteral("bob")));
    EXPECT_TRUE(accounts.NameTaken(QStringLiteral("Robert")));
    EXPECT_FALSE(accounts.NameTaken(QStringLiteral("Robert"), bob));
}

TEST_F(UserAccountsTest, DeleteRules)
{
    const int plain = accounts.AddUser(QStringLiteral("plain"), QString());
    const int busy = accounts.AddUser(QStringLiteral("busy"), QString());
    // Filling the StructData of one box marks the user as having saved data.
    Db::Exec(root.Db(), QStringLiteral("UPDATE Sys_UserBox SET StructData = ? WHERE UserID = ? AND BoxID = 2"),
             {QByteArrayLiteral("<Tree/>"), busy});

    // User 1, the administrator, can never be deleted.
    EXPECT_EQ(ErrorOf([&] { accounts.DeleteUser(1); }), "不能删除系统管理员！");
    EXPECT_EQ(accounts.SavedBoxCount(busy), 1);
    EXPECT_EQ(ErrorOf([&] { accounts.DeleteUser(busy); }), "当前用户已挂接有数据，不能删除。");
    EXPECT_TRUE(accounts.FindByID(busy));
    // The refused delete keeps all six of the busy user's boxes.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = ?"), {busy}), 6);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = 1")), 6);

    accounts.DeleteUser(plain);
    EXPECT_FALSE(accounts.FindByID(plain));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = ?"), {plain}), 0);
    // 12 are left: the administrator's six plus the busy user's six.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Sys_UserBox")), 12);
    // A second delete of the same ID reports that the user no longer exists.
    EXPECT_EQ(ErrorOf([&] { accounts.DeleteUser(plain); }), "该用户已不存在。");
}

// The trigger makes every box delete abort; since the user row is still there afterwards, the user
// and the box deletes commit or fail together.
TEST_F(UserAccountsTest, DeletingTheUserAndItsBoxesIsOneTransaction)
{
    const int id = accounts.AddUser(QStringLiteral("dave"), QString());
    // The box rows cannot be removed: the user's row must stay as well.
    Db::Exec(root.Db(), QStringLiteral("CREATE TRIGGER keep_boxes BEFORE DELETE ON Sys_UserBox "
                                       "BEGIN SELECT RAISE(ABORT, 'boxes are locked'); END"));
    EXPECT_THROW(accounts.DeleteUser(id), TBidError);
    EXPECT_TRUE(accounts.FindByID(id));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Sys_UserBox WHERE UserID = ?"), {id}), 6);
}

TEST_F(UserAccountsTest, ChangedPasswordIsStoredTrimmedAsHashAndComparedExactly)
{
    const int id = accounts.AddUser(QStringLiteral("erin"), QString());
    // The password is trimmed at both ends before hashing; the blank inside it stays and is
    // returned.
    EXPECT_EQ(accounts.ChangePassword(id, QStringLiteral("  Pa ss1 ")), QStringLiteral("Pa ss1"));
    EXPECT_TRUE(PasswordHash::IsHash(root.StoredPassword(id).toString()));
    EXPECT_TRUE(accounts.HasPassword(id));
    EXPECT_TRUE(accounts.CheckLogin(id, QStringLiteral("Pa ss1")));
    // The login check does not trim: the untrimmed original, a trailing blank, another case and an
    // empty input are all refused.
    for (const QString &wrong : {QStringLiteral("  Pa ss1 "), QStringLiteral("Pa ss1 "), QStringLiteral("pa ss1"),
                                 QStringLiteral("Pass1"), QString()})
        EXPECT_FALSE(accounts.CheckLogin(id, wrong)) << wrong.toStdString();

    // Only blanks: no password at all.
    EXPECT_EQ(accounts.ChangePassword(id, QStringLiteral("   ")), QString());
    // A password of only blanks is stored as an empty value, not as a hash of nothing.
    EXPECT_EQ(root.StoredPassword(id).toString(), QString());
    EXPECT_TRUE(accounts.CheckLogin(id, QString()));
    EXPECT_FALSE(accounts.CheckLogin(id, QStringLiteral(" ")));
}

// The settings sealed under the old password are sealed again with UISetText for the new one and
// written in the same call, so loading them with the new password gives back the secret.
TEST_F(UserAccountsTest, PasswordChangeWritesTheResealedSettingsWithIt)
{
    const int id = accounts.AddUser(QStringLiteral("fay"), QString());
    root.Info().WordPassword = QStringLiteral("doc-secret");
    root.Info().SaveUISettings(root.Db(), id, QString());

    accounts.ChangePassword(id, QStringLiteral("new1"), root.Info().UISetText(id, QStringLiteral("new1")));
    root.Info().WordPassword.clear();
    root.Info().LoadUISettings(root.Db(), id, QStringLiteral("new1"));
    EXPECT_EQ(root.Info().WordPassword, QStringLiteral("doc-secret"));
}

// Clearing leaves an empty value, so the old password is refused and an empty input is accepted.
TEST_F(UserAccountsTest, ClearingAPasswordLeavesNoPassword)
{
    const int id = accounts.AddUser(QStringLiteral("gus"), QString());
    accounts.ChangePassword(id, QStringLiteral("secret"));
    accounts.ClearPassword(id);
    EXPECT_FALSE(accounts.HasPassword(id));
    EXPECT_TRUE(accounts.CheckLogin(id, QString()));
    EXPECT_FALSE(accounts.CheckLogin(id, QStringLiteral("secret")));
    // Clearing is not limited to ordinary users; the administrator's password can be cleared too.
    accounts.ChangePassword(1, QStringLiteral("admin"));
    accounts.ClearPassword(1); // the system user's too
    EXPECT_TRUE(accounts.CheckLogin(1, QString()));
}

// The stored value is set directly in the legacy scrambled form.
TEST_F(UserAccountsTest, LegacyScrambledValueIsAcceptedOnceAndReplacedByAHash)
{
    const int id = accounts.AddUser(QStringLiteral("hal"), QString());
    const QString legacy = QString::fromLatin1(EncodePassword(QStringLiteral("Old12")));
    root.SetStoredPassword(id, legacy);

    // A wrong case fails, and the stored value stays as it was.
    EXPECT_FALSE(accounts.CheckLogin(id, QStringLiteral("old12")));
    EXPECT_EQ(root.StoredPassword(id).toString(), legacy); // a failed login changes nothing
    // Typing the stored scrambled text itself does not log in; only the original password does.
    EXPECT_FALSE(accounts.CheckLogin(id, legacy));

    // A correct legacy login writes an argon2id hash in place of the scrambled value.
    EXPECT_TRUE(accounts.CheckLogin(id, QStringLiteral("Old12")));
    const QString upgraded = root.StoredPassword(id).toString();
    EXPECT_TRUE(upgraded.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(accounts.CheckLogin(id, QStringLiteral("Old12")));
    EXPECT_EQ(root.StoredPassword(id).toString(), upgraded); // a current hash stays as it is
    EXPECT_FALSE(accounts.CheckLogin(id, legacy));

    // A legacy value kept as bytes, with a Chinese password.
    root.SetStoredPassword(1, EncodePassword(QStringLiteral(u"管理")));
    EXPECT_TRUE(accounts.CheckLogin(1, QStringLiteral(u"管理")));
    EXPECT_TRUE(PasswordHash::IsHash(root.StoredPassword(1).toString()));
    ExpectOnlyHashesStored({QStringLiteral("Old12"), QStringLiteral(u"管理")});
}

// A hash made with the minimum cost limits is accepted at login and then replaced by one with
// current parameters.
TEST_F(UserAccountsTest, HashWithOlderParametersIsRenewedAtLogin)
{
    ASSERT_GE(sodium_init(), 0);
    char weak[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str_alg(weak, "pw", 2, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN,
                                    crypto_pwhash_ALG_ARGON2ID13),
              0);
    root.SetStoredPassword(1, QString::fromLatin1(weak));
    EXPECT_TRUE(accounts.CheckLogin(1, QStringLiteral("pw")));
    const QString renewed = root.StoredPassword(1).toString();
    EXPECT_NE(renewed, QString::fromLatin1(weak));
    EXPECT_FALSE(PasswordHash::NeedsRehash(renewed));
    EXPECT_TRUE(accounts.CheckLogin(1, QStringLiteral("pw")));
}

// Runs edits, logins, password changes and a clear, then checks that every stored value is empty
// or a hash.
TEST_F(UserAccountsTest, NoOperationLeavesAPasswordReadable)
{
    const int a = accounts.AddUser(QStringLiteral("ivy"), QString());
    const int b = accounts.AddUser(QStringLiteral("jon"), QString());
    accounts.ChangePassword(a, QStringLiteral(" ivy-pw "));
    accounts.ChangePassword(b, QStringLiteral(u"乔恩密码"));
    accounts.EditUser(a, QStringLiteral("ivy2"), QStringLiteral("x"));
    accounts.CheckLogin(a, QStringLiteral("ivy-pw"));
    accounts.CheckLogin(b, QStringLiteral("wrong"));
    accounts.ChangePassword(1, QStringLiteral("root"));
    accounts.ClearPassword(b);
    ExpectOnlyHashesStored({QStringLiteral("ivy-pw"), QStringLiteral(u"乔恩密码"), QStringLiteral("root")});
}

// RunMaintenance closes the connections while its action runs and reopens them afterwards.
TEST_F(UserAccountsTest, MaintenanceReopensTheConnectionsEvenWhenItFails)
{
    bool closedDuringMaintenance = false;
    accounts.RunMaintenance([&] { closedDuringMaintenance = !root.Db().isOpen(); });
    EXPECT_TRUE(closedDuringMaintenance);
    EXPECT_EQ(accounts.Users().size(), 1);

    // When the action throws, the connections are reopened before the TBidError reaches the caller
    // with its message unchanged.
    EXPECT_EQ(ErrorOf([&] { accounts.RunMaintenance([] { throw TBidError(QStringLiteral(u"整理失败")); }); }),
              "整理失败");
    EXPECT_TRUE(root.Db().isOpen());
    EXPECT_TRUE(root.Data().conSysBidLib().isOpen());
    // Only the seeded administrator is there, and the list is still readable on the reopened
    // connection.
    EXPECT_EQ(accounts.Users().size(), 1);
}
