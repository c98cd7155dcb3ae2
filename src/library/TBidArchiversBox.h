#pragma once

#include "TBidDataBox.h"

#include <QStringList>

// The archive box (存档箱, BoxID 5) of the user library: finished bid
// projects, kept locked, grouped under title nodes by the month they were
// created in ("2003-12") or by their project type.
class TBidArchiversBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidArchiversBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Archivers; }
    const char *MenuName() const override { return "pmArchiversBox"; }

    // 0 grouped by month (from the start of the run), 1 by project type.
    int SortMode() const { return m_sortMode; }
    void SetSortMode(int mode) { m_sortMode = mode; }

    // Copies the project `node` of `source` with its subtree into its group.
    void FileProject(TBidDataBox *source, TBidNode *node);
    // The group node for the project `node` under the current SortMode,
    // made at the end of the top level when there is none yet.
    TBidNode *FindOrCreateGroup(TBidNode *node);
    // "按时间分类", "按类型分类": the projects regrouped and ordered by creation
    // time or by type number. False when the box holds no project.
    bool SortByTime();
    bool SortByProjectType();
    // The group caption of a project node under `mode`.
    static QString GroupKey(const TBidNode *node, int mode);

    void NodeInfo() override;
    // Asks, then deletes the whole project holding the selected node for
    // good: its row, its nodes and their file rows.
    void Delete() override;
    void UpdateActions(TBidCommands &commands) override;

private:
    bool Sort(int mode);

    int m_sortMode = 0;
    QStringList m_projectIndexes;
};
