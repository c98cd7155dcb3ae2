#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TBidNode;
class TWordApplication;
class TWordDocument;
class TWordSelection;

// What the user chose in the generation dialog (or on the command line).
struct TBidDocOptions
{
    enum Cover { BlankCover = 0, FirstResourceCover = 1, TemplateCover = 2 };
    int CoverChoice = BlankCover;
    int CoverType = 1; // 1..4 with TemplateCover
    // Project name 1, project name 2, bid name, scope, company, date.
    QString ProjectName1, ProjectName2, BidName, Scope, Company, Date;
    int Orientation = 0; // 0 portrait, 1 landscape: pictures on their own pages
    bool UseStyle = true;
    QString StyleName = QStringLiteral(u"系统样式1");
    QString StyleFolder;  // with a trailing separator
    bool ForceStyle = false; // "强制按格式模板统一格式"
    bool SavePathWanted = false; // "指定存放路径："
    QString SavePath;     // not wanted: a temporary file attached to the project afterwards
    // With LibreOffice: real page numbers in the table of contents, and a PDF.
    bool Finish = false;
    QString PdfPath;
};

// One node below the project, in tree order.
struct TBidDocItem
{
    TBidNode *Node = nullptr;
    int Depth = 0; // the project is 0
};

// Builds the bid document of a project of the current bid box: a cover
// (section 1), a table of contents (section 2, numbered from 1) and the body
// (section 3 on, numbered from 1 again) with every node below the project in
// tree order — titles as headings at their depth (at most 9), files as their
// contents. Messages go through the prompt seam. Works without widgets;
// `Pump` lets the caller's window react between nodes and `Abort` stops the
// merge before the next node.
class TBidDocGenerator
{
public:
    TBidDocGenerator();
    ~TBidDocGenerator();

    TBidDocOptions Options;
    std::function<void()> Pump;
    std::function<void(int maximum)> ProgressStart;
    std::function<void()> ProgressStep;
    std::function<void()> MergeDone; // the body is merged, the document is being saved
    bool AbortRequested = false;
    // Kept across runs of one dialog.
    bool LastPageBreak = false;

    // Runs the whole generation for the project of `selected` (its top-level
    // ancestor). True when the document was made; OutputPath() names it.
    bool Generate(TBidNode *selected);
    QString OutputPath() const { return m_output; }
    // The files and folders this run made in the temporary folder.
    const QStringList &TempFiles() const { return m_tempFiles; }
    const QStringList &TempFolders() const { return m_tempFolders; }
    // Deletes what TempFiles() and TempFolders() name, except `keep`.
    void RemoveTemporaries(const QString &keep = QString());

    // Whether the project's node file could be replaced by the file at `path`.
    static bool AttachToProjectNode(const QString &path, const TBidNode *projectNode);

    // Every node below `project`, pre-order.
    static std::vector<TBidDocItem> ListNodes(const TBidNode *project);
    // The node files of `items`, written into `folder`: a path per item,
    // empty for nodes without a file (title nodes, missing rows).
    QStringList ExtractNodeFiles(const QString &folder, const std::vector<TBidDocItem> &items);

    // How many nodes were merged into the body, and the nodes whose file
    // row was missing (passed over without a message).
    int MergedCount() const { return m_merged; }
    const QStringList &MissingNodes() const { return m_missing; }

private:
    bool MergeDocument(TWordDocument &document);
    bool MergeBody(TWordDocument &document, const std::vector<TBidDocItem> &items);
    void MergeNode(TWordDocument &document, const TBidDocItem &item, const QString &path);
    void InsertWordFile(TWordDocument &document, const TBidDocItem &item, const QString &path, bool pageBreak);
    void InsertSheet(TWordDocument &document, const TBidDocItem &item, const QString &path);
    void InsertDrawing(TWordDocument &document, const TBidDocItem &item, const QString &path);
    void InsertPicture(TWordDocument &document, const QString &path, bool pageBreak);
    bool MergeCover(TWordDocument &document, const TBidDocItem &cover);
    void TypeCover(TWordSelection &selection, int type);
    void NumberPages(TWordDocument &document);
    void MakeContents(TWordDocument &document);
    void pump();
    QString registerFile(const QString &path);
    QString registerFolder(const QString &path);
    // A document readable by the engine from a node file (legacy files are
    // converted with LibreOffice when it is installed); empty when it cannot be.
    QString wordFileFor(const QString &path, const TBidDocItem &item);

    std::unique_ptr<TWordApplication> m_app;
    std::shared_ptr<TWordDocument> m_styleDocument;
    bool m_makeToc = true;
    int m_tocLevels = 9;
    bool m_styleHasPageNumbers = false;
    const TBidNode *m_project = nullptr;
    QString m_output;
    QStringList m_tempFiles;
    QStringList m_tempFolders;
    QStringList m_missing;
    int m_merged = 0;
    // Nothing merged into the body yet: its first page is already a fresh one.
    bool m_atBodyStart = false;
};
