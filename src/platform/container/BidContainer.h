#pragma once

#include "ExternalEditor.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPageLayout;
class QPrinter;
class QStackedWidget;
class QTemporaryDir;
class QToolBar;
class TDocxSplice;
class TFileView;
class TPictureView;
class TSheetEditor;
class TSheetWorkbook;
class TWordApplication;
class TWordDocument;
class TWordEditor;

// Converts a legacy binary document (.doc, .xls) to its package form
// (DOCX, XLSX) for showing: returns the converted file's path, or empty with
// `error` set. Installed by the program when LibreOffice is available.
using TLegacyConverter = std::function<QString(const QString &path, int kind, QString *error)>;

// The document container of the editor pages and the tools: holds one
// document and the editor for its kind (word-processor documents,
// spreadsheets), shows drawings and other files with a way to open them in
// their own program, and gives the tools the word processor's object model
// of the document it holds (Application()).
class TBidContainer : public QWidget
{
    Q_OBJECT

public:
    enum Kind { WordDocument = 0, Spreadsheet = 1, Drawing = 2, OtherFile = 3 };
    enum State { Empty, Loaded, Active };

    explicit TBidContainer(QWidget *parent = nullptr);
    ~TBidContainer() override;

    // The kind of a file from its extension, letter case ignored.
    static int KindOf(const QString &path);
    // The most paragraphs (and table rows) a word-processor document may have
    // to be shown in the editor: every one becomes a laid-out block of the
    // view, so a document beyond this (some thousands of pages) is refused
    // with a message and can still be opened in an outside program.
    static constexpr int MaxParagraphsShown = 200000;

    void LoadFile(const QString &path);
    // LoadFile; an error is shown as "Error loading " + path and the path forgotten. False on error.
    bool LoadFileReporting(const QString &path);
    void ActivateDocument();
    void DeactivateDocument();
    bool HoldsDocument() const { return m_state != Empty; }
    bool IsActive() const { return m_state == Active; }
    bool IsDocumentModified();
    // Writes the document (atomically) to `path`; ".dotx"/".xltx" paths get templates.
    void SaveAsDocument(const QString &path);
    void InsertPicture(const QString &path);
    int FindCommandBar(const QString &name) const;
    void ShowCommandBar(const QString &name, bool visible);
    void ToggleToolbars();
    bool ToolbarsShown() const { return m_toolbarsShown; }
    bool PageSetup();
    bool PrintPrompt();
    bool PrintDirect();
    // Prints the document on `printer` (a PDF file in tests); false when there is nothing to print.
    bool PrintTo(QPrinter &printer);
    // The page size, orientation and margins of every section (page setup without the dialog).
    void ApplyPageLayout(const QPageLayout &layout);
    QPageLayout DocumentPageLayout() const;

    // The word processor whose active document is the one held here (kind 0), else null.
    TWordApplication *Application();
    std::shared_ptr<TWordDocument> Document() const;
    TSheetWorkbook *Workbook() const { return m_workbook.get(); }

    // Unloads the document; the container is empty again.
    void Clear();
    int DocumentKind() const { return m_kind; }
    State DocumentState() const { return m_state; }
    QString FilePath() const { return m_path; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    // The name the document goes by (a node's caption): outside programs
    // get a copy under this name. Forgotten when the document is unloaded.
    void SetDocumentName(const QString &name) { m_documentName = name; }
    QString DocumentName() const { return m_documentName; }

    // Outside programs: opens the document in one, and takes it back when that program saves.
    bool OpenInExternalProgram(const TExternalProgram &program, QString *error = nullptr);
    TExternalEditor *ExternalEditor() const { return m_external; }
    void OpenWithSystemProgram();

    static void SetLegacyConverter(TLegacyConverter converter);
    static TLegacyConverter LegacyConverter();
    static const QString LegacyNote;

    TWordEditor *WordEditor() const { return m_word; }
    TSheetEditor *SheetEditor() const { return m_sheet; }
    TPictureView *PictureView() const { return m_picture; }
    TFileView *FileView() const { return m_file; }

signals:
    // The document was changed (in the editor, or by an outside program).
    void DocumentChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showPage(QWidget *page);
    void loadWord(const QString &path);
    // Raises TBidError when `document` has more paragraphs than the editor shows.
    static void checkShowable(TWordDocument &document, const QString &path);
    void loadSheet(const QString &path);
    void loadLegacyNote(const QString &path);
    void loadOther(const QString &path);
    QByteArray wordBytes(bool asTemplate);
    QList<QToolBar *> toolBars() const;
    void externalSaved(const QString &path);
    void chooseExternalProgram();
    QString workCopy(const QString &path);
    bool printAllowed() const;

    QStackedWidget *m_pages;
    QWidget *m_emptyPage;
    TWordEditor *m_word;
    TSheetEditor *m_sheet;
    TFileView *m_file;
    TPictureView *m_picture;
    QLabel *m_externalBar;
    TExternalEditor *m_external;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<TWordApplication> m_app;
    std::shared_ptr<TWordDocument> m_document;
    std::unique_ptr<TSheetWorkbook> m_workbook;
    std::unique_ptr<TDocxSplice> m_splice;
    QByteArray m_original;          // the document's bytes as loaded or last saved
    quint64 m_savedRevision = 0;    // the model's revision at that moment
    QString m_path;
    QString m_caption;
    QString m_documentName;
    QString m_workFile;             // the copy an outside program edits, or the embedded copy
    int m_kind = OtherFile;
    State m_state = Empty;
    bool m_legacyNote = false;      // a legacy file shown without a converter
    bool m_externalChanged = false; // an outside program saved the file since it was loaded or saved here
    bool m_toolbarsShown = true;
};
