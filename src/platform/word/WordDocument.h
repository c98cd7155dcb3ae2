#pragma once

#include "WordRange.h"

#include <QString>

#include <map>
#include <memory>

#include <pugixml.hpp>

class TDocxDocument;
class TWordApplication;
class TWordSelection;
class TWordParagraphs;
class TWordSections;
class TWordStyles;
class TWordTables;
class TWordFields;
class TWordWords;
class TWordInlineShapes;
class TWordPageSetup;
class TWordTablesOfContents;
class QIODevice;
class TSecretText;

// An open document of the engine's application.
class TWordDocument : public std::enable_shared_from_this<TWordDocument>
{
public:
    TWordDocument(TWordApplication *application, std::unique_ptr<TDocxDocument> model, const QString &path);
    ~TWordDocument();

    TWordApplication *Application() const { return m_application; }
    QString FullName() const { return m_path; }
    QString Name() const;
    bool Saved() const;
    void SetSaved(bool saved);
    void Save();
    // Writes the document (atomically) to `path`; ".dotx", ".dot" and ".dto" files are written as templates.
    void SaveAs(const QString &path);
    void SaveTo(QIODevice *device, bool asTemplate = false);
    // Password to open: Save and SaveAs write the document encrypted with it
    // (SaveTo writes the package itself); an empty text saves it without one.
    // Documents.Open keeps the password an encrypted file was opened with.
    QString Password() const;
    void SetPassword(const QString &password);
    void Close(int saveChanges = Wd::DoNotSaveChanges);
    void Activate();
    bool IsClosed() const { return !m_model; }

    TWordRangePtr Range();
    TWordRangePtr Range(int start, int end);
    TWordRangePtr Content() { return Range(); }
    TWordParagraphs Paragraphs();
    TWordSections Sections();
    TWordStyles Styles();
    TWordTables Tables();
    TWordFields Fields();
    TWordWords Words();
    TWordInlineShapes InlineShapes();
    TWordPageSetup PageSetup();
    TWordTablesOfContents TablesOfContents();
    int tableOfContentsFormat() const { return m_tocFormat; }
    void setTableOfContentsFormat(int format) { m_tocFormat = format; }

    TWordSelection &selection();
    TDocxDocument &model() const;
    // Run properties for East Asian text: `rPr` with a Chinese font when none applies.
    pugi::xml_node eastAsianFormat(TStory &story, int pos, pugi::xml_node rPr, const QString &text);

private:
    QByteArray protectedBytes(const QByteArray &package) const; // WordProtection.cpp

    TWordApplication *m_application;
    std::unique_ptr<TDocxDocument> m_model;
    QString m_path;
    std::shared_ptr<TWordSelection> m_selection;
    bool m_forcedUnsaved = false;
    int m_tocFormat = 0;
    std::map<const void *, pugi::xml_node> m_eastAsian;
    std::unique_ptr<TSecretText> m_password; // wiped when replaced or when the document goes
};

using TWordDocumentPtr = std::shared_ptr<TWordDocument>;
