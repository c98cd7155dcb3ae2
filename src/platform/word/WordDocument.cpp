/*
 * Implements the open document: it holds the parsed package model, the file path, the saved state
 * and a selection over the main story, and it hands out ranges and collections over that story.
 * Every call that goes through model() throws once Close has reset the model, so a closed document
 * and its ranges refuse further work. Saving writes the package straight to disk, or, when a
 * password is set, writes bytes protected by protectedBytes through QSaveFile. eastAsianFormat
 * derives run properties for Chinese text and caches them per source node.
 */
#include "WordDocument.h"

#include "DocxDocument.h"
#include "RunFormat.h"
#include "StoryEdit.h"
#include "StyleSheet.h"
#include "WordApplication.h"
#include "WordCollections.h"
#include "WordError.h"
#include "WordFields.h"
#include "WordSelection.h"
#include "WordTables.h"
#include "WordTablesOfContents.h"
#include "XmlOrder.h"

#include "platform/crypto/SecretBytes.h"

#include <QFileInfo>
#include <QSaveFile>

TWordDocument::TWordDocument(TWordApplication *application, std::unique_ptr<TDocxDocument> model, const QString &path)
    : m_application(application), m_model(std::move(model)), m_path(path)
{
    // The selection is made once over the main story; selection() still calls model() first, so it
    // throws after Close even though m_selection outlives the model.
    m_selection = std::make_shared<TWordSelection>(this, &m_model->main());
}

TWordDocument::~TWordDocument() = default;

TDocxDocument &TWordDocument::model() const
{
    if (!m_model)
        throw TWordError(QStringLiteral(u"文档已关闭，无法再对其操作。"));
    return *m_model;
}

QString TWordDocument::Name() const
{
    return m_path.isEmpty() ? QStringLiteral(u"文档") : QFileInfo(m_path).fileName();
}

// Unsaved when the model has edits or SetSaved(false) forced it; SetSaved(true) clears both flags.
bool TWordDocument::Saved() const { return !model().modified() && !m_forcedUnsaved; }

void TWordDocument::SetSaved(bool saved)
{
    m_forcedUnsaved = !saved;
    if (saved)
        model().clearModified();
}

void TWordDocument::SaveTo(QIODevice *device, bool asTemplate) { model().save(device, asTemplate); }

void TWordDocument::SaveAs(const QString &path)
{
    TDocxDocument &doc = model();
    if (path.trimmed().isEmpty())
        throw TWordError(QStringLiteral(u"保存文档时没有给出文件名。"));
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is lowercased before the comparison, so "Report.DOTX" gives "dotx" and is written
    // as a template.
    const bool asTemplate = suffix == u"dotx" || suffix == u"dot" || suffix == u"dotm" || suffix == u"dto";
    // Only a macro-enabled name may hold macros: Word refuses a .docx that has them.
    if (suffix != u"docm" && suffix != u"dotm")
        doc.dropMacros();
    // With a password the whole package is first built in memory and protected; QSaveFile replaces
    // the target only on commit, so a failed write leaves any existing file as it was.
    if (Password().isEmpty()) {
        // Straight into the file: a large document is never held twice in memory.
        doc.saveFile(path, asTemplate);
    } else {
        const QByteArray bytes = protectedBytes(doc.saveBytes(asTemplate));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw TWordError(QStringLiteral(u"无法保存文档“%1”：%2").arg(path, file.errorString()));
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw TWordError(QStringLiteral(u"无法保存文档“%1”：%2").arg(path, file.errorString()));
    }
    // Reached only after a successful write, because every failure throws first; the stored path
    // is made absolute so that a later Save and Name refer to the same file.
    m_path = QFileInfo(path).absoluteFilePath();
    doc.clearModified();
    m_forcedUnsaved = false;
}

void TWordDocument::Save()
{
    // A document that has never had a path cannot be saved in place.
    if (m_path.isEmpty())
        throw TWordError(QStringLiteral(u"文档还没有文件名，请用“另存为”保存。"));
    SaveAs(m_path);
}

void TWordDocument::Close(int saveChanges)
{
    // A second Close does nothing.
    if (!m_model)
        return;
    // Only Wd::SaveChanges leads to a save, and only when there are unsaved changes; every other
    // value closes without saving.
    if (saveChanges == Wd::SaveChanges && !Saved())
        Save();
    m_model.reset(); // ranges of the document now refuse every call
    // The application is told only after the model is gone, so IsClosed is already true when it
    // handles the call.
    m_application->documentClosed(this);
}

void TWordDocument::Activate() { m_application->activate(this); }

TWordSelection &TWordDocument::selection()
{
    model();
    return *m_selection;
}

TWordRangePtr TWordDocument::Range()
{
    TStory &main = model().main();
    // Covers the whole main story, from 0 to its length.
    return std::make_shared<TWordRange>(this, &main, 0, main.length());
}

TWordRangePtr TWordDocument::Range(int start, int end)
{
    TStory &main = model().main();
    return std::make_shared<TWordRange>(this, &main, start, end);
}

TWordParagraphs TWordDocument::Paragraphs() { return TWordParagraphs(Range()); }
TWordSections TWordDocument::Sections() { return TWordSections(this, 1, TWordSections::count(this)); }
TWordStyles TWordDocument::Styles() { return TWordStyles(this); }
TWordTables TWordDocument::Tables() { return TWordTables(Range()); }
TWordFields TWordDocument::Fields() { return TWordFields(Range()); }
TWordWords TWordDocument::Words() { return TWordWords(Range()); }
TWordInlineShapes TWordDocument::InlineShapes() { return TWordInlineShapes(Range()); }
TWordTablesOfContents TWordDocument::TablesOfContents() { return TWordTablesOfContents(this); }
TWordPageSetup TWordDocument::PageSetup() { return TWordPageSetup(this, 1, TWordSections::count(this)); }

pugi::xml_node TWordDocument::eastAsianFormat(TStory &story, int pos, pugi::xml_node rPr, const QString &text)
{
    if (!RunFormat::hasEastAsianText(text))
        return rPr;
    // The position is clamped to the last one, so with a story length of 10 a pos of 10 reads the
    // span at 9.
    const TSpan &span = story.spanAt(std::min(pos, story.length() - 1));
    TStyleSheet &styles = model().styles();
    // Asks the style sheet for the rFonts that apply, taking the run's own properties and the
    // paragraph's properties into account.
    pugi::xml_node fonts = styles.runProperty(rPr, span.para ? span.para->pPr : pugi::xml_node(), "w:rFonts");
    const bool hasFont = fonts && (fonts.attribute("w:eastAsia") || fonts.attribute("w:eastAsiaTheme"));
    const bool hinted = rPr && rPr.child("w:rFonts").attribute("w:hint");
    if (hasFont && hinted)
        return rPr;
    // Both the source node and the derived copy map to the copy, so passing a result back in
    // returns it without making another copy; a null rPr has a null key and reuses a single
    // created node.
    auto it = m_eastAsian.find(rPr.internal_object());
    if (it != m_eastAsian.end())
        return it->second;
    pugi::xml_node c = rPr ? model().store().copy(rPr) : model().store().create("w:rPr");
    pugi::xml_node f = XmlOrder::ensureChild(c, "w:rFonts");
    // The East Asian font is set only when none applies, but the hint is always added.
    if (!hasFont)
        XmlOrder::setAttr(f, "w:eastAsia", "宋体");
    XmlOrder::setAttr(f, "w:hint", "eastAsia");
    m_eastAsian.emplace(rPr.internal_object(), c);
    m_eastAsian.emplace(c.internal_object(), c);
    return c;
}
