/*
 * Builds Word report documents from a cost program's database and adds them to the current bid
 * box. TQuarix takes the database path from settings; Connect turns it into an ODBC connection
 * text for an SQLite or Access file, opens a uniquely named connection and loads the projects. The
 * dialog fills Project, Section and Reports, and Execute then runs GenerateReports, which takes
 * the steps of the chosen kinds in a fixed order inside one Word instance. Each step picks a
 * template, opens a TQuarixReport with the heading, fills it from queries run through Query, and
 * hands it to Finish, which saves it, may show it and adds it as a Word document. An error in one
 * step is shown and the next step still runs.
 */
#include "TQuarix.h"

#include "QuarixFormat.h"
#include "TQuarixReport.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/db/InstallationRoot.h"
#include "platform/word/WordApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kConnectCaption = QStringLiteral(u"导入Quarix2000数据");

// Reads a column by name; a null value gives an empty string, and blanks are trimmed.
QString Str(const QSqlQuery &q, const char *name)
{
    return q.value(QString::fromLatin1(name)).toString().trimmed();
}

// A null or non-numeric value reads as 0.
double Num(const QSqlQuery &q, const char *name)
{
    return q.value(QString::fromLatin1(name)).toDouble();
}

// The index is appended to the name: ("Value", 2) reads the column "Value2".
double Num(const QSqlQuery &q, const char *name, int i)
{
    return q.value(QString::fromLatin1(name) + QString::number(i)).toDouble();
}

QString Money(double x)
{
    return FormatFloat(QStringLiteral("0.00"), x);
}

QString Quantity(double x)
{
    return FormatFloat(QStringLiteral("0.000"), x);
}

// What a resource code of the cost program stands for: labour below 100,
// materials below 1000 and machines from 1000 on; 999 is the quota's
// base-price line, which is no resource of its own.
enum class TResource { Labour, Material, Machine, BasePrice };

// The code is trimmed and read as an integer; a non-numeric code counts as a material. "5" is
// labour, "150" a material, "1200" a machine and "999" the base price.
TResource ResourceKind(const QVariant &code)
{
    bool ok = false;
    const int n = code.toString().trimmed().toInt(&ok);
    if (!ok)
        return TResource::Material;
    if (n == 999)
        return TResource::BasePrice;
    if (n < 100)
        return TResource::Labour;
    return n < 1000 ? TResource::Material : TResource::Machine;
}

// The amounts of the resources that are not listed one by one: materials
// (labour included) and machines; the base-price line counts in neither.
struct TOtherCosts
{
    double materials = 0, machines = 0;
    // Codes 5 (10), 200 (20), 1500 (30) and 999 (40) give materials 30 and machines 30.
    void Add(const QVariant &code, double amount)
    {
        switch (ResourceKind(code)) {
        case TResource::Machine:
            machines += amount;
            break;
        case TResource::BasePrice:
            break;
        default:
            materials += amount;
        }
    }
};

} // namespace

namespace QuarixReports {

// kind is a position in this list; a kind outside it gives an empty string.
QString Caption(int kind)
{
    static const QStringList captions = {
        QStringLiteral(u"工程量清单"),
        QStringLiteral(u"计日工表"),
        QStringLiteral(u"【标表1-1】专项暂定金额汇总表"),
        QStringLiteral(u"【标表4-1】单价分析表(03表格式)"),
        QStringLiteral(u"【标表4-2】单价分析表(03表分项格式)"),
        QStringLiteral(u"【标表4-3】单价分析表(08表格式)"),
        QStringLiteral(u"【标表4-4】单价分析表(08表合计格式)"),
        QStringLiteral(u"【标表4-5】工程项目单价构成表"),
        QStringLiteral(u"【标表4-6】 单价分析表"),
        QStringLiteral(u"【标表5】主要工料机用量分析表"),
        QStringLiteral(u"【02】工料机数量汇总表"),
        QStringLiteral(u"【07】工料机单价汇总表"),
    };
    return captions.value(kind);
}

} // namespace QuarixReports

// The UUID keeps this object's connection apart from any other; the last database file comes from
// settings when BidSysInfo exists.
TQuarix::TQuarix(TDialog dialog)
    : m_dialog(std::move(dialog)), m_connection(QStringLiteral("Quarix-") + QUuid::createUuid().toString(QUuid::Id128))
{
    if (BidSysInfo())
        DBFile = BidSysInfo()->ReadRegString(QStringLiteral("QuarixDBFile"), QString());
}

TQuarix::~TQuarix()
{
    {
        // The handle is dropped before removeDatabase so that no copy of the connection is alive
        // at removal.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

void TQuarix::Execute()
{
    // GenerateReports runs only when the dialog returns true; its count of added documents is not
    // used here.
    if (m_dialog && m_dialog(*this))
        GenerateReports();
}

QString TQuarix::ConnectionString(const QString &file, QString *reason)
{
    // A missing or non-file path yields an empty text and a reason, which Connect then reports.
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile()) {
        *reason = QStringLiteral(u"文件不存在：") + QDir::toNativeSeparators(file);
        return QString();
    }
    // The path goes into the connection text as it is: characters that would
    // end or open a value there are not accepted.
    const QString path = info.absoluteFilePath();
    if (path.contains(u';') || path.contains(u'{') || path.contains(u'}')) {
        *reason = QStringLiteral(u"数据库的路径中不能含有“;”、“{”或“}”：") + QDir::toNativeSeparators(path);
        return QString();
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral(u"无法读取文件：") + QDir::toNativeSeparators(path);
        return QString();
    }
    // The kind of database is told from its first bytes, not from its name alone.
    const QByteArray head = f.read(32);
    QString password = BidSysInfo() ? BidSysInfo()->ReadRegString(QStringLiteral("QuarixDBPassword"), QString()) : QString();
    // A password with ';', '{' or '}' is dropped, and the connection is tried without one.
    if (password.contains(u';') || password.contains(u'{') || password.contains(u'}'))
        password.clear();
    // An SQLite file is recognized by its 16-byte header and is opened without a password.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("Driver=SQLite3;Database=") + path + u';';
    // The 15 bytes from offset 4 are compared with the Jet and ACE signatures.
    const QByteArray jet = head.mid(4, 15);
    const QString suffix = info.suffix().toLower();
    // The suffix alone also admits a file: even an empty "x.mdb" gets an MDBTools text and fails
    // only when opened.
    if (jet == "Standard Jet DB" || jet == "Standard ACE DB" || suffix == u"mdb" || suffix == u"accdb") {
        QString text = QStringLiteral("Driver=MDBTools;DBQ=") + path + u';';
        if (!password.isEmpty())
            text += QStringLiteral("PWD=") + password + u';';
        return text;
    }
    *reason = QStringLiteral(u"不是造价数据文件：") + QDir::toNativeSeparators(path);
    return QString();
}

bool TQuarix::Connected() const
{
    // True only while this object's named connection is open.
    return QSqlDatabase::database(m_connection, false).isOpen();
}

bool TQuarix::Connect()
{
    // Projects are cleared first so that a failed connect leaves no stale list.
    Projects.clear();
    QString reason;
    const QString text = ConnectionString(DBFile, &reason);
    // The QODBC connection is registered once per object; later calls reuse it and close it before
    // setting a new text.
    if (!QSqlDatabase::contains(m_connection))
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.close();
    try {
        if (text.isEmpty())
            throw TBidError(reason);
        // A connection whose driver cannot be loaded is not valid, which is the case of a missing
        // QODBC.
        if (!db.isValid())
            throw TBidError(QStringLiteral(u"没有安装ODBC数据库驱动（Qt的QODBC）。"));
        db.setDatabaseName(text);
        if (!db.open())
            throw TBidError(db.lastError().text());
        // Only projects with pType 0 are listed; Query raises TBidError on any SQL error, which
        // the catch below turns into the message.
        QSqlQuery q = Query(QStringLiteral("select * from Project where pType=0"));
        while (q.next()) {
            TQuarixProject p;
            p.PId = q.value(QStringLiteral("PId")).toInt();
            p.FileNo = Str(q, "FileNo");
            p.Name = Str(q, "Name");
            p.BZName = Str(q, "BZName");
            p.FHName = Str(q, "FHName");
            p.UserName = Str(q, "UserName");
            p.FZName = Str(q, "FZName");
            p.LastDate = Str(q, "LastDate");
            Projects.append(p);
        }
    } catch (const TBidError &e) {
        // Every failure ends the same way: closed connection, empty list, message with the reason,
        // false.
        db.close();
        Projects.clear();
        ShowMessage(kConnectCaption, QStringLiteral(u"连接数据库错误,请重新输入数据库路径") + u'\n' + e.message(),
                    TMsgIcon::Error);
        return false;
    }
    return true;
}

void TQuarix::SetDBFile(const QString &file)
{
    DBFile = file;
    // The path is also stored in settings, so the next tool starts with it; no reconnect happens
    // here.
    if (BidSysInfo())
        BidSysInfo()->WriteRegString(QStringLiteral("QuarixDBFile"), file);
}

QSqlQuery TQuarix::Query(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Forward-only, since every caller reads each query once from start to end.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TBidError(QStringLiteral(u"读取造价数据出错：") + q.lastError().text());
    // Values bind in the order of the '?' marks in the text.
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw TBidError(QStringLiteral(u"读取造价数据出错：") + q.lastError().text());
    return q;
}

QList<TProj_File> TQuarix::LoadContractSections(int type, int projectId)
{
    QList<TProj_File> sections;
    // The sections of one type that Proj_File links to the project.
    QSqlQuery q = Query(QStringLiteral("select * from FileName where  FType=? and FID In (select FID From Proj_File where PID=?)"),
                        {type, projectId});
    while (q.next())
        sections.append({q.value(QStringLiteral("FID")).toInt(), Str(q, "Name")});
    return sections;
}

QString TQuarix::ChoiceError(int selectedNode, bool anyReport)
{
    // An empty result means the choice is complete; 0 and 1 each have their own prompt, and any
    // other value goes on to the report check.
    if (selectedNode == 0)
        return QStringLiteral(u"请选择合同段！");
    if (selectedNode == 1)
        return QStringLiteral(u"请选择具体合同段！");
    if (!anyReport)
        return QStringLiteral(u"请选择要导入的报表！");
    return QString();
}

TReportHeading TQuarix::Heading() const
{
    // Title is left as built by TReportHeading; DayWorkTable sets its own.
    TReportHeading h;
    h.ProjectName = Project.Name;
    h.SectionName = Section.Name;
    h.BZName = Project.BZName;
    h.FHName = Project.FHName;
    return h;
}

QString TQuarix::Template(const QString &name) const
{
    const QString folder = BidSysInfo() ? BidSysInfo()->TemplatePath() : QString();
    // Without BidSysInfo the folder is empty and the path becomes "/" plus the name.
    const QString path = folder + u'/' + name;
    if (QFileInfo::exists(path))
        return path;
    // An installation made before the form was shipped: the shipped copy.
    try {
        const QString shipped = Db::FindShareDir(QCoreApplication::applicationDirPath()) + QStringLiteral("/Template/") + name;
        if (QFileInfo::exists(shipped))
            return shipped;
    } catch (const TBidError &) {
    }
    throw TBidError(QStringLiteral(u"没有找到报表模板：") + QDir::toNativeSeparators(path));
}

void TQuarix::Finish(TQuarixReport &report, const QString &documentName)
{
    // The name comes from the data box; an empty result means no temporary file could be made.
    const QString path = TBidDataBox::MakeTempFileName(documentName + QStringLiteral(".docx"));
    if (path.isEmpty())
        throw TBidError(QStringLiteral(u"无法创建临时文件。"));
    report.SaveAs(path);
    // Only the last report of a run is shown, and from a second copy, because the saved file is
    // removed once it has been added.
    if (m_lastReport && ShowDocument) {
        const QString shown = TBidDataBox::MakeTempFileName(documentName + QStringLiteral(".docx"));
        if (!shown.isEmpty() && QFile::remove(shown) && QFile::copy(path, shown))
            ShowDocument(shown);
    }
    // m_added counts only documents the box accepted; the temporary file goes away either way.
    if (AddDocument(path, fkWord, QString()))
        ++m_added;
    QFile::remove(path);
}

int TQuarix::GenerateReports()
{
    // A step pairs a report kind with its error text and the work; several steps share one kind.
    struct Step
    {
        int kind;
        QString message;
        std::function<void(TWordApplication &)> run;
    };
    // The table's order is the output order: qrBill gives two documents and qrDayWork four.
    const QList<Step> steps = {
        {qrBill, QStringLiteral(u"工程量清单汇总表发生错误或被中断"), [this](TWordApplication &w) { BillSummary(w); }},
        {qrBill, QStringLiteral(u"导入工程量清单发生错误或被中断!"), [this](TWordApplication &w) { Bill(w); }},
        {qrDayWork, QStringLiteral(u"导入计日工汇总表发生错误或被中断！"), [this](TWordApplication &w) { DayWorkSummary(w); }},
        {qrDayWork, QStringLiteral(u"导入计日工劳务单价表发生错误或被中断！"), [this](TWordApplication &w) { DayWorkTable(w, 0); }},
        {qrDayWork, QStringLiteral(u"导入计日工材料单价表发生错误或被中断！"), [this](TWordApplication &w) { DayWorkTable(w, 1); }},
        {qrDayWork, QStringLiteral(u"导入计日工施工机械单价表发生错误或被中断！"), [this](TWordApplication &w) { DayWorkTable(w, 2); }},
        {qrProvisional, QStringLiteral(u"导入专项暂定金额汇总表发生错误或被中断！"), [this](TWordApplication &w) { Provisional(w); }},
        {qrUnit03, QStringLiteral(u"导入单价表(03表格式）发生错误或被中断！"), [this](TWordApplication &w) { Unit03(w); }},
        {qrUnit03Items, QStringLiteral(u"导入单价分析表(03表分项格式)！"), [this](TWordApplication &w) { Unit03Items(w); }},
        {qrUnit08, QStringLiteral(u"导入单价分析表(08表格式)发生错误或被中断！"), [this](TWordApplication &w) { Unit08(w); }},
        {qrUnit08Total, QStringLiteral(u"导入单价分析表(08合计格式)发生错误或被中断！"), [this](TWordApplication &w) { Unit08Total(w); }},
        {qrComposition, QStringLiteral(u"导入工程项目单价构成表04-5发生错误或被中断！"), [this](TWordApplication &w) { Composition(w); }},
        {qrUnit46, QStringLiteral(u"导入单价分析表4-6发生错误或被中断！"), [this](TWordApplication &w) { Unit46(w); }},
        {qrResources05, QStringLiteral(u"导入主要工料机用量分析表05发生错误或被中断！"), [this](TWordApplication &w) { Resources05(w); }},
        {qrQuantities02, QStringLiteral(u"导入工料机数量汇总表发生错误或被中断！"), [this](TWordApplication &w) { Quantities02(w); }},
        {qrPrices07, QStringLiteral(u"导入工料机单价汇总表发生错误或被中断！"), [this](TWordApplication &w) { Prices07(w); }},
    };
    m_added = 0;
    // Index of the last step that will run, so that only its report is shown. With Reports holding
    // qrBill and qrUnit46, steps 0, 1 and 12 run and last is 12.
    int last = -1;
    for (int i = 0; i < steps.size(); ++i)
        if (Reports.contains(steps[i].kind))
            last = i;
    TWordApplication word;
    // Word is quit without saving on every way out, including an exception that neither catch
    // below takes.
    const auto quit = qScopeGuard([&] { word.Quit(Wd::DoNotSaveChanges, 1, false); });
    for (int i = 0; i < steps.size(); ++i) {
        if (!Reports.contains(steps[i].kind))
            continue;
        // Set before the step runs, so that Finish inside it knows whether to show the document.
        m_lastReport = i == last;
        try {
            steps[i].run(word);
        } catch (const TBidError &e) {
            // A failed step is reported with its own text and the driver's or report's reason; the
            // loop goes on.
            ShowMessage(QStringLiteral(u"导入数据"), steps[i].message + u'\n' + e.message(), TMsgIcon::Error);
        } catch (const std::exception &e) {
            ShowMessage(QStringLiteral(u"导入数据"), steps[i].message + u'\n' + QString::fromUtf8(e.what()), TMsgIcon::Error);
        }
    }
    return m_added;
}

// --- the reports ------------------------------------------------------------------------

void TQuarix::BillSummary(TWordApplication &word)
{
    // Each step sets TemplateFile to its template before opening the report.
    TemplateFile = Template(QStringLiteral(u"工程量清单汇总表.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    QSqlQuery q = Query(QStringLiteral("select * from BD01 where FID=? order by XNo"), {Section.FID});
    int n = 0;
    double total = 0;
    while (q.next()) {
        // The total sums the unformatted values, not the rounded cells.
        total += Num(q, "JEValue");
        report.Row({QString::number(++n), QStringLiteral(u"第%1章").arg(Str(q, "XNo")), Str(q, "Name"),
                    FormatFloat(QStringLiteral("0.00"), Num(q, "JEValue"))});
    }
    report.Closing(QStringLiteral(u"投标报价（人民币）：%1 元").arg(FormatFloat(QStringLiteral("0.00"), total)));
    Finish(report, QStringLiteral(u"工程量清单汇总表"));
}

void TQuarix::Bill(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"工程量清单.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // Only chapters with at least one List row whose WBS starts with "1." are included.
    QSqlQuery chapters = Query(QStringLiteral("select XNo,Name,JEValue From BD01 where FID=? and XNo In (select XNo From List "
                                              "where WBS Like '1.%' and FID=?)order by XNo"),
                               {Section.FID, Section.FID});
    struct Chapter
    {
        QString xno, name;
        double value;
    };
    // The chapters are read in full before the page queries start.
    QList<Chapter> list;
    while (chapters.next())
        list.append({Str(chapters, "XNo"), Str(chapters, "Name"), Num(chapters, "JEValue")});
    for (const Chapter &chapter : list) {
        report.NewPage();
        QList<int> pages;
        // The page numbers of one chapter, sorted here because the query gives them in no order.
        QSqlQuery p = Query(QStringLiteral("select distinct PageNo From List where shared=false and Class>2 and FID=? and XNo=?"),
                            {Section.FID, chapter.xno});
        while (p.next())
            pages.append(p.value(0).toInt());
        std::sort(pages.begin(), pages.end());
        for (int page : pages) {
            report.NewPage();
            double subtotal = 0;
            // The rows of a page are chosen by section and page number only.
            QSqlQuery rows = Query(QStringLiteral("select StrMe,Name,Unit,SLValue1,JADJ,JEValue,PageBreak From List where "
                                                  "shared=false and Class>2 and FID=? and PageNo=? order by lngSort"),
                                   {Section.FID, page});
            while (rows.next()) {
                // One row is kept for the subtotal: when at most one is free, the running subtotal
                // is written with LastRow and starts again from 0.
                if (report.FreeRows() <= 1) {
                    report.LastRow({QString(), QStringLiteral(u"本页小计"), QString(), QString(), QString(),
                                    FormatFloat(QStringLiteral("#,##"), subtotal) + QStringLiteral(u" 元")});
                    subtotal = 0;
                }
                subtotal += Num(rows, "JEValue");
                report.Row({Str(rows, "StrMe"), Str(rows, "Name"), Str(rows, "Unit"),
                            FormatFloat(QStringLiteral("0.000"), Num(rows, "SLValue1")),
                            FormatFloat(QStringLiteral("0.00"), Num(rows, "JADJ")),
                            FormatFloat(QStringLiteral("#,##"), Num(rows, "JEValue"))});
            }
            // The remainder of a page gets its own subtotal after its last row.
            report.LastRow({QString(), QStringLiteral(u"本页小计"), QString(), QString(), QString(),
                            FormatFloat(QStringLiteral("#,##"), subtotal) + QStringLiteral(u" 元")});
        }
        // The chapter amount comes from BD01, not from the rows; the page number is left blank.
        report.Closing(QStringLiteral(u"  %1  小计（结转至第   页工程量清单汇总表）人民币  %2 元")
                           .arg(QStringLiteral(u"第%1章 %2").arg(chapter.xno, chapter.name),
                                FormatFloat(QStringLiteral("#,##"), chapter.value)));
    }
    Finish(report, QStringLiteral(u"工程量清单表"));
}

void TQuarix::DayWorkSummary(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"计日工汇总表.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // The items under List parent '2', one row each, ordered by IntMe.
    QSqlQuery q = Query(QStringLiteral("select IntMe,Name,JEValue from List where FID=? and Parent='2' order by IntMe"), {Section.FID});
    double total = 0;
    while (q.next()) {
        total += Num(q, "JEValue");
        report.Row({Str(q, "IntMe"), Str(q, "Name"), FormatFloat(QStringLiteral("0.00"), Num(q, "JEValue"))});
    }
    report.Closing(QStringLiteral(u"计日工合计：%1 元").arg(FormatFloat(QStringLiteral("0.00"), total)));
    Finish(report, QStringLiteral(u"计日工汇总表"));
}

void TQuarix::DayWorkTable(TWordApplication &word, int which)
{
    // which 0, 1 or 2 picks the entry of both arrays; the shown titles and the document names
    // differ only for machines.
    static const char16_t *titles[] = {u"计日工劳务单价表", u"计日工材料单价表", u"计日施工机械单价表"};
    static const char16_t *documents[] = {u"计日工劳务单价表", u"计日工材料单价表", u"计日工施工机械单价表"};
    TemplateFile = Template(QStringLiteral(u"计日工表.dotx"));
    TReportHeading heading = Heading();
    heading.Title = QString::fromUtf16(titles[which]);
    TQuarixReport report(word, TemplateFile, heading);
    // which 0, 1 and 2 read the WBS "2.1", "2.2" and "2.3".
    QSqlQuery q = Query(QStringLiteral("select ItemCount,Name,SLValue,DJValue,JEValue from SubList_SLDJ where FID=? and WBS=? "
                                       "order by ItemCount "),
                        {Section.FID, QStringLiteral("2.%1").arg(which + 1)});
    double total = 0;
    while (q.next()) {
        total += Num(q, "JEValue");
        report.Row({Str(q, "ItemCount"), Str(q, "Name"), FormatFloat(QStringLiteral("0.00"), Num(q, "SLValue")),
                    FormatFloat(QStringLiteral("0.00"), Num(q, "DJValue")), FormatFloat(QStringLiteral("0.00"), Num(q, "JEValue"))});
    }
    // The label comes from Propertys row 17, 18 or 19; without that row the title is used.
    QSqlQuery p = Query(QStringLiteral("Select * From Propertys where FID=? and Row=?"), {Section.FID, 17 + which});
    const QString label = p.next() ? Str(p, "PValue") : QString::fromUtf16(titles[which]);
    report.Closing(QStringLiteral(u"%1：%2 元（计入“计日工汇总表”）").arg(label, FormatFloat(QStringLiteral("0.00"), total)));
    Finish(report, QString::fromUtf16(documents[which]));
}

void TQuarix::Provisional(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"专项暂定金额汇总表01-1.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // Only List rows marked isTemp, in their sort order.
    QSqlQuery q = Query(QStringLiteral("select * From List where FID=? and isTemp=true Order by lngSort"), {Section.FID});
    double total = 0;
    while (q.next()) {
        total += Num(q, "JEValue");
        report.Row({Str(q, "strMe"), Str(q, "Name"), FormatFloat(QStringLiteral("#,##"), Num(q, "JEValue"))});
    }
    // A zero total leaves the amount blank for filling in by hand; otherwise it is written with
    // thousands separators and no decimals.
    report.Closing(total != 0
                       ? QStringLiteral(u"小计（结转至第   页工程量清单汇总表） 人民币 %1 元").arg(FormatThousands(total, 0))
                       : QStringLiteral(u"小计（结转至第   页工程量清单汇总表）  人民币    元"));
    Finish(report, QStringLiteral(u"专项暂定金额汇总表[标表01-1]"));
}

void TQuarix::Unit03(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"单价分析表04-1.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // With ShowQuota the quota rows follow their items, ordered by item and quota count; without
    // it only the item rows (DECount 0) are listed.
    const QString sql = QStringLiteral("select CodeText,Name,Unit,Value,RGValue,CLValue,JXValue,RCJ999,QTGC,JAValue,JADJ From "
                                       "BD04_4H where FID=?")
        + (ShowQuota ? QStringLiteral(" Order by FXCount,DEcount") : QStringLiteral(" and DECount=0 Order by FXCount"));
    QSqlQuery q = Query(sql, {Section.FID});
    const QString money = QStringLiteral("0.00");
    while (q.next())
        report.Row({Str(q, "CodeText"), Str(q, "Name"), Str(q, "Unit"), FormatFloat(QStringLiteral("0.000"), Num(q, "Value")),
                    FormatFloat(money, Num(q, "RGValue")), FormatFloat(money, Num(q, "CLValue")),
                    FormatFloat(money, Num(q, "JXValue")), FormatFloat(money, Num(q, "RCJ999")),
                    FormatFloat(money, Num(q, "QTGC")), FormatFloat(money, Num(q, "JAValue")),
                    FormatFloat(money, Num(q, "JADJ"))});
    Finish(report, QStringLiteral(u"单价分析表[标表04-1]"));
}

void TQuarix::Unit03Items(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"单价分析表04-2.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // The items are read in full first; each then opens a new page with its own quota rows.
    QSqlQuery items = Query(QStringLiteral("Select WBS,CodeText,Name,Unit,JADJ,QTGC From BD04_4H where FID=? and DECount=0 Order by FXCount"),
                            {Section.FID});
    struct Item
    {
        QString wbs, code, name, unit;
        double jadj, qtgc;
    };
    QList<Item> list;
    while (items.next())
        list.append({Str(items, "WBS"), Str(items, "CodeText"), Str(items, "Name"), Str(items, "Unit"), Num(items, "JADJ"),
                     Num(items, "QTGC")});
    const QString money = QStringLiteral("0.00");
    for (const Item &item : list) {
        report.NewPage();
        // The item row carries QTGC in the eighth column and JADJ in the tenth; its quota rows
        // have nine cells.
        report.Row({item.code, item.name, item.unit, QString(), QString(), QString(), QString(),
                    FormatFloat(money, item.qtgc), QString(), FormatFloat(money, item.jadj)});
        // Quota rows are those with the item's WBS and DECount not 0, ordered by code.
        QSqlQuery q = Query(QStringLiteral("select * From BD04_4H where FID=?and WBS=? and DECount<>0 order by codeText"),
                            {Section.FID, item.wbs});
        while (q.next())
            report.Row({Str(q, "CodeText"), Str(q, "Name"), Str(q, "Unit"), FormatFloat(QStringLiteral("0.000"), Num(q, "Value")),
                        FormatFloat(money, Num(q, "RGValue")), FormatFloat(money, Num(q, "CLValue")),
                        FormatFloat(money, Num(q, "JXValue")), FormatFloat(money, Num(q, "RCJ999")),
                        FormatFloat(money, Num(q, "JAValue"))});
    }
    Finish(report, QStringLiteral(u"单价分析表[标表04-2]"));
}

void TQuarix::Composition(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"工程项目单价构成表04-5.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    QSqlQuery q = Query(QStringLiteral("select * From BD04_3h where FID=? Order by FxCount,PageNo"), {Section.FID});
    const QString money = QStringLiteral("0.00");
    QString lastItem;
    while (q.next()) {
        // An item spread over several pages of parts shows its number once.
        const QString item = Str(q, "CodeText");
        // Compared only with the row before: CodeText "101-1", "101-1", "102" shows number, name,
        // unit, quantity and JADJ on the first and third rows.
        const bool first = item != lastItem;
        lastItem = item;
        QStringList cells{first ? item : QString(), first ? Str(q, "Name") : QString(), first ? Str(q, "Unit") : QString(),
                          first ? FormatFloat(money, Num(q, "Value")) : QString()};
        for (int i = 1; i <= 4; ++i) {
            const QString name = q.value(QStringLiteral("SubItemName%1").arg(i)).toString().trimmed();
            // Each of the four sub-items adds a name and an amount, the amount blank when the name
            // is; a row has 4 + 8 + 1 = 13 cells.
            cells << name << (name.isEmpty() ? QString() : FormatFloat(money, q.value(QStringLiteral("JAValue%1").arg(i)).toDouble()));
        }
        cells << (first ? FormatFloat(money, Num(q, "JADJ")) : QString());
        report.Row(cells);
    }
    Finish(report, QStringLiteral(u"工程项目单价构成表04-5"));
}

void TQuarix::Resources05(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"主要工料机用量分析表05.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // The key resources used in the section, one row per code, name and unit, ordered by code.
    QSqlQuery keys = Query(QStringLiteral("select a.Code,a.Name,a.Unit from List_DEDJ a,RCJList_08 b where a.isKey=true and "
                                          "a.Code=b.RCJCode and b.FID=? group by a.Code,a.Name,a.Unit order by a.Code"),
                           {Section.FID});
    struct Key
    {
        QString code, name, unit;
    };
    QList<Key> list;
    while (keys.next())
        list.append({Str(keys, "Code"), Str(keys, "Name"), Str(keys, "Unit")});
    for (const Key &key : list) {
        // A resource's block is not started with fewer than three free rows.
        if (report.FreeRows() < 3)
            report.NewPage();
        report.Row({key.code, key.name, key.unit});
        QSqlQuery q = Query(QStringLiteral("select a.*,b.* from List a,RCJList_08 b where a.FID=b.FID and a.WBS=b.WBS and "
                                           "b.FID=?and b.RCJCode=? order by a.lngSort"),
                            {Section.FID, key.code});
        double total = 0;
        while (q.next()) {
            // The used quantity is taken by position as the last column of the joined row, the
            // final column of b.*.
            const double used = q.value(q.record().count() - 1).toDouble();
            total += used;
            report.Row({Str(q, "strMe"), Str(q, "Name"), Str(q, "Unit"), FormatFloat(QStringLiteral("0.000"), Num(q, "SLValue1")),
                        FormatFloat(QStringLiteral("0.00"), used)});
        }
        // The total is written with thousands separators and no decimals.
        report.Row({QString(), QStringLiteral(u"合计用量：%1 ").arg(FormatThousands(total, 0))});
    }
    Finish(report, QStringLiteral(u"工料机用量分析表05"));
}

void TQuarix::Quantities02(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"工料机数量汇总表.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // GYBB02H holds one row per page, with eight column headings HX1 to HX8.
    QSqlQuery headings = Query(QStringLiteral("select * From GYBB02H where FID=? order by PageNo"), {Section.FID});
    QList<std::pair<int, QStringList>> pages;
    while (headings.next()) {
        QStringList hx;
        for (int i = 1; i <= 8; ++i)
            hx.append(headings.value(QStringLiteral("HX%1").arg(i)).toString().trimmed());
        pages.append({headings.value(QStringLiteral("PageNo")).toInt(), hx});
    }
    const QString q02 = QStringLiteral("###.00");
    for (const auto &[page, hx] : pages) {
        report.NewPage();
        // The headings are written at each page's start and again whenever its rows spill onto a
        // new page.
        report.Header(hx, 6);
        QSqlQuery q = Query(QStringLiteral(
                                "select A.[position],c.[Name],c.[unit],a.rcjcode,a.slvalue,b.x1,b.x2,b.x3,b.x4,b.x5,b.x6,b.x7,b.x8,"
                                "a.slvalue_FZ,A.SLvalue_QT,A.shrate,a.slvalue_sh From GYBB02 AS a,GYBB02F  AS b,List_DEDJ  AS c,"
                                "GYBB02H AS d  where B.Rcjcode=a.rcjcode and B.[pageno]=D.[pageno] and A.Rcjcode=c.[code] and  "
                                "B.FID=D.FID and B.FID=A.FID and A.FID=? and B.[PageNo]=? order by a.[Position]"),
                            {Section.FID, page});
        while (q.next()) {
            if (report.FreeRows() == 0) {
                report.NewPage();
                report.Header(hx, 6);
            }
            // The first four columns are text; columns 4 to 16 are 13 numbers formatted with
            // "###.00".
            QStringList cells{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
            for (int i = 4; i <= 16; ++i)
                cells.append(FormatPositive(q02, q.value(i).toDouble()));
            report.Row(cells);
        }
    }
    Finish(report, QStringLiteral(u"工料机数量汇总表"));
}

void TQuarix::Prices07(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"工料机单价汇总表.dotx"));
    TQuarixReport report(word, TemplateFile, Heading(), true);
    QSqlQuery q = Query(QStringLiteral("select A.RowNo,B.Name,B.Unit,A.Code,A.Value,A.Note From GYBB07 A,List_DEDJ B where "
                                       "A.Code=B.Code and A.FID=?"),
                        {Section.FID});
    struct Row
    {
        int no;
        QStringList cells;
    };
    QList<Row> rows;
    // All rows are collected first because the join has no ORDER BY.
    while (q.next())
        rows.append({q.value(0).toInt(),
                     {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      FormatFloat(QStringLiteral("0.00"), q.value(4).toDouble()), q.value(5).toString()}});
    // The rows in the order of their numbers, whatever order the join gives.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.no < b.no; });
    for (const Row &row : rows)
        report.Row(row.cells);
    Finish(report, QStringLiteral(u"工料机单价汇总表"));
}

// 【标表4-3】: each row of BD04_3H is a page of up to four items side by side.
// A page whose key resources do not fit in the form goes on over further
// pages with the same item headings; the fees close its last page.
void TQuarix::Unit08(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"单价分析表04-3.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // Four items per page; key resources fill rows 7 to 11 and the fees start at row 12.
    constexpr int kItems = 4, kKeyRow = 7, kKeyRows = 5, kFeeRow = 12;
    // After four resource columns each item has three (quota, quantity, amount): item 0 puts its
    // amount in column 7, item 3 in column 16.
    const auto amountColumn = [](int item) { return 7 + 3 * item; };
    struct Page
    {
        QString wbs;
        int pageNo = 0;
        bool present[kItems] = {};
        QStringList heading[kItems];  // item, sub-item, unit, quantity, quota number
        double rates[3][kItems] = {}; // 其他直接费, 现场经费, 间接费
        // 其他直接费, 现场经费, 间接费, 技术装备费, 计划利润, 税金, 合计 and 单位单价
        double fees[8][kItems] = {};
    };
    QList<Page> pages;
    QSqlQuery q = Query(QStringLiteral("select * From BD04_3H where FID=? Order By FxCount,PageNo"), {Section.FID});
    while (q.next()) {
        Page page;
        page.wbs = Str(q, "WBS");
        page.pageNo = q.value(QStringLiteral("PageNo")).toInt();
        for (int i = 0; i < kItems; ++i) {
            const int n = i + 1;
            const QString item = q.value(QStringLiteral("ItemName%1").arg(n)).toString().trimmed();
            const QString sub = q.value(QStringLiteral("SubItemName%1").arg(n)).toString().trimmed();
            // An item counts when either name is given; an absent item keeps blank headings and
            // gets no fees.
            page.present[i] = !item.isEmpty() || !sub.isEmpty();
            if (!page.present[i])
                continue;
            // The five heading values go to rows 1 to 5 of column 2 + i.
            page.heading[i] = {item, sub, q.value(QStringLiteral("Unit%1").arg(n)).toString().trimmed(),
                               Quantity(Num(q, "Value", n)), q.value(QStringLiteral("CodeText%1").arg(n)).toString().trimmed()};
            page.rates[0][i] = Num(q, "ZJFL", n);
            page.rates[1][i] = Num(q, "XCFL", n);
            page.rates[2][i] = Num(q, "JJFL", n);
            // With the index appended these read "ZJValue1" to "JADJ4".
            const char *fees[] = {"ZJValue", "XCValue", "JJValue", "ZBValue", "LRValue", "SJValue", "JAvalue", "JADJ"};
            for (int f = 0; f < 8; ++f)
                page.fees[f][i] = Num(q, fees[f], n);
        }
        pages.append(page);
    }
    for (const Page &page : pages) {
        // The key resources of this page of this item, with each item's quota
        // and quantity; the amount is the quantity at the resource's price.
        QSqlQuery k = Query(QStringLiteral(
                                "select A.RCJCode,D.Name,D.unit,C.DJValue,A.DEValue1,A.SLValue1,A.DEValue2,A.SLValue2,A.DEValue3,"
                                "A.SLValue3,A.DEValue4,A.SLValue4 From BD04_3F A,BD04_3H B,BD04_4 C,List_DEDJ D  where A.FID = B.FID "
                                "and A.WBS =B.WBS and A.PageNo=B.PageNo and A.FID = C.FID and A.PageNo=? and A.RCJCode=C.RCJCode and "
                                "c.RCJCode=D.code and A.FID=? and A.WBS=c.WBS and C.iskey=true and A.WBS=? Order by A.RCJCode"),
                            {page.pageNo, Section.FID, page.wbs});
        QList<QStringList> keys;
        while (k.next()) {
            // The price is column 3; item i's quota and quantity are columns 4 + 2i and 5 + 2i, so
            // item 2 reads columns 8 and 9.
            const double price = k.value(3).toDouble();
            QStringList cells{k.value(0).toString().trimmed(), k.value(1).toString().trimmed(), k.value(2).toString().trimmed(),
                              Money(price)};
            bool used = false;
            for (int i = 0; i < kItems; ++i) {
                const double quota = k.value(4 + 2 * i).toDouble();
                const double quantity = k.value(5 + 2 * i).toDouble();
                // Three blanks keep the following items in their columns.
                if (!page.present[i] || (quota == 0 && quantity == 0)) {
                    cells << QString() << QString() << QString();
                } else {
                    cells << Quantity(quota) << Quantity(quantity) << Money(quantity * price);
                    used = true;
                }
            }
            // A resource none of the page's sub-items uses is not listed.
            if (used)
                keys.append(cells);
        }
        // The non-key resources of each item, summed by kind from JEvalue1 to JEvalue4.
        TOtherCosts others[kItems];
        QSqlQuery o = Query(QStringLiteral("select A.RCJCode,B.JEvalue1,B.JEValue2,B.JEValue3,B.JEValue4 From BD04_4 A,BD04_3F B "
                                           "where A.IsKey=false and A.WBS=B.WBS and A.RCJCode=B.RCJCode and A.FID=B.FID and  "
                                           "A.FID=? and A.WBS=? and B.PageNo=?"),
                            {Section.FID, page.wbs, page.pageNo});
        while (o.next())
            for (int i = 0; i < kItems; ++i)
                others[i].Add(o.value(0), o.value(1 + i).toDouble());

        // Rounded up, never below one: 12 resources give 3 sheets of 5, 5 and 2; none gives one
        // sheet with headings and fees.
        const int sheets = std::max<int>(1, int((keys.size() + kKeyRows - 1) / kKeyRows));
        for (int sheet = 0; sheet < sheets; ++sheet) {
            report.NewPage();
            for (int i = 0; i < kItems; ++i)
                for (int r = 0; r < 5; ++r)
                    report.Put(1 + r, 2 + i, page.heading[i].value(r));
            for (int r = 0; r < kKeyRows && sheet * kKeyRows + r < keys.size(); ++r) {
                const QStringList &cells = keys[sheet * kKeyRows + r];
                for (int c = 0; c < cells.size(); ++c)
                    report.Put(kKeyRow + r, 1 + c, cells[c]);
            }
            // Only the last sheet carries the fees.
            if (sheet + 1 < sheets)
                continue;
            for (int i = 0; i < kItems; ++i) {
                if (!page.present[i])
                    continue;
                const int amount = amountColumn(i);
                report.Put(kFeeRow, amount, Money(others[i].materials));
                report.Put(kFeeRow + 1, amount, Money(others[i].machines));
                // The eight fees fill rows 14 to 21; the three rates go in rows 14 to 16, two
                // columns left of the amount.
                for (int f = 0; f < 8; ++f)
                    report.Put(kFeeRow + 2 + f, amount, Money(page.fees[f][i]));
                for (int f = 0; f < 3; ++f)
                    report.Put(kFeeRow + 2 + f, amount - 2, Money(page.rates[f][i]) + QStringLiteral(" %"));
            }
        }
    }
    Finish(report, QStringLiteral(u"单价分析表[标表04-3]"));
}

namespace {

// The bill items of a section (quota rows left out) with the values their
// unit-price analyses show.
struct TPricedItem
{
    // The fields hold the BD04_4H columns that PricedItems reads, one field per column.
    QString wbs, code, name, unit;
    double value = 0, jadj = 0;
    double rg = 0, cl = 0, jx = 0, de999 = 0, rcj999 = 0;
    double zjde = 0, zjrcj = 0, zjvalue = 0, xcvalue = 0, jjvalue = 0, zbvalue = 0, lrvalue = 0, sjvalue = 0;
    double javalue = 0, qtgc = 0;
};

// Every item the query `q` (rows of BD04_4H) gives.
QList<TPricedItem> PricedItems(QSqlQuery q)
{
    // Takes the query by value and reads it to the end; a column missing from the result reads as
    // 0.
    QList<TPricedItem> items;
    while (q.next()) {
        TPricedItem item;
        item.wbs = Str(q, "WBS");
        item.code = Str(q, "CodeText");
        item.name = Str(q, "Name");
        item.unit = Str(q, "Unit");
        item.value = Num(q, "Value");
        item.jadj = Num(q, "JADJ");
        item.rg = Num(q, "RGValue");
        item.cl = Num(q, "CLValue");
        item.jx = Num(q, "JXValue");
        item.de999 = Num(q, "DE999");
        item.rcj999 = Num(q, "RCJ999");
        item.zjde = Num(q, "zjde");
        item.zjrcj = Num(q, "zjrcj");
        item.zjvalue = Num(q, "zjvalue");
        item.xcvalue = Num(q, "xcvalue");
        item.jjvalue = Num(q, "jjvalue");
        item.zbvalue = Num(q, "zbvalue");
        item.lrvalue = Num(q, "lrvalue");
        item.sjvalue = Num(q, "sjvalue");
        item.javalue = Num(q, "javalue");
        item.qtgc = Num(q, "qtgc");
        items.append(item);
    }
    return items;
}

// Writes an item's rows together: on a new page when they do not fit on
// this one but would fit on an empty page.
void WriteBlock(TQuarixReport &report, const QList<QStringList> &rows)
{
    // With 30 rows per page and 6 free, a block of 10 starts a new page; a block of 40 is longer
    // than any page and is written from where the page stands.
    if (rows.size() > report.FreeRows() && rows.size() <= report.RowsPerPage())
        report.NewPage();
    for (const QStringList &row : rows)
        report.Row(row);
}

} // namespace

// 【标表4-4】: each item, its key resources, the other resources, then its
// fees down to the unit price.
void TQuarix::Unit08Total(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"单价分析表04-4.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // Only item rows (DECount 0), in item order.
    const QList<TPricedItem> items =
        PricedItems(Query(QStringLiteral("select * from bd04_4h where DECount=0 and fid=? Order by FxCount"), {Section.FID}));
    const QString yuan = QStringLiteral(u"元");
    for (const TPricedItem &item : items) {
        QList<QStringList> rows;
        rows.append({item.code, item.name, item.unit, Quantity(item.value)});
        // The amount is computed in SQL as SLValue times DJValue; the cells go code, name, unit,
        // quantity, price, amount.
        QSqlQuery k = Query(QStringLiteral("select A.RCJCode,C.Name,A.SLValue,C.unit,A.DJValue,A.SLValue*A.DJValue From BD04_4 A,"
                                           "BD04_4H B,List_DEDJ C where A.FID=B.FID and A.WBS=B.WBS and B.DECount=0 and B.FID=?and "
                                           "A.IsKey=true and A.RCjCode=C.Code and A.WBS=?order by A.RCJCode"),
                            {Section.FID, item.wbs});
        while (k.next())
            rows.append({k.value(0).toString().trimmed(), k.value(1).toString().trimmed(), k.value(3).toString().trimmed(),
                         Quantity(k.value(2).toDouble()), Money(k.value(4).toDouble()), Money(k.value(5).toDouble())});
        TOtherCosts others;
        QSqlQuery o = Query(QStringLiteral("select * From BD04_4  where BD04_4.IsKey=false and  FID=? and BD04_4.WBS=?"),
                            {Section.FID, item.wbs});
        // The non-key resources are split into other materials and other machines by their codes.
        while (o.next())
            others.Add(o.value(QStringLiteral("RCJCode")), Num(o, "JEValue"));
        // A fee row has its label, the unit 元 and the amount in the sixth column.
        const auto fee = [&](const QString &label, double amount) {
            rows.append({QString(), label, yuan, QString(), QString(), Money(amount)});
        };
        fee(QStringLiteral(u"其他材料费"), others.materials);
        fee(QStringLiteral(u"其他机械使用费"), others.machines);
        fee(QStringLiteral(u"合计"), item.zjrcj);
        fee(QStringLiteral(u"定额直接费"), item.zjde);
        fee(QStringLiteral(u"其他直接费"), item.zjvalue);
        fee(QStringLiteral(u"现场经费"), item.xcvalue);
        fee(QStringLiteral(u"间接费"), item.jjvalue);
        fee(QStringLiteral(u"技术装备费"), item.zbvalue);
        fee(QStringLiteral(u"计划利润"), item.lrvalue);
        fee(QStringLiteral(u"税金"), item.sjvalue);
        fee(QStringLiteral(u"建安工程费用"), item.javalue);
        fee(QStringLiteral(u"调整费用"), item.qtgc);
        // JAValue 1200 with QTGC -50 gives 1150.
        fee(QStringLiteral(u"调整后建安工程费用"), item.javalue + item.qtgc);
        // The unit-price row has five cells, with the price in the fifth.
        rows.append({QString(), QStringLiteral(u"单位单价（含分摊）"), yuan, QString(), Money(item.jadj)});
        WriteBlock(report, rows);
    }
    Finish(report, QStringLiteral(u"单价分析表[标表04-4]"));
}

// 【标表4-6】: each item's quota base, its labour, material and machine costs
// with the resources behind them, and the numbered fees, rated with the
// section's fee rates.
void TQuarix::Unit46(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"单价分析表04-6.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    // The section's properties by row; rows 1 to 6 hold its fee rates in
    // percent: 其他直接费, 现场经费, 间接费, 技术装备费, 计划利润, 税金.
    QMap<int, QString> properties;
    QSqlQuery p = Query(QStringLiteral("select * from propertys where Fid=? order by row"), {Section.FID});
    while (p.next())
        properties.insert(p.value(QStringLiteral("Row")).toInt(), Str(p, "pValue"));
    // Row n formatted as a percentage, blank when the row is missing or not a number.
    const auto rate = [&](int row) {
        bool ok = false;
        const double x = properties.value(row).toDouble(&ok);
        return ok ? FormatFloat(QStringLiteral("0.00"), x) + QStringLiteral(" %") : QString();
    };
    const QList<TPricedItem> items =
        PricedItems(Query(QStringLiteral("select * from bd04_4h where DECount=0 and fid=? Order by FxCount"), {Section.FID}));
    const QString yuan = QStringLiteral(u"元");
    for (const TPricedItem &item : items) {
        struct Resource
        {
            QVariant code;
            double quantity, price, amount;
        };
        QList<Resource> resources;
        // Every resource of the item except code 999.
        QSqlQuery r = Query(QStringLiteral("select * from BD04_4 where fid=? and wbs=? and RCJCode<>999 order by rcjCode"),
                            {Section.FID, item.wbs});
        while (r.next())
            resources.append({r.value(QStringLiteral("RCJCode")), Num(r, "SLValue"), Num(r, "DJValue"), Num(r, "JEValue")});
        QList<QStringList> byKind[3];
        for (const Resource &resource : resources) {
            // One lookup per resource for its name and unit; an unknown code leaves both blank.
            QSqlQuery d = Query(QStringLiteral("select * from list_DEDJ where code=?"), {resource.code});
            const bool known = d.next();
            const TResource kind = ResourceKind(resource.code);
            // Labour goes to list 0, machines to list 2, and materials and anything else to list
            // 1.
            byKind[kind == TResource::Labour ? 0 : kind == TResource::Machine ? 2 : 1].append(
                {resource.code.toString().trimmed(), known ? Str(d, "Name") : QString(), known ? Str(d, "Unit") : QString(),
                 Quantity(resource.quantity), Money(resource.price), QString(), Money(resource.amount)});
        }
        QList<QStringList> rows;
        const auto line = [&](const QString &number, const QString &label, const QString &rateText, double amount) {
            rows.append({number, label, yuan, QString(), QString(), rateText, Money(amount)});
        };
        // The item row heads the block, with JADJ in the fifth column.
        rows.append({item.code, item.name, item.unit, Quantity(item.value), Money(item.jadj)});
        line(QStringLiteral(u"一"), QStringLiteral(u"定额基价"), QString(), item.de999);
        line(QStringLiteral(u"二"), QStringLiteral(u"工料机费"), QString(), item.rg + item.cl + item.jx);
        const QString kinds[] = {QStringLiteral(u"１．　人工费"), QStringLiteral(u"２．　材料费"), QStringLiteral(u"３．　机械费")};
        const double costs[] = {item.rg, item.cl, item.jx};
        for (int k = 0; k < 3; ++k) {
            line(QString(), kinds[k], QString(), costs[k]);
            rows.append(byKind[k]);
        }
        // A two-cell heading row for the numbered fees.
        rows.append({QStringLiteral(u"三"), QStringLiteral(u"费用")});
        // Line (5) is computed here as (2) + (3) + (4), not read from the database.
        const double direct = item.zjrcj + item.zjvalue + item.xcvalue;
        line(QStringLiteral("(1)"), QStringLiteral(u"定额直接费（基价）"), QString(), item.zjde);
        line(QStringLiteral("(2)"), QStringLiteral(u"直接费"), QString(), item.zjrcj);
        line(QStringLiteral("(3)"), QStringLiteral(u"其他直接费"), rate(1), item.zjvalue);
        line(QStringLiteral("(4)"), QStringLiteral(u"现场经费"), rate(2), item.xcvalue);
        line(QStringLiteral("(5)"), QStringLiteral(u"直接工程费（2+3+4）"), QString(), direct);
        line(QStringLiteral("(6)"), QStringLiteral(u"间接费"), rate(3), item.jjvalue);
        line(QStringLiteral("(7)"), QStringLiteral(u"技术装备费"), rate(4), item.zbvalue);
        line(QStringLiteral("(8)"), QStringLiteral(u"计划利润"), rate(5), item.lrvalue);
        line(QStringLiteral("(9)"), QStringLiteral(u"税金"), rate(6), item.sjvalue);
        line(QStringLiteral("(10)"), QStringLiteral(u"其他费用（含分摊）"), QString(), item.rcj999);
        line(QStringLiteral("(11)"), QStringLiteral(u"建安工程费用"), QString(), item.javalue);
        line(QStringLiteral("(12)"), QStringLiteral(u"调整费用"), QString(), item.qtgc);
        line(QStringLiteral("(13)"), QStringLiteral(u"调整后建安工程费用（11+12）"), QString(), item.javalue + item.qtgc);
        // Each item's block is kept on one page when it fits on one.
        WriteBlock(report, rows);
    }
    Finish(report, QStringLiteral(u"单价分析表[标表04-6]"));
}
