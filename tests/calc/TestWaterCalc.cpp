// The water calculation: the numbers, the choice of Q, the refusals of the
// input fields and the scheme database.
#include "CalcTestRoot.h"

#include "calc/YSCalc.h"
#include "calc/YSDocument.h"
#include "platform/core/BidError.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"

#include <QSqlQuery>

namespace {

// The edge case of the handbook's first example: one object of 2880 × 10 with
// every coefficient 1.
TYSScheme OneObject()
{
    TYSScheme s = TdmYS::NewScheme();
    for (const char *f : {"SGXCK1", "SGXCK2", "SGXCT1"})
        s.Params.insert(QString::fromLatin1(f), 1.0);
    s.Params.insert(QStringLiteral("SGXCt"), 1);
    s.Site.append(Row({{u"YSName", QStringLiteral(u"浇筑混凝土全部用水")}, {u"Unit", QStringLiteral(u"m³")}, {u"DE", 10.0},
                       {u"Quantity", 2880.0}}));
    s.Head.insert(QStringLiteral("V"), 2.0);
    return s;
}

QString Calc2(float v)
{
    return QString::asprintf("%.2f", double(v));
}

QString FailureOf(const TYSScheme &s)
{
    try {
        YSCalc::Calculate(s);
    } catch (const TBidError &e) {
        return e.message();
    }
    return QString();
}

// Each block below adds inputs to the same scheme and recalculates, so later checks also depend on
// every field set before them.
TEST(WaterCalc, TheHandbookExamples)
{
    TYSScheme s = OneObject();
    // With SGJX and SGJXBL both set, q2 is a share of q1: SGJXRate 5 turns q1 = 1.00 into the
    // expected q2 = 0.05, and S = 1.00 + 0.05 = 1.05.
    s.Head.insert(QStringLiteral("SGJX"), 1);
    s.Head.insert(QStringLiteral("SGJXBL"), 1);
    s.Head.insert(QStringLiteral("SGJXRate"), 5.0);
    TYSResult r = YSCalc::Calculate(s);
    EXPECT_EQ(Calc2(r.q1), QStringLiteral("1.00"));
    EXPECT_EQ(Calc2(r.q2), QStringLiteral("0.05"));
    EXPECT_EQ(Calc2(r.S), QStringLiteral("1.05"));
    // q3 and q4 are exactly zero because neither living item has been switched on yet.
    EXPECT_EQ(r.q3, 0.0f);
    EXPECT_EQ(r.q4, 0.0f);

    // Q = 20 (the fire water of a small site) with V = 2.
    s.Params.insert(QStringLiteral("XFYSMJ"), 3.0);
    // With XFYSMJ at 3, S = 1.05 is below the fire water of 20, so Q is 20; the expected d of
    // 0.11284 equals √(4 × 0.020 / (π × 2)), with Q in m³/s and V = 2.
    r = YSCalc::Calculate(s);
    EXPECT_EQ(r.Rule, TYSResult::QIsFire);
    EXPECT_EQ(Calc2(r.Q), QStringLiteral("20.00"));
    EXPECT_EQ(QString::asprintf("%.5f", double(r.d)), QStringLiteral("0.11284"));
    // The result text puts Q with two decimals and d with five on two lines joined by CRLF.
    EXPECT_EQ(YSCalc::ResultText(r), QStringLiteral(u"总的用水量（L/S）：20.00\r\n主干管径（m）：0.11284"));

    // The two living waters from their own formulas.
    s.Head.insert(QStringLiteral("SHSG"), 1);
    // SHSG and SHJM are switched on without their BL share flags, so q3 and q4 come from the K,
    // RS, DE and BS fields set next.
    s.Head.insert(QStringLiteral("SHJM"), 1);
    s.Params.insert(QStringLiteral("SHSGK"), 1.4);
    s.Params.insert(QStringLiteral("SHSGRS"), 300);
    s.Params.insert(QStringLiteral("SHSGDE"), 40.0);
    s.Params.insert(QStringLiteral("SHSGBS"), 2);
    s.Params.insert(QStringLiteral("SHJMK"), 2.5);
    s.Params.insert(QStringLiteral("SHJMRS"), 1000);
    s.Params.insert(QStringLiteral("SHJMDE"), 110.0);
    r = YSCalc::Calculate(s);
    EXPECT_EQ(Calc2(r.q3), QStringLiteral("0.29")); // 1.4 × 40 × 300 / (2 × 28800)
    EXPECT_EQ(Calc2(r.q4), QStringLiteral("3.18")); // 2.5 × 110 × 1000 / 86400
}

// Each case starts from OneObject, makes one change and compares the whole collected text, so the
// order of the lines and the CRLF after each one are checked too.
TEST(WaterCalc, FailuresSayWhyInOrder)
{
    struct Case
    {
        const char *name;
        std::function<void(TYSScheme &)> change;
        const char16_t *message;
    } cases[] = {
        {"new scheme", [](TYSScheme &s) { s = TdmYS::NewScheme(); }, u"计算方案属性|管网中水流速度υ（m/s）为0\r\n"},
        {"no days and no shifts",
         [](TYSScheme &s) {
             // Zeroing both SGXCT1 and SGXCt gives two lines in field order: the checks go on
             // after the first failure.
             s.Params.insert(QStringLiteral("SGXCT1"), 0.0);
             s.Params.insert(QStringLiteral("SGXCt"), 0);
             // The living water is not looked at then.
             s.Head.insert(QStringLiteral("SHSG"), 1);
             s.Params.insert(QStringLiteral("SHSGBS"), 0);
         },
         u"现场施工用水|计算期（年、季度、月、日）内有效工作日为0\r\n现场施工用水|每天工作班数为0\r\n"},
        {"no shifts", [](TYSScheme &s) { s.Params.insert(QStringLiteral("SGXCt"), 0); }, u"现场施工用水|每天工作班数为0\r\n"},
        {"no living shifts",
         [](TYSScheme &s) {
             s.Head.insert(QStringLiteral("SHSG"), 1);
             s.Params.insert(QStringLiteral("SHSGBS"), 0);
         },
         u"生活用水|每天工作班数为0\r\n"},
        {"living water as a share needs no shifts",
         [](TYSScheme &s) {
             // With SHSGBL also set, an SHSGBS of 0 is not refused; the expected message is empty,
             // which means Calculate returned without throwing.
             s.Head.insert(QStringLiteral("SHSG"), 1);
             s.Head.insert(QStringLiteral("SHSGBL"), 1);
             s.Params.insert(QStringLiteral("SHSGBS"), 0);
         },
         u""},
        {"negative velocity", [](TYSScheme &s) { s.Head.insert(QStringLiteral("V"), -2.0); },
         u"无效的浮点运算（负数不能开平方）\r\n"},
    };
    // A fresh OneObject for each case keeps one case's change out of the next; the last case shows
    // a negative V reaching the square root.
    for (const Case &c : cases) {
        TYSScheme s = OneObject();
        c.change(s);
        // An empty expected literal becomes an empty QString, which is what FailureOf returns on
        // success.
        EXPECT_EQ(FailureOf(s), QString::fromUtf16(c.message)) << c.name;
    }
}

// The choice of Q over its three branches, and the words item 11 writes.
TEST(WaterCalc, TheChoiceOfQAndItsReasonAgree)
{
    // The rows call ChooseQ directly: S > q5 gives Q = S; otherwise an area under 5 gives Q = q5
    // (S equal to q5 counts here); an area of 5 or more with S below q5 gives 26, which equals 20
    // + 12 / 2.
    struct Case
    {
        float S, q5, area;
        TYSResult::TQRule rule;
        float Q;
        const char16_t *reason;
    } cases[] = {
        {25, 20, 8, TYSResult::QIsSum, 25, u"因为 (q1+q2+q3+q4) > q5，而且工地面积= 8.00 ha > 5 ha，"},
        {25, 20, 3, TYSResult::QIsSum, 25, u"因为 (q1+q2+q3+q4) > q5，而且工地面积= 3.00 ha < 5 ha，"},
        {12, 20, 3, TYSResult::QIsFire, 20, u"因为 (q1+q2+q3+q4) < q5，而且工地面积= 3.00 ha < 5 ha，"},
        {20, 20, 4.5f, TYSResult::QIsFire, 20, u"因为 (q1+q2+q3+q4) = q5，而且工地面积= 4.50 ha < 5 ha，"},
        {12, 20, 8, TYSResult::QIsFireHalf, 26, u"因为 (q1+q2+q3+q4) < q5，而且工地面积= 8.00 ha > 5 ha，"},
        {12, 20, 5, TYSResult::QIsFireHalf, 26, u"因为 (q1+q2+q3+q4) < q5，而且工地面积= 5.00 ha = 5 ha，"},
    };
    for (const Case &c : cases) {
        TYSResult r;
        r.S = c.S;
        r.q5 = c.q5;
        r.Area = c.area;
        // ChooseQ returns the rule and writes Q through the pointer; S, q5 and Area are filled in
        // by hand because QReason's text compares S with q5 and prints the area with two decimals.
        r.Rule = YSCalc::ChooseQ(c.S, c.q5, c.area, &r.Q);
        EXPECT_EQ(r.Rule, c.rule) << c.S << " " << c.q5 << " " << c.area;
        EXPECT_FLOAT_EQ(r.Q, c.Q);
        EXPECT_EQ(YSDocument::QReason(r), QString::fromUtf16(c.reason));
    }
}

// Every input field refuses what its constraint does not admit, with its message.
TEST(WaterCalc, InputFieldsRefuseValuesOutsideTheirRange)
{
    // The prompt collects every message Parse shows; it is cleared before each case so each check
    // sees only that case's messages.
    TScriptedPrompt prompt;
    const QString atLeastZero = QStringLiteral(u"输入数据应该大于0，请重新输入！");
    const QString shifts = QStringLiteral(u"输入数据范围（1～3），请重新输入！");
    struct Case
    {
        const QList<TCalcColumn> *columns;
        const char *field;
        const char *value;
        bool accepted;
        QString message;
    };
    QList<Case> cases;
    for (const char *f : {"SGXCK1", "SGXCK2", "SGXCT1", "SGJXK1", "SGJXK2", "SHSGK", "SHSGRS", "SHSGDE", "SHJMK", "SHJMRS",
                          "SHJMDE", "XFYSJM", "XFYSXC", "XFYSMJ"}) {
        // Each listed parameter refuses -0.5 and accepts 0, so the refusal applies to values below
        // zero.
        cases.append({&YSColumns::Params(), f, "-0.5", false, atLeastZero});
        cases.append({&YSColumns::Params(), f, "0", true, {}});
    }
    // Site and machine rows are checked alike, on both DE and Quantity.
    for (const QList<TCalcColumn> *list : {&YSColumns::Site(), &YSColumns::Machines()}) {
        cases.append({list, "DE", "-1", false, atLeastZero});
        cases.append({list, "Quantity", "-1", false, atLeastZero});
    }
    // The two library lists are checked only on DE, with a value just below zero.
    for (const QList<TCalcColumn> *list : {&YSColumns::SiteLibrary(), &YSColumns::MachineLibrary()})
        cases.append({list, "DE", "-0.01", false, atLeastZero});
    // SGXCt admits only 1 to 3: 0 and 4 both get the range message, 3 is accepted.
    cases.append({&YSColumns::Params(), "SGXCt", "0", false, shifts});
    cases.append({&YSColumns::Params(), "SGXCt", "4", false, shifts});
    cases.append({&YSColumns::Params(), "SGXCt", "3", true, {}});
    // SHSGBS refuses 0 with the general message, not the range message used for SGXCt.
    cases.append({&YSColumns::Params(), "SHSGBS", "0", false, atLeastZero});
    cases.append({&YSColumns::Params(), "SHSGBS", "1", true, {}});
    // Whole-number fields take whole numbers only; text is no number.
    cases.append({&YSColumns::Params(), "SHSGRS", "1.5", false, QStringLiteral(u"“1.5”不是有效的整数，请重新输入！")});
    // Text that is no number in a real-valued field gets its own message, which quotes the input.
    cases.append({&YSColumns::Site(), "DE", "abc", false, QStringLiteral(u"“abc”不是有效的数值，请重新输入！")});
    for (const Case &c : cases) {
        prompt.clear();
        QVariant value;
        // Column looks up the field's column by name in the given list, and Parse checks the text
        // against that column's constraint, returning whether it is accepted.
        const bool accepted = CalcRows::Parse(YSColumns::Column(*c.columns, QString::fromLatin1(c.field)),
                                              QString::fromLatin1(c.value), &value);
        EXPECT_EQ(accepted, c.accepted) << c.field << " " << c.value;
        if (c.accepted) {
            EXPECT_TRUE(prompt.shown().isEmpty()) << c.field;
            continue;
        }
        // ASSERT rather than EXPECT, because first() below needs a non-empty list.
        ASSERT_EQ(prompt.shown().size(), 1) << c.field;
        EXPECT_EQ(prompt.shown().first().caption, QStringLiteral(u"输入数据错误"));
        EXPECT_EQ(prompt.shown().first().icon, TMsgIcon::Error);
        EXPECT_EQ(prompt.shown().first().text, c.message) << c.field << " " << c.value;
    }

    // A refused edit in a grid leaves the row as it was.
    TCalcRowsModel model(YSColumns::Site(), {QStringLiteral("YSName"), QStringLiteral("DE"), QStringLiteral("Quantity"),
                                             QStringLiteral("Unit")});
    model.Append(Row({{u"DE", 10.0}, {u"Quantity", 2.0}}));
    // The modified flag is reset after Append, so the check below sees only what the refused edit
    // did.
    model.ClearModified();
    // Column 1 is DE, by the column order given to the model.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("-3")));
    // The stored 10.0 still shows as "10" after the refusal.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("10"));
    EXPECT_FALSE(model.Modified());
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("12.5")));
    EXPECT_EQ(CalcRows::Number(model.Row(0), QStringLiteral("DE")), 12.5);
}

// Each test gets its own installation root and prompt.
class WaterDbTest : public ::testing::Test
{
protected:
    TCalcTestRoot root;
    TScriptedPrompt prompt;
    int Count(TdmYS &dm, const QString &table, int faid)
    {
        // The table name is joined into the SQL text and the FAID is bound as a parameter; the
        // callers below pass fixed table names only.
        return Db::Scalar(dm.Db(), QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE FAID = ?"), {faid}).toInt();
    }
};

TEST_F(WaterDbTest, ASchemeIsStoredWholeAndDeletedWhole)
{
    // A fresh root starts with no schemes.
    TdmYS dm(root.DataPath());
    EXPECT_TRUE(dm.Schemes().isEmpty());
    TYSScheme s = OneObject();
    s.Head.insert(QStringLiteral("FAName"), QStringLiteral(u"一号楼"));
    s.Machines.append(Row({{u"YSName", QStringLiteral(u"汽车")}, {u"Unit", QStringLiteral(u"台·昼夜")}, {u"Quantity", 3},
                           {u"DE", 550.0}, {u"BZ", QString()}}));
    // SaveScheme sets the FAID on the scheme it is given, and the rest of the test uses it as the
    // key; the given time comes back as EditDate.
    dm.SaveScheme(s, QDateTime(QDate(2026, 5, 1), QTime(9, 30)));
    ASSERT_GT(s.FAID(), 0);

    TYSScheme back = dm.LoadScheme(s.FAID());
    EXPECT_EQ(back.Name(), QStringLiteral(u"一号楼"));
    EXPECT_EQ(back.Head.value(QStringLiteral("EditDate")).toDateTime(), QDateTime(QDate(2026, 5, 1), QTime(9, 30)));
    ASSERT_EQ(back.Site.size(), 1);
    EXPECT_EQ(CalcRows::Number(back.Site[0], QStringLiteral("Quantity")), 2880.0);
    ASSERT_EQ(back.Machines.size(), 1);
    // The machine Quantity was inserted as an int, and it is read back as an integer.
    EXPECT_EQ(CalcRows::Integer(back.Machines[0], QStringLiteral("Quantity")), 3);
    EXPECT_EQ(CalcRows::Number(back.Params, QStringLiteral("SGXCK1")), 1.0);
    // Equal result texts show the reloaded scheme calculates the same as the scheme that was
    // saved.
    EXPECT_EQ(YSCalc::ResultText(YSCalc::Calculate(back)), YSCalc::ResultText(YSCalc::Calculate(s)));

    // Saved again: the lists are replaced, not doubled.
    back.Site.clear();
    // After the second save, the counts are 0 site rows, 1 machine row and 1 parameter row for
    // this FAID.
    dm.SaveScheme(back);
    EXPECT_EQ(Count(dm, QStringLiteral("tab_SetSGXC"), s.FAID()), 0);
    EXPECT_EQ(Count(dm, QStringLiteral("tab_SetSGJX"), s.FAID()), 1);
    EXPECT_EQ(Count(dm, QStringLiteral("tab_SetQTCS"), s.FAID()), 1);
    EXPECT_EQ(dm.FindScheme(QStringLiteral(u"一号楼")), s.FAID());

    TYSScheme other = OneObject();
    dm.SaveScheme(other);
    // Schemes(x) leaves out the scheme whose FAID is x, so with two schemes saved only one is
    // listed.
    EXPECT_EQ(dm.Schemes(other.FAID()).size(), 1); // the open scheme is not offered
    // Deleting removes the head row and the rows of each child table for that FAID, and the other
    // scheme's parameter row stays.
    dm.DeleteScheme(s.FAID());
    for (const char *t : {"tab_YSFA", "tab_SetSGXC", "tab_SetSGJX", "tab_SetQTCS"})
        EXPECT_EQ(Count(dm, QString::fromLatin1(t), s.FAID()), 0) << t;
    EXPECT_EQ(Count(dm, QStringLiteral("tab_SetQTCS"), other.FAID()), 1);
}

// Inserts into tab_SetQTCS are refused; after the throw, the FAID is still 0 and the head and site
// tables are empty, so the save is undone as a whole.
TEST_F(WaterDbTest, AFailedSaveChangesNothing)
{
    TdmYS dm(root.DataPath());
    TYSScheme s = OneObject();
    // The parameter table cannot take rows: the whole save is undone.
    PgTest::RefuseWrites(dm.Db(), QStringLiteral("tab_SetQTCS"), QStringLiteral("INSERT"));
    EXPECT_THROW(dm.SaveScheme(s), TBidError);
    EXPECT_EQ(s.FAID(), 0);
    EXPECT_EQ(Db::Scalar(dm.Db(), QStringLiteral("SELECT count(*) FROM tab_YSFA")).toInt(), 0);
    EXPECT_EQ(Db::Scalar(dm.Db(), QStringLiteral("SELECT count(*) FROM tab_SetSGXC")).toInt(), 0);
}

TEST_F(WaterDbTest, BrokenSchemesAndMissingDatabasesAreNamed)
{
    {
        TdmYS dm(root.DataPath());
        TYSScheme s = OneObject();
        s.Head.insert(QStringLiteral("FAName"), QStringLiteral(u"坏方案"));
        dm.SaveScheme(s);
        // A file can hold a text in a number column (written by another
        // program); the server keeps the column's type.
        if (!root.OnServer()) {
            Db::Exec(dm.Db(), QStringLiteral("UPDATE tab_SetSGXC SET DE = 'abc'"));
            // The load error names the scheme, the list, the row counted from 1, the column's
            // caption and the bad text.
            try {
                dm.LoadScheme(s.FAID());
                ADD_FAILURE() << "a broken row was opened";
            } catch (const TBidError &e) {
                EXPECT_EQ(e.message(), QStringLiteral(u"计算方案“坏方案”的现场施工用水对象的第 1 行数据有误：“用水定额”的值“abc”不是数值。"));
            }
        }
        // Removing every parameter row and putting DE back to a number leaves one fault for the
        // next load: a scheme without parameters.
        Db::Exec(dm.Db(), QStringLiteral("DELETE FROM tab_SetQTCS"));
        Db::Exec(dm.Db(), QStringLiteral("UPDATE tab_SetSGXC SET DE = 10"));
        try {
            dm.LoadScheme(s.FAID());
            ADD_FAILURE() << "a scheme without parameters was opened";
        } catch (const TBidError &e) {
            EXPECT_EQ(e.message(), QStringLiteral(u"计算方案“坏方案”缺少计算参数，无法打开。"));
        }
    }
    // With Bid_YSJS removed, the next constructor must throw; its message depends on whether the
    // root is on a server or uses a file.
    root.RemoveDatabase(QStringLiteral("Bid_YSJS"));
    try {
        TdmYS dm(root.DataPath());
        ADD_FAILURE() << "opened a missing database";
    } catch (const TBidError &e) {
        // The file's own message; on the server, the server's and the schema's names.
        if (root.OnServer()) {
            EXPECT_TRUE(e.message().contains(QStringLiteral(u"上没有本系统的Bid_YSJS"))) << e.message().toStdString();
        } else {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(u"施工用水计算数据库"))) << e.message().toStdString();
        }
    }
}

TEST_F(WaterDbTest, TheToolWritesToTheInstallationsOwnDatabase)
{
    // The FAID is kept outside the block so the first module is destroyed before the second
    // connection reads.
    int faid = 0;
    {
        TdmYS dm(root.DataPath());
        TYSScheme s = OneObject();
        s.Head.insert(QStringLiteral("FAName"), QStringLiteral(u"二号楼"));
        dm.SaveScheme(s);
        faid = s.FAID();
    }
    // Another connection to the installation's database sees the scheme: on a
    // server installation that is the server, and the data folder holds no file.
    const QString other = QStringLiteral("water-read-back");
    {
        // A second, separately named connection reads back through either the server settings or
        // the data folder's file, whichever the root uses.
        QSqlDatabase db = root.OnServer()
            ? Db::OpenServer(other, PgTest::Settings(root.Server().Name()), QStringLiteral("Bid_YSJS"))
            : Db::OpenIdentified(other, TdmYS::FileIn(root.DataPath()), QStringLiteral("Bid_YSJS"));
        EXPECT_EQ(Db::Scalar(db, QStringLiteral("SELECT FAName FROM tab_YSFA WHERE FAID = ?"), {faid}).toString(),
                  QStringLiteral(u"二号楼"));
        EXPECT_EQ(Db::Scalar(db, QStringLiteral("SELECT count(*) FROM tab_SetSGXC WHERE FAID = ?"), {faid}).toInt(), 1);
    }
    // Closed only after the QSqlDatabase copy has gone out of scope at the end of the block above.
    Db::Close(other);
    if (root.OnServer()) {
        // On a server installation the data folder holds no files, hidden ones included.
        EXPECT_TRUE(QDir(root.DataPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // Settings that name a server the tool cannot reach: the server's failure
    // is told, and no file is used in its place.
    Db::TServerSettings gone = PgTest::Settings(QStringLiteral("tendrix_gone"));
    gone.host = root.Path(); // a folder where no server listens
    gone.passwordFile.clear();
    // The root now points at these settings, so the next TdmYS tries to reach the unreachable
    // server.
    PgTest::PointRootAt(root.Path(), gone);
    try {
        TdmYS dm(root.DataPath());
        ADD_FAILURE() << "opened without its server";
    } catch (const TBidError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(u"数据库服务器"))) << e.message().toStdString();
        // The file name must not appear in the message: the module did not fall back to a file.
        EXPECT_FALSE(e.message().contains(QStringLiteral("Bid_YSJS.db"))) << e.message().toStdString();
    }
}

TEST_F(WaterDbTest, TheShippedLibrariesHoldTheHandbooksQuotas)
{
    TdmYS dm(root.DataPath());
    // Collects each row's YSName, so the checks ask only whether a name is present, in any order.
    auto names = [](const QList<TCalcRow> &rows) {
        QStringList n;
        for (const TCalcRow &r : rows)
            n.append(CalcRows::Text(r, QStringLiteral("YSName")));
        return n;
    };
    const QStringList site = names(dm.Library(TdmYS::SiteLibrary));
    for (const char16_t *n : {u"浇筑混凝土全部用水", u"砌砖工程全部用水", u"抹灰工程全部用水", u"搅拌砂浆"})
        EXPECT_TRUE(site.contains(QString::fromUtf16(n))) << QString::fromUtf16(n).toStdString();
    const QStringList machines = names(dm.Library(TdmYS::MachineLibrary));
    for (const char16_t *n : {u"混凝土搅拌机（清洗）", u"汽车", u"空气压缩机"})
        EXPECT_TRUE(machines.contains(QString::fromUtf16(n))) << QString::fromUtf16(n).toStdString();

    // The library is written back whole.
    QList<TCalcRow> rows = dm.Library(TdmYS::SiteLibrary);
    // Dropping the first row and comparing whole lists checks that order and every field come back
    // from the save.
    rows.removeFirst();
    dm.SaveLibrary(TdmYS::SiteLibrary, rows);
    EXPECT_EQ(dm.Library(TdmYS::SiteLibrary), rows);
}

} // namespace
