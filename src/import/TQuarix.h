#pragma once

#include "calc/TBidTool.h"

#include <QList>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

class TQuarixReport;
class TWordApplication;
struct TReportHeading;

// A contract section of a cost project.
struct TProj_File
{
    int FID = 0;
    QString Name;
};

// A cost project as the project grid shows it.
struct TQuarixProject
{
    int PId = 0;
    QString FileNo, Name, BZName, FHName, UserName, FZName, LastDate;
};

// The reports of the dialog's check boxes, in the order they are produced.
enum TQuarixReportKind : int {
    qrBill,            // 工程量清单
    qrDayWork,         // 计日工表
    qrProvisional,     // 【标表1-1】
    qrUnit03,          // 【标表4-1】
    qrUnit03Items,     // 【标表4-2】
    qrUnit08,          // 【标表4-3】
    qrUnit08Total,     // 【标表4-4】
    qrComposition,     // 【标表4-5】
    qrUnit46,          // 【标表4-6】
    qrResources05,     // 【标表5】
    qrQuantities02,    // 【02】
    qrPrices07,        // 【07】
    qrReportCount
};

namespace QuarixReports {
QString Caption(int kind);
} // namespace QuarixReports

// The tool "导入KavioQuarix数据...": reads one contract section of the cost
// program's database through ODBC and writes the chosen tender tables as
// documents of the current bid box.
class TQuarix : public TBidTool
{
public:
    // Shows the dialog; true when it ends with "确定" (the choices made).
    using TDialog = std::function<bool(TQuarix &tool)>;
    explicit TQuarix(TDialog dialog = {});
    ~TQuarix() override;

    QString DBFile;        // read from the setting "QuarixDBFile"
    TProj_File Section;    // the chosen contract section
    TQuarixProject Project; // the project it belongs to
    QString TemplateFile;  // the template of the report being made
    QSet<int> Reports;     // the chosen reports
    bool ShowQuota = false; // "显示定额"
    // Shows a finished document (the last one stays shown); may be empty.
    std::function<void(const QString &path)> ShowDocument;

    void Execute() override;

    // The ODBC connection text for a cost database file: SQLite files through
    // the SQLite driver, Access files through mdbtools' driver. Empty, with
    // the reason, for a file it cannot be given to.
    static QString ConnectionString(const QString &file, QString *reason);
    // Connects to DBFile and reads the projects; false after the message
    // "连接数据库错误,请重新输入数据库路径".
    bool Connect();
    bool Connected() const;
    // The user picked another database: the setting keeps it.
    void SetDBFile(const QString &file);
    QList<TQuarixProject> Projects;
    // The contract sections of type 12 (路线标) or 13 (独立桥梁标) of a project.
    QList<TProj_File> LoadContractSections(int type, int projectId);

    // What "确定" says about a choice: the selected section tree node (0 none
    // or without text, 1 a top node, 2 a contract section) and whether a
    // report is checked; empty when the choice is complete.
    static QString ChoiceError(int selectedNode, bool anyReport);

    // Produces every chosen report in order; an error in one shows its
    // message and the next one follows. The documents added.
    int GenerateReports();

private:
    QSqlQuery Query(const QString &sql, const QVariantList &values = {});
    TReportHeading Heading() const;
    QString Template(const QString &name) const;
    // Saves the report, shows it when it is the last, and adds it to the box.
    void Finish(TQuarixReport &report, const QString &documentName);

    void Bill(TWordApplication &word);
    void BillSummary(TWordApplication &word);
    void DayWorkSummary(TWordApplication &word);
    void DayWorkTable(TWordApplication &word, int which);
    void Provisional(TWordApplication &word);
    void Unit03(TWordApplication &word);
    void Unit03Items(TWordApplication &word);
    void Unit08(TWordApplication &word);
    void Unit08Total(TWordApplication &word);
    void Composition(TWordApplication &word);
    void Unit46(TWordApplication &word);
    void Resources05(TWordApplication &word);
    void Quantities02(TWordApplication &word);
    void Prices07(TWordApplication &word);

    TDialog m_dialog;
    QString m_connection;
    bool m_lastReport = false;
    int m_added = 0;
};
