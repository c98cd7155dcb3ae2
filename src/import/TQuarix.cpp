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
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kConnectCaption = QStringLiteral(u"导入Quarix2000数据");

QString Str(const QSqlQuery &q, const char *name)
{
    return q.value(QString::fromLatin1(name)).toString().trimmed();
}

double Num(const QSqlQuery &q, const char *name)
{
    return q.value(QString::fromLatin1(name)).toDouble();
}

} // namespace

namespace QuarixReports {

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

bool Available(int kind)
{
    return kind != qrUnit08 && kind != qrUnit08Total && kind != qrUnit46;
}

} // namespace QuarixReports

TQuarix::TQuarix(TDialog dialog)
    : m_dialog(std::move(dialog)), m_connection(QStringLiteral("Quarix-") + QUuid::createUuid().toString(QUuid::Id128))
{
    if (BidSysInfo())
        DBFile = BidSysInfo()->ReadRegString(QStringLiteral("QuarixDBFile"), QString());
}

TQuarix::~TQuarix()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

void TQuarix::Execute()
{
    if (m_dialog && m_dialog(*this))
        GenerateReports();
}

QString TQuarix::ConnectionString(const QString &file, QString *reason)
{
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
    const QByteArray head = f.read(32);
    QString password = BidSysInfo() ? BidSysInfo()->ReadRegString(QStringLiteral("QuarixDBPassword"), QString()) : QString();
    if (password.contains(u';') || password.contains(u'{') || password.contains(u'}'))
        password.clear();
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return QStringLiteral("Driver=SQLite3;Database=") + path + u';';
    const QByteArray jet = head.mid(4, 15);
    const QString suffix = info.suffix().toLower();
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
    return QSqlDatabase::database(m_connection, false).isOpen();
}

bool TQuarix::Connect()
{
    Projects.clear();
    QString reason;
    const QString text = ConnectionString(DBFile, &reason);
    if (!QSqlDatabase::contains(m_connection))
        QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.close();
    try {
        if (text.isEmpty())
            throw TBidError(reason);
        if (!db.isValid())
            throw TBidError(QStringLiteral(u"没有安装ODBC数据库驱动（Qt的QODBC）。"));
        db.setDatabaseName(text);
        if (!db.open())
            throw TBidError(db.lastError().text());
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
    if (BidSysInfo())
        BidSysInfo()->WriteRegString(QStringLiteral("QuarixDBFile"), file);
}

QSqlQuery TQuarix::Query(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TBidError(QStringLiteral(u"读取造价数据出错：") + q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw TBidError(QStringLiteral(u"读取造价数据出错：") + q.lastError().text());
    return q;
}

QList<TProj_File> TQuarix::LoadContractSections(int type, int projectId)
{
    QList<TProj_File> sections;
    QSqlQuery q = Query(QStringLiteral("select * from FileName where  FType=? and FID In (select FID From Proj_File where PID=?)"),
                        {type, projectId});
    while (q.next())
        sections.append({q.value(QStringLiteral("FID")).toInt(), Str(q, "Name")});
    return sections;
}

QString TQuarix::ChoiceError(int selectedNode, bool anyReport)
{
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
    const QString path = TBidDataBox::MakeTempFileName(documentName + QStringLiteral(".docx"));
    if (path.isEmpty())
        throw TBidError(QStringLiteral(u"无法创建临时文件。"));
    report.SaveAs(path);
    if (m_lastReport && ShowDocument) {
        const QString shown = TBidDataBox::MakeTempFileName(documentName + QStringLiteral(".docx"));
        if (!shown.isEmpty() && QFile::remove(shown) && QFile::copy(path, shown))
            ShowDocument(shown);
    }
    if (AddDocument(path, fkWord, QString()))
        ++m_added;
    QFile::remove(path);
}

int TQuarix::GenerateReports()
{
    struct Step
    {
        int kind;
        QString message;
        std::function<void(TWordApplication &)> run;
    };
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
        {qrComposition, QStringLiteral(u"导入工程项目单价构成表04-5发生错误或被中断！"), [this](TWordApplication &w) { Composition(w); }},
        {qrResources05, QStringLiteral(u"导入主要工料机用量分析表05发生错误或被中断！"), [this](TWordApplication &w) { Resources05(w); }},
        {qrQuantities02, QStringLiteral(u"导入工料机数量汇总表发生错误或被中断！"), [this](TWordApplication &w) { Quantities02(w); }},
        {qrPrices07, QStringLiteral(u"导入工料机单价汇总表发生错误或被中断！"), [this](TWordApplication &w) { Prices07(w); }},
    };
    m_added = 0;
    int last = -1;
    for (int i = 0; i < steps.size(); ++i)
        if (Reports.contains(steps[i].kind) && QuarixReports::Available(steps[i].kind))
            last = i;
    TWordApplication word;
    const auto quit = qScopeGuard([&] { word.Quit(Wd::DoNotSaveChanges, 1, false); });
    for (int i = 0; i < steps.size(); ++i) {
        if (!Reports.contains(steps[i].kind) || !QuarixReports::Available(steps[i].kind))
            continue;
        m_lastReport = i == last;
        try {
            steps[i].run(word);
        } catch (const TBidError &e) {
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
    TemplateFile = Template(QStringLiteral(u"工程量清单汇总表.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    QSqlQuery q = Query(QStringLiteral("select * from BD01 where FID=? order by XNo"), {Section.FID});
    int n = 0;
    double total = 0;
    while (q.next()) {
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
    QSqlQuery chapters = Query(QStringLiteral("select XNo,Name,JEValue From BD01 where FID=? and XNo In (select XNo From List "
                                              "where WBS Like '1.%' and FID=?)order by XNo"),
                               {Section.FID, Section.FID});
    struct Chapter
    {
        QString xno, name;
        double value;
    };
    QList<Chapter> list;
    while (chapters.next())
        list.append({Str(chapters, "XNo"), Str(chapters, "Name"), Num(chapters, "JEValue")});
    for (const Chapter &chapter : list) {
        report.NewPage();
        QList<int> pages;
        QSqlQuery p = Query(QStringLiteral("select distinct PageNo From List where shared=false and Class>2 and FID=? and XNo=?"),
                            {Section.FID, chapter.xno});
        while (p.next())
            pages.append(p.value(0).toInt());
        std::sort(pages.begin(), pages.end());
        for (int page : pages) {
            report.NewPage();
            double subtotal = 0;
            QSqlQuery rows = Query(QStringLiteral("select StrMe,Name,Unit,SLValue1,JADJ,JEValue,PageBreak From List where "
                                                  "shared=false and Class>2 and FID=? and PageNo=? order by lngSort"),
                                   {Section.FID, page});
            while (rows.next()) {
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
            report.LastRow({QString(), QStringLiteral(u"本页小计"), QString(), QString(), QString(),
                            FormatFloat(QStringLiteral("#,##"), subtotal) + QStringLiteral(u" 元")});
        }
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
    static const char16_t *titles[] = {u"计日工劳务单价表", u"计日工材料单价表", u"计日施工机械单价表"};
    static const char16_t *documents[] = {u"计日工劳务单价表", u"计日工材料单价表", u"计日工施工机械单价表"};
    TemplateFile = Template(QStringLiteral(u"计日工表.dotx"));
    TReportHeading heading = Heading();
    heading.Title = QString::fromUtf16(titles[which]);
    TQuarixReport report(word, TemplateFile, heading);
    QSqlQuery q = Query(QStringLiteral("select ItemCount,Name,SLValue,DJValue,JEValue from SubList_SLDJ where FID=? and WBS=? "
                                       "order by ItemCount "),
                        {Section.FID, QStringLiteral("2.%1").arg(which + 1)});
    double total = 0;
    while (q.next()) {
        total += Num(q, "JEValue");
        report.Row({Str(q, "ItemCount"), Str(q, "Name"), FormatFloat(QStringLiteral("0.00"), Num(q, "SLValue")),
                    FormatFloat(QStringLiteral("0.00"), Num(q, "DJValue")), FormatFloat(QStringLiteral("0.00"), Num(q, "JEValue"))});
    }
    QSqlQuery p = Query(QStringLiteral("Select * From Propertys where FID=? and Row=?"), {Section.FID, 17 + which});
    const QString label = p.next() ? Str(p, "PValue") : QString::fromUtf16(titles[which]);
    report.Closing(QStringLiteral(u"%1：%2 元（计入“计日工汇总表”）").arg(label, FormatFloat(QStringLiteral("0.00"), total)));
    Finish(report, QString::fromUtf16(documents[which]));
}

void TQuarix::Provisional(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"专项暂定金额汇总表01-1.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
    QSqlQuery q = Query(QStringLiteral("select * From List where FID=? and isTemp=true Order by lngSort"), {Section.FID});
    double total = 0;
    while (q.next()) {
        total += Num(q, "JEValue");
        report.Row({Str(q, "strMe"), Str(q, "Name"), FormatFloat(QStringLiteral("#,##"), Num(q, "JEValue"))});
    }
    report.Closing(total != 0
                       ? QStringLiteral(u"小计（结转至第   页工程量清单汇总表） 人民币 %1 元").arg(FormatThousands(total, 0))
                       : QStringLiteral(u"小计（结转至第   页工程量清单汇总表）  人民币    元"));
    Finish(report, QStringLiteral(u"专项暂定金额汇总表[标表01-1]"));
}

void TQuarix::Unit03(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"单价分析表04-1.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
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
        report.Row({item.code, item.name, item.unit, QString(), QString(), QString(), QString(),
                    FormatFloat(money, item.qtgc), QString(), FormatFloat(money, item.jadj)});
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
        const bool first = item != lastItem;
        lastItem = item;
        QStringList cells{first ? item : QString(), first ? Str(q, "Name") : QString(), first ? Str(q, "Unit") : QString(),
                          first ? FormatFloat(money, Num(q, "Value")) : QString()};
        for (int i = 1; i <= 4; ++i) {
            const QString name = q.value(QStringLiteral("SubItemName%1").arg(i)).toString().trimmed();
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
        if (report.FreeRows() < 3)
            report.NewPage();
        report.Row({key.code, key.name, key.unit});
        QSqlQuery q = Query(QStringLiteral("select a.*,b.* from List a,RCJList_08 b where a.FID=b.FID and a.WBS=b.WBS and "
                                           "b.FID=?and b.RCJCode=? order by a.lngSort"),
                            {Section.FID, key.code});
        double total = 0;
        while (q.next()) {
            const double used = q.value(q.record().count() - 1).toDouble();
            total += used;
            report.Row({Str(q, "strMe"), Str(q, "Name"), Str(q, "Unit"), FormatFloat(QStringLiteral("0.000"), Num(q, "SLValue1")),
                        FormatFloat(QStringLiteral("0.00"), used)});
        }
        report.Row({QString(), QStringLiteral(u"合计用量：%1 ").arg(FormatThousands(total, 0))});
    }
    Finish(report, QStringLiteral(u"工料机用量分析表05"));
}

void TQuarix::Quantities02(TWordApplication &word)
{
    TemplateFile = Template(QStringLiteral(u"工料机数量汇总表.dotx"));
    TQuarixReport report(word, TemplateFile, Heading());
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
