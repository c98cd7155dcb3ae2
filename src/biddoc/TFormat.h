#pragma once

#include "FormatDialogs.h"

#include <QString>

#include <memory>

class TWordDocument;
using TWordDocumentPtr = std::shared_ptr<TWordDocument>;

// The settings of a bid style that the system keeps itself, read from and
// written into the style's template: the table of contents, the header and
// footer texts and alignments, and the page numbers. Everything else of the
// style (heading and body styles, page setup, heading numbering) lives in
// the template and is edited through the formatting dialogs (GetDialog).
class TFormat
{
public:
    // Placement of the page number (the page-number dialog's fields).
    struct TPageNumberPlace
    {
        int Type = 1;     // 0 header, 1 footer
        int Position = 1; // 0 left, 1 centre, 2 right
        int FirstPage = 1;
    };
    // Format of the page number (the page-number format dialog's fields).
    struct TPageNumberFormat
    {
        int ChapterNumber = 0;
        int NumRestart = 0;
        int NumFormat = 0;
        int StartingNum = 1;
        int Level = 1;
        int Separator = 0;
        int DoubleQuote = 0;
        int PgNumberingStyle = 0;
    };

    TFormat(TWordDocumentPtr document, QString fileName);
    ~TFormat();
    TFormat(const TFormat &) = delete;
    TFormat &operator=(const TFormat &) = delete;

    TWordDocumentPtr Document() const { return m_document; }
    QString FileName() const { return m_fileName; }

    // Reads every setting from the template; an error ends the reading and
    // what was read so far stands (the error is raised).
    void LoadFromDocument();
    // Writes the settings into the template (in memory; SaveTemplate writes the file).
    void SaveToDocument();

    // A table of contents of levels 1..TOCLevels at the document's selection,
    // replacing any there was; nothing when TOCLevels is not 1..9.
    void InsertTableOfContents(const TWordDocumentPtr &document);
    void DeleteTablesOfContents(const TWordDocumentPtr &document);
    void SetHeaderText(const TWordDocumentPtr &document, int section, const QString &text);
    void SetFooterText(const TWordDocumentPtr &document, int section, const QString &text);
    void ClearHeader(const TWordDocumentPtr &document, int section);
    void ClearFooter(const TWordDocumentPtr &document, int section);
    // Saves the template as `path`; false (nothing raised) when it cannot be written.
    bool SaveTemplate(const QString &path);
    // The last paragraph of the document takes the style (a built-in style number).
    void ApplyStyleAtEnd(int styleId);
    // The formatting dialog by number, its fields read from the template; null on error.
    std::unique_ptr<TFormatDialog> GetDialog(int number);
    // Shows a formatting dialog and applies it when accepted; errors are swallowed.
    bool ShowDialog(int number);
    void Activate();
    void ReadPageNumberSettings(const TWordDocumentPtr &document, int section, int positionCode);
    void ApplyPageNumberSettings(const TWordDocumentPtr &document, int section);
    // Lets the user place and format the page numbers; an accepted choice is
    // kept in PageNumberPlace and PageNumberFormat (written by SaveToDocument).
    bool EditPageNumbers();

    bool MakeTOC() const { return m_makeTOC; }
    void SetMakeTOC(bool on) { m_makeTOC = on; }
    int TOCLevels() const { return m_tocLevels; }
    void SetTOCLevels(int levels);
    QString HeaderText() const { return m_headerText; }
    void SetHeaderText(const QString &text) { m_headerText = text; }
    QString FooterText() const { return m_footerText; }
    void SetFooterText(const QString &text) { m_footerText = text; }
    int HeaderAlign() const { return m_headerAlign; }
    void SetHeaderAlign(int align);
    int FooterAlign() const { return m_footerAlign; }
    void SetFooterAlign(int align);
    bool ShowHeader() const { return m_showHeader; }
    void SetShowHeader(bool on) { m_showHeader = on; }
    bool ShowFooter() const { return m_showFooter; }
    void SetShowFooter(bool on) { m_showFooter = on; }
    bool InsertPageNumbers() const { return m_insertPageNumbers; }
    void SetInsertPageNumbers(bool on) { m_insertPageNumbers = on; }
    TPageNumberPlace PageNumberPlace() const { return m_place; }
    void SetPageNumberPlace(const TPageNumberPlace &place) { m_place = place; }
    TPageNumberFormat PageNumberFormat() const { return m_numberFormat; }
    void SetPageNumberFormat(const TPageNumberFormat &format) { m_numberFormat = format; }

    // The alignment names in the order of their values.
    static QStringList AlignmentNames();

private:
    void readBack(TFormatDialog &d294, TFormatDialog &d298);

    TWordDocumentPtr m_document;
    QString m_fileName;
    TFormatSession m_session;
    bool m_makeTOC = false;
    int m_tocLevels = 0;
    QString m_headerText, m_footerText;
    int m_headerAlign = 0, m_footerAlign = 0;
    bool m_showHeader = false, m_showFooter = false;
    bool m_insertPageNumbers = false;
    TPageNumberPlace m_place;
    TPageNumberFormat m_numberFormat;
};
