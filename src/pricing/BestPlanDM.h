#pragma once

#include "PlanRules.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database of the bid price simulation (Data/Bid_CalcBest.db): projects,
// their calculation runs, the possible competitors of a run and the predicted
// combinations with their bids. Every statement binds its values; a deletion
// removes everything that belongs to the deleted row in one transaction.
// Failures raise TBidError with the system's message.
class TPlanDataModule
{
public:
    struct TProject
    {
        int id = 0;
        QString name;
        QString rule;
    };
    struct TPlan
    {
        int id = 0;
        int prjId = 0;
        int order = 0;
        QString name;
        QString bestValue;
        Pricing::TPlanParams params;
    };
    struct TContractor
    {
        int id = 0;
        QString name;
    };
    // One stored combination: its weight, the owner's base price and the
    // bids by competitor name (ordered by name).
    struct TCombination
    {
        int composeId = 0;
        QString base;
        QString flex;
        QList<QPair<QString, QString>> values;
    };
    // A combination to be stored: the bids of the non-blank cells by name.
    struct TNewCombination
    {
        QString base;
        QString flex;
        QList<QPair<QString, QString>> values;
    };

    // Opens the installation's Bid_CalcBest (on its database server, or the file
    // `dataPath`/Bid_CalcBest.db); raises TBidError when it is missing or is not
    // that database.
    explicit TPlanDataModule(const QString &dataPath);
    ~TPlanDataModule();
    TPlanDataModule(const TPlanDataModule &) = delete;
    TPlanDataModule &operator=(const TPlanDataModule &) = delete;

    static QString FileIn(const QString &dataPath);
    QSqlDatabase Db() const;

    // Projects in the order they were made.
    QList<TProject> Projects() const;
    int AddProject(const QString &name, const QString &rule);
    void UpdateProject(int projectId, const QString &name, const QString &rule);
    // The project with its runs, their competitors, combinations and bids.
    void DeleteProject(int projectId);

    QList<TPlan> Plans(int projectId) const;
    TPlan Plan(int planId) const;
    // A new run after the project's last one: "第 n 次测算".
    TPlan AddPlan(int projectId);
    // The run with its competitors, combinations and bids.
    void DeletePlan(int planId);
    // The run's parameters; empty texts and a lone "-" are stored as null.
    void WriteParams(int planId, const Pricing::TPlanParams &params);
    void WriteBestValue(int planId, const QString &bestValue);

    QList<TContractor> Contractors(int planId) const;
    // Every name used for a competitor in any run, without repeats.
    QStringList ContractorNames() const;
    int AddContractor(int planId, const QString &name);
    void RenameContractor(int contractorId, const QString &name);
    void DeleteContractor(int contractorId);

    QList<TCombination> Combinations(int planId) const;
    // One combination with its bids.
    void DeleteCombination(int composeId);
    // Replaces the run's combinations by `rows`; returns their new ids.
    QList<int> ReplaceCombinations(int planId, const QList<TNewCombination> &rows);

private:
    void DeletePlanRows(int planId);

    QString m_connection;
};
