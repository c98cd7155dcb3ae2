#pragma once

#include "CleanExport.h"
#include "TBidDataBox.h"

class TBidArchiversBox;
struct TProjectInfo;

// The current bid box (当前标书箱, BoxID 1) of the user library: the user's bid
// projects, from which bid documents are generated and where the tools write.
// Each project is a top-level project node whose file is the bid document
// and whose descriptive data is its Sys_BidProject row.
class TBidProjectBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidProjectBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Project; }
    const char *MenuName() const override { return "pmProjectBox"; }

    // "新建标书项目...": the project information dialog; on "确定" a new project
    // node at the end of the top level with a blank bid document, its project
    // row and, when one was chosen, the template's content below it.
    TBidNode *NewProject();
    // The work of NewProject once the dialog was answered: the project node
    // with its blank document, its row made from `info`, and the content of
    // `templ` (a template of the template box, may be null) below it.
    TBidNode *CreateProject(const TProjectInfo &info, TBidNode *templ);
    // The project information of the selected node's project, edited in the dialog.
    void EditProjectInfo();
    // The end of an in-place caption edit: the caption as any box takes it,
    // and for a project node the project row's name as well.
    void RenameProject(TBidNode *node, const QString &text);
    // "导出标书...": writes the bid document of the selected node's project
    // to a file the user chooses, protected with the password to open when
    // the settings ask for it; the copy written leaves out what `clean` names.
    void ExportBid(const CleanExport::TOptions &clean = CleanExport::TOptions::Nothing());
    // "标书存档": after the user's confirmation, moves the selected node's
    // project into the archive box. False when nothing was moved.
    bool PackBid();
    // The project node of `node`: its top-level ancestor (or itself).
    static TBidNode *ProjectOf(TBidNode *node);
    // True only inside NewProject.
    bool AddingProject() const { return m_addingProject; }

    bool CanAddNode(TBidNode *node) override;
    bool CanDragNode(TBidNode *node, TBidNode *target) override;
    // The data box's copy without the project nodes themselves.
    void Copy() override;
    bool WriteNodeWithAncestors(QIODevice *stream, TBidNode *node) override;
    bool SaveNodesAsTemplate(QList<TBidNode *> nodes) override;
    void NodeInfo() override;
    void UpdateActions(TBidCommands &commands) override;

private:
    bool m_addingProject = false;
};
