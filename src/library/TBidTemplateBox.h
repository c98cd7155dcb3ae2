#pragma once

#include "TBidDataBox.h"

// The template box (模板箱, BoxID 6) of the user library: template categories
// at the top level, templates below them, and under each template copies of
// the nodes it was made from, each copied file with its own file row.
//
// The operations act only on nodes of this box's tree and of the right kind;
// given anything else they do nothing and answer null.
class TBidTemplateBox : public TBidDataBox
{
    Q_OBJECT

public:
    explicit TBidTemplateBox(int boxId, QObject *parent = nullptr);

    TBidBoxKind Kind() const override { return TBidBoxKind::Template; }
    const char *MenuName() const override { return "pmTemplateBox"; }

    // A category `name` at the end of the top level.
    TBidNode *AddCategory(const QString &name);
    // A template `name` as the category's last child.
    TBidNode *AddTemplate(TBidNode *category, const QString &name);
    // Deletes the category with its templates, their content and its files.
    void DeleteCategory(TBidNode *category);
    // Deletes the template with its content and the file rows below it.
    void DeleteTemplate(TBidNode *templ);
    // Copies the template's content, in order, under `target` (a node of
    // any data box), each file with a file row of its own; the first copy,
    // null when that failed (then nothing else is copied).
    TBidNode *ApplyTemplate(TBidNode *templ, TBidNode *target);
    // Clears the shared, finished and cut marks (of the whole subtree when `recursive`).
    static void ClearNodeMarks(TBidNode *node, bool recursive);
    // A copy of `node` with its subtree and files under the template, without marks.
    TBidNode *CopyIntoTemplate(TBidNode *node, TBidNode *templ);
    // Saves a node into a template by its kind: a title with its subtree, a
    // file without children, a project's children (not the project itself).
    TBidNode *SaveNodeIntoTemplate(TBidNode *node, TBidNode *templ);
    // Copies of the listed nodes alone (without their children) under the template.
    TBidNode *SaveNodesIntoTemplate(const QList<TBidNode *> &nodes, TBidNode *templ);
    // A copy of `node` with its subtree and files as the last child of
    // `parent` of this box (null: the end of the top level).
    TBidNode *CopyNodeTree(TBidNode *node, TBidNode *parent);

    bool IsCategory(const TBidNode *node) const;
    bool IsTemplate(const TBidNode *node) const;

    // Categories and templates are neither copied nor cut.
    void Copy() override;
    void Cut() override;
    // Pastes under the selected node (a file node: under its parent); never
    // without a selection or onto a category.
    void Paste() override;
    void Upgrade() override;
    void Degrade() override;
    // Asks "确定删除吗？" and deletes the selected category, template or
    // content for good with the file rows below it; nothing goes to the recycle box.
    void Delete() override;
    void NodeInfo() override;
    bool CanDragNode(TBidNode *node, TBidNode *target) override;
    void UpdateActions(TBidCommands &commands) override;

private:
    bool Owns(const TBidNode *node) const;
    // Deletes `node` with its subtree and the file rows of its file and project nodes.
    void DeleteWithFiles(TBidNode *node);
};
