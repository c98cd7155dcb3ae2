/*
 * Imports the picture files that a project-management program lists in its database.
 * TProjDataSource opens a uniquely named QODBC connection to the data source "Proj", lists
 * projects from PrjSum and, for one project, maps BidInterface rows onto the seven chart kinds by
 * matching their Element text with PMCharts::Kinds(). TGetPMData::Execute only hands the tool to
 * its dialog callback. ImportCharts checks the chosen kinds and passes each kind's paths to
 * ImportChartFiles, which copies every picture into a temporary folder, adds it as a document and
 * removes the copy.
 */
#include "TGetPMData.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/BidNodeKinds.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/core/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace {

const QString kCaption = QStringLiteral(u"导入Ganvo2000数据");

} // namespace

namespace PMCharts {
// The index of a kind here is its index in TCharts' arrays and in the checked flags, and the order
// ImportCharts walks; Element texts must match these strings exactly.
const std::array<QString, KindCount> &Kinds()
{
    static const std::array<QString, KindCount> kinds = {
        QStringLiteral(u"简易横道图"), QStringLiteral(u"斜率图"),       QStringLiteral(u"单网图"),
        QStringLiteral(u"双网图"),     QStringLiteral(u"横道图"),       QStringLiteral(u"工程管理曲线"),
        QStringLiteral(u"施工计划图"),
    };
    return kinds;
}
} // namespace PMCharts

// "a|b|" gives "a", "b"; "" gives no item; "a||" gives "a", "" because only the one trailing empty
// piece is dropped.
QStringList SplitPaths(const QString &text)
{
    QStringList paths = text.split(u'|');
    if (!paths.isEmpty() && paths.last().isEmpty())
        paths.removeLast();
    return paths;
}

// True as soon as either file has a section with this name, in any letter case, holding a Driver
// line with a non-empty value; a file that cannot be opened is skipped.
bool OdbcDataSourcePresent(const QString &name)
{
    // Where unixODBC looks: the user's file ($ODBCINI or ~/.odbc.ini), then
    // the machine's ($ODBCSYSINI/odbc.ini or /etc/odbc.ini).
    QStringList files;
    const QString user = qEnvironmentVariable("ODBCINI");
    files << (user.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : user);
    const QString sys = qEnvironmentVariable("ODBCSYSINI");
    files << (sys.isEmpty() ? QStringLiteral("/etc") : sys) + QStringLiteral("/odbc.ini");
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString section;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                // A header such as "[ Proj ]" gives the section "Proj".
                section = line.mid(1, line.size() - 2).trimmed();
                continue;
            }
            if (section.compare(name, Qt::CaseInsensitive) == 0 && line.startsWith(QStringLiteral("Driver"), Qt::CaseInsensitive)
                && line.contains(u'=') && !line.section(u'=', 1).trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

// The UUID makes each instance's Qt connection name unique, so two instances neither share nor
// remove each other's connection.
TProjDataSource::TProjDataSource() : m_name(QStringLiteral("Proj-") + QUuid::createUuid().toString(QUuid::Id128)) {}

TProjDataSource::~TProjDataSource()
{
    {
        // The handle lives only in this block so that no QSqlDatabase copy is alive when
        // removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

bool TProjDataSource::Connect()
{
    // Checks the Qt plugin first so a missing driver gets a plain message instead of the open
    // error.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        m_error = QStringLiteral(u"没有安装ODBC数据库驱动（Qt的QODBC）。");
        return false;
    }
    // A second Connect reuses the connection already registered under this name.
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    // The data source holds the driver and the file; a password, when the
    // database has one, is a setting and never part of the program. The
    // driver puts the data source, user and password into one connection
    // text, so a password that could end its value there is not used.
    db.setDatabaseName(QStringLiteral("Proj"));
    db.setUserName(QStringLiteral("dba"));
    // Without BidSysInfo, or with no stored value, the password is empty.
    const QString password = BidSysInfo() ? BidSysInfo()->ReadRegString(QStringLiteral("ProjDBPassword"), QString()) : QString();
    // A stored password with ';', '{' or '}' is skipped entirely, and the open is tried without
    // one.
    if (!password.contains(u';') && !password.contains(u'{') && !password.contains(u'}'))
        db.setPassword(password);
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    return true;
}

bool TProjDataSource::LoadProjects(QList<TProject> *projects)
{
    // The list is cleared first and filled only after the checks pass, so every failure leaves it
    // empty; a closed connection returns false without setting the error.
    projects->clear();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select * from PrjSum"))) {
        m_error = q.lastError().text();
        return false;
    }
    // Columns are found by name once; a missing one gives a readable error instead of empty
    // values.
    const int id = q.record().indexOf(QStringLiteral("PrjID"));
    const int name = q.record().indexOf(QStringLiteral("PrjName"));
    if (id < 0 || name < 0) {
        m_error = QStringLiteral(u"表PrjSum中没有PrjID或PrjName列");
        return false;
    }
    while (q.next())
        projects->append({q.value(id).toInt(), q.value(name).toString()});
    return true;
}

// Kinds with no matching row stay absent with empty path lists.
bool TProjDataSource::LoadChartFiles(int id, TCharts *charts)
{
    *charts = TCharts();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select * from BidInterface where ID=?"));
    q.addBindValue(id);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    const int element = q.record().indexOf(QStringLiteral("Element"));
    const int pathName = q.record().indexOf(QStringLiteral("PathName"));
    if (element < 0 || pathName < 0) {
        m_error = QStringLiteral(u"表BidInterface中没有Element或PathName列");
        return false;
    }
    const auto &kinds = PMCharts::Kinds();
    while (q.next()) {
        const QString text = q.value(element).toString();
        // Rows matching no kind are ignored; when several rows match one kind the last row's paths
        // replace the earlier ones.
        for (int k = 0; k < PMCharts::KindCount; ++k)
            if (text == kinds[size_t(k)]) {
                charts->Paths[size_t(k)] = SplitPaths(q.value(pathName).toString());
                charts->Present[size_t(k)] = true;
            }
    }
    return true;
}

void TGetPMData::Execute()
{
    // Without a dialog Execute does nothing.
    if (m_dialog)
        m_dialog(*this);
}

int TGetPMData::ImportChartFiles(const QStringList &paths)
{
    bool missing = false;
    // Every missing file gets its own warning before anything is copied, and then none of the list
    // is imported.
    for (const QString &path : paths)
        if (!QFileInfo(path).isFile()) {
            ShowMessage(kCaption, QStringLiteral(u"文件:") + QDir::toNativeSeparators(path) + QStringLiteral(u" 已丢失！"),
                        TMsgIcon::Warning);
            missing = true;
        }
    if (missing)
        return 0;
    // The temporary folder of BidSysInfo, or the private run folder without it; it is created when
    // needed and given a trailing slash.
    QString folder = BidSysInfo() ? BidSysInfo()->TempPath() : PrivateTemp::RunFolder();
    CommonProc::EnsureFolder(folder, true);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    int added = 0;
    for (const QString &path : paths) {
        const QString copy = folder + QFileInfo(path).fileName();
        // QFile::copy does not overwrite, so an older copy with the same name is removed first.
        QFile::remove(copy);
        if (QFile::copy(path, copy)) {
            // Every file is added as fkJpeg whatever its extension; only files the tool accepts
            // are counted, and the copy is removed either way.
            if (AddDocument(copy, fkJpeg, QString()))
                ++added;
            QFile::remove(copy);
        } else {
            ShowMessage(kCaption, QStringLiteral(u"导入") + QDir::toNativeSeparators(path) + QStringLiteral(u"发生错误！"),
                        TMsgIcon::Error);
        }
    }
    return added;
}

bool TGetPMData::ImportCharts(const TProjDataSource::TCharts &charts, const std::array<bool, PMCharts::KindCount> &checked,
                              const std::function<void(int, int)> &step)
{
    const auto &kinds = PMCharts::Kinds();
    int enabled = 0, chosen = 0;
    // enabled counts kinds the project names at all; chosen counts those that are also checked.
    for (int k = 0; k < PMCharts::KindCount; ++k) {
        enabled += charts.Present[size_t(k)] ? 1 : 0;
        chosen += charts.Present[size_t(k)] && checked[size_t(k)] ? 1 : 0;
    }
    // With no kind present, or none of them checked, a warning is shown and nothing is imported.
    if (enabled == 0) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"请选择有效的导入工程项"), TMsgIcon::Warning);
        return false;
    }
    if (chosen == 0) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"请选择导入内容"), TMsgIcon::Warning);
        return false;
    }
    int done = 0;
    for (int k = 0; k < PMCharts::KindCount; ++k) {
        if (!charts.Present[size_t(k)] || !checked[size_t(k)])
            continue;
        // A present kind with no paths gets a warning but still counts as a step.
        if (charts.Paths[size_t(k)].isEmpty())
            ShowMessage(kCaption, QStringLiteral(u"没有：") + kinds[size_t(k)] + QStringLiteral(u"文件"), TMsgIcon::Warning);
        else
            ImportChartFiles(charts.Paths[size_t(k)]);
        // With three chosen kinds step receives (1, 3), (2, 3), (3, 3).
        if (step)
            step(++done, chosen);
    }
    // The final message and true come even when some files were missing or failed to copy.
    ShowMessage(QStringLiteral(u"导入Proj数据"), QStringLiteral(u"导入完毕"), TMsgIcon::Information);
    return true;
}
