#pragma once

#include "MergeOptions.h"
#include "WordDocument.h"

#include <QList>
#include <QString>

#include <memory>

struct TFragment;
class TWordApplication;

class TWordDocuments
{
public:
    explicit TWordDocuments(TWordApplication *application) : m_application(application) {}
    // A new document from a template file, or from the Normal template ("" or "Normal").
    TWordDocumentPtr Add(const QString &templatePath = QString());
    // An encrypted file opens only with its password to open.
    TWordDocumentPtr Open(const QString &path, const QString &password = QString());
    int Count() const;
    TWordDocumentPtr Item(int index) const; // 1-based

private:
    TWordApplication *m_application;
};

struct TWordOptions
{
    bool CheckSpellingAsYouType = true;
    bool CheckGrammarAsYouType = true;
};

class TWordWindows
{
public:
    explicit TWordWindows(const TWordApplication *application) : m_application(application) {}
    int Count() const;

private:
    const TWordApplication *m_application;
};

// The engine's word processor: its open documents, the active one and its
// selection, and the copy kept by Copy for Paste (shared by every instance,
// like a clipboard). Several instances may live side by side.
class TWordApplication
{
public:
    TWordApplication();
    ~TWordApplication();
    TWordApplication(const TWordApplication &) = delete;
    TWordApplication &operator=(const TWordApplication &) = delete;

    TWordDocuments Documents() { return TWordDocuments(this); }
    TWordDocumentPtr ActiveDocument() const;
    TWordSelection &Selection() const;
    TWordOptions &Options() { return m_options; }
    // How InsertFile and Paste bring in content of another document.
    TMergeOptions &MergeOptions() { return m_mergeOptions; }
    TWordWindows Windows() const { return TWordWindows(this); }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    // Closes every document (saving them with SaveChanges) and ends the instance.
    void Quit(int saveChanges = Wd::DoNotSaveChanges, int originalFormat = 1, bool routeDocument = false);

    // Where the Normal template is read from; when no such file exists the
    // engine's own Normal template is used.
    static void SetNormalTemplatePath(const QString &path);
    static QString NormalTemplatePath();

    static void setClipboard(std::shared_ptr<TFragment> fragment);
    static std::shared_ptr<TFragment> clipboard();

    // Bookkeeping of the documents (used by TWordDocument).
    void documentOpened(const TWordDocumentPtr &document);
    void documentClosed(TWordDocument *document);
    void activate(TWordDocument *document);
    const QList<TWordDocumentPtr> &documents() const { return m_documents; }

private:
    QList<TWordDocumentPtr> m_documents;
    TWordDocument *m_active = nullptr;
    TWordOptions m_options;
    TMergeOptions m_mergeOptions;
    QString m_caption = QStringLiteral("Tendrix");
    bool m_visible = false;
};
