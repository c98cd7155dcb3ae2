#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TWordApplication;
class TWordDocument;
class TFragment;

// What every page of a cost report shows besides its table.
struct TReportHeading
{
    QString ProjectName;
    QString SectionName;
    QString BZName; // compiler
    QString FHName; // checker
    QString Title;  // replaces the form's title when not empty
};

// Fills a report form page by page: the form's page is copied for each new
// page, each page's seven fields are set (the page count after the last
// row), and rows go into the newest page's table from its second row on.
// Pages of a form whose table has two halves (columns 1-6 and 8-13) take
// twice as many rows: the left half first, then the right.
class TQuarixReport
{
public:
    TQuarixReport(TWordApplication &word, const QString &templatePath, const TReportHeading &heading, bool twoHalves = false);
    ~TQuarixReport();
    TQuarixReport(const TQuarixReport &) = delete;
    TQuarixReport &operator=(const TQuarixReport &) = delete;

    // Writes `cells` into the next free row (starting at `firstColumn`), on a
    // new page when this one is full.
    void Row(const QStringList &cells, int firstColumn = 1);
    // Writes `cells` into the last row of the page's table (a subtotal row);
    // the page counts as full.
    void LastRow(const QStringList &cells, int firstColumn = 1);
    // Writes one cell of the newest page's table, for forms whose rows have
    // places of their own; the page then counts as full.
    void Put(int row, int column, const QString &text);
    // Rows still free on this page.
    int FreeRows() const;
    // Starts a new page unless the newest one is still empty.
    void NewPage();
    // The header row of the newest page's table, from `firstColumn` on.
    void Header(const QStringList &cells, int firstColumn = 1);
    // The line after the newest page's table.
    void Closing(const QString &text);
    // The title field of the newest page.
    void SetTitle(const QString &title);
    int Pages() const { return m_pages; }
    int RowsPerPage() const { return m_capacity; }

    // Writes the page count into every page and saves the document as `path`.
    void SaveAs(const QString &path);
    TWordDocument &Document() const { return *m_document; }

private:
    void FillPageFields();
    void AppendTemplatePage();
    void SetField(int index, const QString &text);
    void SetCell(int row, int column, const QString &text);

    TWordApplication &m_word;
    std::shared_ptr<TWordDocument> m_document;
    std::shared_ptr<TFragment> m_page;
    TReportHeading m_heading;
    bool m_twoHalves;
    int m_templateParagraphs = 0;
    int m_tableRows = 0;
    int m_capacity = 0;
    int m_used = 0;
    int m_pages = 1;
};
