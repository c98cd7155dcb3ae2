#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the checks of a bid read and what they report.

enum class TCheckSeverity : int { Hint = 0, Warning = 1, Error = 2 };
QString SeverityName(TCheckSeverity severity);

// One fault found. The place is a node and, inside the node's document, a
// paragraph (in reading order, table cells included) and a piece of it.
struct TCheckFinding
{
    TCheckSeverity severity = TCheckSeverity::Warning;
    QString check;        // the check's name ("遗留名称", ...)
    QString text;         // the text found
    QString context;      // the text around it
    QString detail;       // why it is a fault
    QString other;        // similar text: the other project's paragraph
    int nodeId = 0;       // the node (the project node for its generated bid)
    QString nodeCaption;
    int paragraph = -1;   // -1: the node as a whole
    int offset = -1;
    int length = 0;
    int occurrence = 0;   // which occurrence of `text` in the node's text (0 the first)

    // What identifies the finding from one run to the next (for accepting it).
    QString Key() const;
};

// A paragraph of a document as the checks see it.
struct TCheckParagraph
{
    QString text;
    int outline = 0;  // 1..9 for headings, 0 for body text
    int table = -1;   // the table (in document order) holding it, -1 outside tables
    int row = -1;
    int cell = -1;
    bool mergedOn = false; // a cell continuing a vertically merged one above
};

// A node of the project being checked, with its document's text.
struct TCheckNode
{
    int nodeId = 0;
    QString caption;
    QString path;       // captions from the project down, joined by "\"
    int nodeType = 0;
    int fileKind = 0;
    bool finished = false;
    bool hasRow = true; // a file node's row exists
    int childCount = 0;
    QList<TCheckParagraph> paragraphs;
};

// The project's own facts, from its row in the project table.
struct TCheckProject
{
    int nodeId = 0;
    QString name;
    QString unit;          // the bidding unit
    QStringList memos;     // overview, plans, records ...
    QDate bidDate;         // the closing date, when the records name one
};

// Another project of the library or the archive.
struct TOtherProject
{
    int nodeId = 0;
    QString name;
    QString unit;
    QString box;           // the box it is in
    QStringList names;     // names of it found in its text (owner, project)
    QStringList paragraphs;
};

// Everything a run of the checks reads.
struct TCheckInput
{
    TCheckProject project;
    QList<TCheckNode> nodes;   // the project's nodes in tree order (not the project node)
    QByteArray bidDocument;    // the generated bid (DOCX) attached to the project; empty when none
    QList<TOtherProject> others;
    QStringList systemParagraphs; // text of the system library's boxes
    double similarity = 0.9;
    QString programName = QStringLiteral("Tendrix"); // the author name the program itself writes
};

// The text of a document in paragraphs, with what the document check reads.
struct TDocSection
{
    bool restarts = false;
    int start = 0;
};
struct TDocFacts
{
    bool valid = false;
    QList<TCheckParagraph> paragraphs;
    QList<int> tocParagraphs;     // paragraphs of a table of contents
    QList<QPair<QString, QString>> properties; // (key, value): author, lastModifiedBy, company, template
    QStringList comments;
    QStringList revisions;        // tracked changes: kind and text
    QList<TDocSection> sections;
};
