/*
 * Implements the application object and its document collections. Add and Open build a
 * TDocxDocument model from a template file, the built-in Normal package or a document file. They
 * clear its modified flag, wrap it in a TWordDocument and register it through documentOpened,
 * which also makes it active. documentClosed removes a document and moves activity to the last one
 * still listed. The Normal template path and the clipboard fragment are file-level statics, so
 * every instance shares them.
 */
#include "WordApplication.h"

#include "DocxDocument.h"
#include "Fragment.h"
#include "TemplateFactory.h"
#include "WordError.h"
#include "WordProtection.h"
#include "WordSelection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString g_normalTemplate;
std::shared_ptr<TFragment> g_clipboard;
} // namespace

TWordApplication::TWordApplication() = default;

// Destruction closes every open document without saving.
TWordApplication::~TWordApplication() { Quit(Wd::DoNotSaveChanges); }

void TWordApplication::SetNormalTemplatePath(const QString &path) { g_normalTemplate = path; }

// Lookup order is the path set through SetNormalTemplatePath, then
// $TENDRIX_SHARE/Template/Normal.dotx, then a path relative to the executable. The executable path
// is tried only while a QCoreApplication exists, because applicationDirPath needs one. An empty
// result makes callers use TemplateFactory's package.
QString TWordApplication::NormalTemplatePath()
{
    if (!g_normalTemplate.isEmpty())
        return g_normalTemplate;
    QStringList candidates;
    const QString share = qEnvironmentVariable("TENDRIX_SHARE");
    if (!share.isEmpty())
        candidates << share + QStringLiteral("/Template/Normal.dotx");
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tendrix/Template/Normal.dotx");
    for (const QString &c : candidates)
        if (QFileInfo::exists(c))
            return QDir::cleanPath(c);
    return {};
}

void TWordApplication::setClipboard(std::shared_ptr<TFragment> fragment) { g_clipboard = std::move(fragment); }
std::shared_ptr<TFragment> TWordApplication::clipboard() { return g_clipboard; }

// m_active is a raw pointer, so it is matched against the list to return an owning pointer. With
// no open document this throws.
TWordDocumentPtr TWordApplication::ActiveDocument() const
{
    for (const TWordDocumentPtr &d : m_documents)
        if (d.get() == m_active)
            return d;
    throw TWordError(QStringLiteral(u"没有打开的文档。"));
}

TWordSelection &TWordApplication::Selection() const { return ActiveDocument()->selection(); }

// The loop runs over a copy because each Close reports back through documentClosed, which removes
// entries from m_documents. Any value other than SaveChanges is treated as DoNotSaveChanges, and
// the last two arguments are ignored.
void TWordApplication::Quit(int saveChanges, int, bool)
{
    const QList<TWordDocumentPtr> open = m_documents;
    for (const TWordDocumentPtr &d : open)
        d->Close(saveChanges == Wd::SaveChanges ? Wd::SaveChanges : Wd::DoNotSaveChanges);
    m_documents.clear();
    m_active = nullptr;
}

void TWordApplication::documentOpened(const TWordDocumentPtr &document)
{
    m_documents.append(document);
    m_active = document.get();
}

void TWordApplication::documentClosed(TWordDocument *document)
{
    // Keep the object alive while its Close runs; drop it from the list.
    for (qsizetype i = 0; i < m_documents.size(); ++i)
        if (m_documents[i].get() == document) {
            TWordDocumentPtr keep = m_documents.takeAt(i);
            // The last listed document, which is the most recently opened of those left, becomes
            // active.
            if (m_active == document)
                m_active = m_documents.isEmpty() ? nullptr : m_documents.last().get();
            return;
        }
}

void TWordApplication::activate(TWordDocument *document) { m_active = document; }

int TWordWindows::Count() const { return int(m_application->documents().size()); }

int TWordDocuments::Count() const { return int(m_application->documents().size()); }

TWordDocumentPtr TWordDocuments::Item(int index) const
{
    const auto &docs = m_application->documents();
    // Indices are 1-based: Item(1) returns docs[0].
    if (index < 1 || index > docs.size())
        throw TWordError(QStringLiteral(u"文档编号 %1 超出范围。").arg(index));
    return docs.at(index - 1);
}

TWordDocumentPtr TWordDocuments::Add(const QString &templatePath)
{
    auto model = std::make_unique<TDocxDocument>();
    // "" and "Normal" in any case select the Normal template. When no Normal file is found, path
    // is empty and the built-in package is used.
    const bool normal = templatePath.isEmpty() || templatePath.compare(u"Normal", Qt::CaseInsensitive) == 0;
    QString path = normal ? TWordApplication::NormalTemplatePath() : templatePath;
    // Existence is checked only for an explicit template, since NormalTemplatePath returns an
    // existing file or nothing.
    if (!normal && !QFileInfo::exists(path))
        throw TWordError(QStringLiteral(u"模板文件“%1”不存在。").arg(templatePath));
    if (path.isEmpty()) {
        model->loadBytes(TemplateFactory::normalPackage(false));
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw TWordError(QStringLiteral(u"无法读取模板“%1”：%2").arg(path, f.errorString()));
        if (f.size() == 0 && !normal)
            model->loadBytes(TemplateFactory::normalPackage(false)); // an empty file gives a new empty document
        else
            model->load(&f);
    }
    // Declares the main part with the document content type, so a package read from a .dotx
    // template becomes a document.
    model->package().setOverride(model->mainPart(), TDocxDocument::DocumentContentType);
    // Loading is not an edit, so a new document starts unmodified.
    model->clearModified();
    // An empty path means the new document has no file yet.
    auto doc = std::make_shared<TWordDocument>(m_application, std::move(model), QString());
    m_application->documentOpened(doc);
    return doc;
}

TWordDocumentPtr TWordDocuments::Open(const QString &path, const QString &password)
{
    QFile f(path);
    if (!f.exists())
        throw TWordError(QStringLiteral(u"文件“%1”不存在。").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw TWordError(QStringLiteral(u"无法打开文件“%1”：%2").arg(path, f.errorString()));
    auto model = std::make_unique<TDocxDocument>();
    bool encrypted = false;
    // An empty file is loaded from the Normal template file when it can be read, otherwise from
    // the built-in package.
    if (f.size() == 0) {
        // An empty file (made to be filled by a tool) opens as a new empty document.
        const QString normal = TWordApplication::NormalTemplatePath();
        QFile n(normal);
        if (!normal.isEmpty() && n.open(QIODevice::ReadOnly))
            model->load(&n);
        else
            model->loadBytes(TemplateFactory::normalPackage(false));
        model->package().setOverride(model->mainPart(), TDocxDocument::DocumentContentType);
    } else if (WordProtection::IsEncrypted(&f)) {
        WordProtection::LoadEncrypted(*model, &f, QFileInfo(path).fileName(), password);
        encrypted = true;
    } else {
        // Load errors are reported again as a format error naming the file.
        try {
            model->load(&f);
        } catch (const TBidError &e) {
            throw TDocxFormatError(QStringLiteral(u"无法打开文档“%1”：%2").arg(QFileInfo(path).fileName(), e.message()));
        }
    }
    model->clearModified();
    // The document keeps the absolute path even when opened through a relative one.
    auto doc = std::make_shared<TWordDocument>(m_application, std::move(model), QFileInfo(path).absoluteFilePath());
    if (encrypted)
        doc->SetPassword(password); // saved again with the same password
    m_application->documentOpened(doc);
    return doc;
}
