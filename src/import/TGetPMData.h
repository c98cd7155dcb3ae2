#pragma once

#include "calc/TBidTool.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The chart kinds the project-management program exports, in the order
// they are imported.
namespace PMCharts {
inline constexpr int KindCount = 7;
const std::array<QString, KindCount> &Kinds();
} // namespace PMCharts

// The pieces of a "|"-separated list of paths, in order; a trailing "|" adds
// no empty item.
QStringList SplitPaths(const QString &text);

// Whether unixODBC knows a data source `name` (the user's or the machine's
// odbc.ini); the project-management program installs "Proj".
bool OdbcDataSourcePresent(const QString &name);

// The project-management program's database through its data source "Proj".
class TProjDataSource
{
public:
    TProjDataSource();
    ~TProjDataSource();
    TProjDataSource(const TProjDataSource &) = delete;
    TProjDataSource &operator=(const TProjDataSource &) = delete;

    // False, with the driver's reason in Error(), when it cannot be opened.
    bool Connect();
    QString Error() const { return m_error; }

    struct TProject
    {
        int PrjID = 0;
        QString PrjName;
    };
    // "select * from PrjSum"; false on any error.
    bool LoadProjects(QList<TProject> *projects);

    // The picture files of each kind for project `id`, and which kinds the
    // project names at all; false on any error.
    struct TCharts
    {
        std::array<QStringList, PMCharts::KindCount> Paths;
        std::array<bool, PMCharts::KindCount> Present{};
    };
    bool LoadChartFiles(int id, TCharts *charts);

private:
    QString m_name;
    QString m_error;
};

// The tool "导入Kavio项目管理数据...": its dialog picks a project and chart kinds;
// every picture becomes a picture node of the current bid box.
class TGetPMData : public TBidTool
{
public:
    using TDialog = std::function<void(TGetPMData &tool)>;
    explicit TGetPMData(TDialog dialog) : m_dialog(std::move(dialog)) {}

    void Execute() override;

    // Copies each picture to the temporary folder and adds it as a picture
    // node titled with its file name. When any of them is missing nothing of
    // this list is added ("文件:… 已丢失！"). The nodes added.
    int ImportChartFiles(const QStringList &paths);

    // The checked kinds of `charts` imported in order, with the messages of
    // the dialog's "确定"; `step` is told after each kind. False when nothing
    // could be imported (the dialog stays open).
    bool ImportCharts(const TProjDataSource::TCharts &charts, const std::array<bool, PMCharts::KindCount> &checked,
                      const std::function<void(int done, int total)> &step = {});

private:
    TDialog m_dialog;
};
