/*
 * Holds one loaded file and shows it on a stacked page: Word documents in a word editor,
 * spreadsheets in a sheet editor, pictures in a picture view, and drawings, other files, and
 * legacy binaries with no converter set in a file view meant for outside programs. LoadFile clears
 * everything, picks the kind from the extension and calls one loader; the container then moves
 * from Empty to Loaded, and ActivateDocument makes it Active and editable. SaveAsDocument writes
 * the original bytes when nothing changed, a splice of the changed blocks when it can, and a full
 * save otherwise. Outside editing works on a copy in a temporary folder that is watched, and
 * externalSaved reloads that copy and marks the document changed.
 */
#include "BidContainer.h"

#include "DocxSplice.h"
#include "FileView.h"
#include "PictureView.h"
#include "SheetEditor.h"
#include "SheetGridView.h"
#include "WordEditor.h"
#include "WordPageView.h"
#include "WordViewBuilder.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/core/Prompt.h"
#include "platform/sheet/SheetTemplate.h"
#include "platform/sheet/SheetWorkbook.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"
#include "platform/word/XmlOrder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so this file-scope helper registers the
// container resources, such as the icons the constructor puts on the toolbars.
static void initContainerResources() { Q_INIT_RESOURCE(container); }

namespace {

// A function-local static keeps one converter for the whole process, created on first use;
// SetLegacyConverter replaces it, and each loader copies it out before calling it.
TLegacyConverter &converterSlot()
{
    static TLegacyConverter converter;
    return converter;
}

// Callers pass only the first 4096 bytes, so both checks look only at the head of the file.
bool isLegacyBinary(const QByteArray &head)
{
    // An OLE compound file that is not an encrypted package.
    return head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")
        && !head.contains(QByteArrayView("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 31));
}

// A failed open becomes a TBidError with the file name and the system's reason, so callers deal
// with one error type. An empty file gives an empty array, which loadSheet treats as a new
// workbook.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString()));
    return f.readAll();
}

// Only the extension decides, compared in lower case, so "Photo.JPG" counts. loadOther still falls
// back to the file view when the picture view cannot load the file.
bool isPictureName(const QString &path)
{
    static const QStringList picture = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                        QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("wmf")};
    return picture.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

// Shown with the file view when a legacy binary is opened while no converter is set.
const QString TBidContainer::LegacyNote = QStringLiteral(u"需要安装LibreOffice才能显示旧版文档，可用外部程序打开。");

// All pages are children of m_pages and so belong to the widget tree. m_app lives as long as the
// container and opens every Word document it shows.
TBidContainer::TBidContainer(QWidget *parent)
    : QWidget(parent), m_pages(new QStackedWidget(this)), m_emptyPage(new QWidget(m_pages)),
      m_word(new TWordEditor(m_pages)), m_sheet(new TSheetEditor(m_pages)), m_file(new TFileView(m_pages)),
      m_picture(new TPictureView(m_pages)), m_externalBar(new QLabel(this)), m_external(new TExternalEditor(this)),
      m_app(std::make_unique<TWordApplication>()), m_caption(QStringLiteral(u"未有编辑文件"))
{
    initContainerResources();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_externalBar->setText(QStringLiteral(u"正在用外部程序编辑本文件，在外部程序中保存后，这里会自动更新。"));
    m_externalBar->setStyleSheet(QStringLiteral("QLabel { background: #fff4c8; color: #6b4f00; padding: 4px 8px; border-bottom: 1px solid #e0c870; }"));
    m_externalBar->hide();
    layout->addWidget(m_externalBar);
    layout->addWidget(m_pages, 1);
    // Pages are picked by widget pointer through showPage, so the order in which they are added
    // does not matter.
    for (QWidget *page : {m_emptyPage, static_cast<QWidget *>(m_word), static_cast<QWidget *>(m_sheet),
                          static_cast<QWidget *>(m_file), static_cast<QWidget *>(m_picture)})
        m_pages->addWidget(page);
    // Starts on the blank page; paintEvent draws the caption while the state is Empty.
    m_pages->setCurrentWidget(m_emptyPage);
    // Edits in either editor are passed on as DocumentChanged, so the owner learns of changes
    // without polling.
    connect(m_word, &TWordEditor::contentsChanged, this, &TBidContainer::DocumentChanged);
    connect(m_sheet, &TSheetEditor::contentsChanged, this, &TBidContainer::DocumentChanged);
    // A save of the watched file by an outside program arrives here and is reloaded by
    // externalSaved.
    connect(m_external, &TExternalEditor::saved, this, &TBidContainer::externalSaved);
    connect(m_file, &TFileView::openRequested, this, &TBidContainer::OpenWithSystemProgram);
    connect(m_file, &TFileView::otherRequested, this, &TBidContainer::chooseExternalProgram);

    // Every editor's "Standard" bar offers the outside programs.
    for (QToolBar *bar : {m_word->toolBar(QStringLiteral("Standard")), m_sheet->toolBars().value(0)}) {
        // A missing bar (no "Standard" bar, or a sheet editor with no bars) is skipped.
        if (!bar)
            continue;
        bar->addSeparator();
        QAction *external = bar->addAction(QIcon(QStringLiteral(":/container/icons/external.svg")), QStringLiteral(u"用外部程序打开"));
        external->setToolTip(QStringLiteral(u"用LibreOffice、WPS或系统默认程序编辑本文件，保存后自动更新"));
        connect(external, &QAction::triggered, this, &TBidContainer::chooseExternalProgram);
    }
}

// Stops the watcher first, so no saved signal arrives during teardown. Then it detaches the editor
// before closing the document the editor shows.
TBidContainer::~TBidContainer()
{
    m_external->stop();
    m_word->clearDocument();
    if (m_document)
        m_document->Close();
}

void TBidContainer::SetLegacyConverter(TLegacyConverter converter) { converterSlot() = std::move(converter); }
TLegacyConverter TBidContainer::LegacyConverter() { return converterSlot(); }

// Only the extension counts: "Plan.DOCX" gives WordDocument, "site.dwg" gives Drawing, and "a.pdf"
// or a name with no suffix gives OtherFile. The file's contents are checked later, by the loaders.
int TBidContainer::KindOf(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"doc" || ext == u"docx" || ext == u"dot" || ext == u"dotx" || ext == u"docm" || ext == u"dotm" || ext == u"dto")
        return WordDocument;
    if (ext == u"xls" || ext == u"xlsx" || ext == u"xlt" || ext == u"xltx" || ext == u"xlsm")
        return Spreadsheet;
    if (ext == u"dwg")
        return Drawing;
    return OtherFile;
}

// update() repaints at once, so the empty page shows the new caption straight away.
void TBidContainer::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

// Draws the caption only in the Empty state, centred on one line over a white area inset by 2
// pixels on each side.
void TBidContainer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_state != Empty)
        return;
    QPainter p(this);
    const QRect r = rect().adjusted(2, 2, -2, -2);
    p.fillRect(r, Qt::white);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

void TBidContainer::showPage(QWidget *page)
{
    m_pages->setCurrentWidget(page);
    update();
}

// The temporary folder is made on first need, or made again if it has become invalid. The copy
// keeps the source's file name, so outside programs and the watcher work on it and the source is
// not touched until SaveAsDocument. Two sources with the same name share one copy.
QString TBidContainer::workCopy(const QString &path)
{
    if (!m_work || !m_work->isValid())
        m_work = std::make_unique<QTemporaryDir>();
    if (!m_work->isValid())
        throw TBidError(QStringLiteral(u"无法建立临时文件夹。"));
    const QString copy = m_work->filePath(QFileInfo(path).fileName());
    CommonProc::WriteFileAtomically(copy, readAll(path));
    return copy;
}

// ---------------------------------------------------------------------------
// Loading

void TBidContainer::Clear()
{
    // The watcher is stopped before anything is freed. The editor lets go of the document before
    // it is closed.
    m_external->stop();
    m_externalBar->hide();
    m_word->clearDocument();
    if (m_document)
        m_document->Close();
    // The splice was captured from the document's model, so it goes together with the document.
    m_document.reset();
    m_splice.reset();
    // The editor gets nullptr before the workbook is destroyed, so it never points at a freed
    // workbook.
    m_sheet->setWorkbook(nullptr);
    m_workbook.reset();
    m_picture->clear();
    m_file->clear();
    m_original.clear();
    m_path.clear();
    m_workFile.clear();
    m_documentName.clear();
    m_legacyNote = false;
    m_externalChanged = false;
    m_state = Empty;
    showPage(m_emptyPage);
}

void TBidContainer::LoadFile(const QString &path)
{
    // Clear runs first, so a failed load leaves the container empty and not showing the previous
    // file.
    Clear();
    if (path.trimmed().isEmpty())
        throw TBidError(QStringLiteral(u"没有给出要加载的文件。"));
    if (!QFileInfo(path).isFile())
        throw TBidError(QStringLiteral(u"文件“%1”不存在。").arg(path));
    m_kind = KindOf(path);
    try {
        if (m_kind == WordDocument)
            loadWord(path);
        else if (m_kind == Spreadsheet)
            loadSheet(path);
        else
            loadOther(path);
    } catch (...) {
        // A loader that throws may have set part of the state; clearing before rethrowing undoes
        // it. m_path and the Loaded state are set only after a load succeeds.
        Clear();
        throw;
    }
    m_path = path;
    m_state = Loaded;
    update();
}

// Reports a failure with false in place of an exception. The message is shown only for a non-empty
// path, so an empty path fails with no message.
bool TBidContainer::LoadFileReporting(const QString &path)
{
    try {
        LoadFile(path);
        return true;
    } catch (const std::exception &) {
        if (!path.isEmpty())
            ShowMessage(QStringLiteral(u"错误"), QStringLiteral("Error loading ") + path, TMsgIcon::Error);
        m_path.clear();
        return false;
    }
}

void TBidContainer::checkShowable(TWordDocument &document, const QString &path)
{
    // The spans of the main story are counted as paragraphs. Above MaxParagraphsShown the document
    // is closed before the throw, so a refused document is not left open in m_app.
    const qsizetype paragraphs = qsizetype(document.model().main().spans().size());
    if (paragraphs <= MaxParagraphsShown)
        return;
    document.Close();
    throw TBidError(QStringLiteral(u"文档“%1”过大（%2个段落），超出编辑器能显示的上限（%3个段落），无法在此打开。请用外部程序打开它。")
                        .arg(QFileInfo(path).fileName()).arg(paragraphs).arg(MaxParagraphsShown));
}

void TBidContainer::loadWord(const QString &path)
{
    // The bytes are read first, both to check the head and to keep as the untouched original.
    QByteArray bytes = readAll(path);
    QString source = path;
    bool converted = false;
    if (isLegacyBinary(bytes.left(4096))) {
        const TLegacyConverter convert = converterSlot();
        if (!convert) {
            loadLegacyNote(path);
            return;
        }
        QString error;
        // With a converter, a legacy binary is opened from the converted file. An empty result
        // means failure; the converter's own message is used when it gives one.
        source = convert(path, WordDocument, &error);
        if (source.isEmpty())
            throw TBidError(error.isEmpty() ? QStringLiteral(u"旧版Word文档“%1”无法转换。").arg(QFileInfo(path).fileName()) : error);
        converted = true;
    }
    m_document = m_app->Documents().Open(source);
    checkShowable(*m_document, source);
    // After a conversion m_original stays empty, because the old-format bytes must not be returned
    // by wordBytes as the saved file.
    m_original = converted ? QByteArray() : bytes;
    // This revision is what wordBytes compares against to tell whether the model changed since
    // loading.
    m_savedRevision = m_document->model().revision();
    // The splice records the loaded package so that a later save can rewrite only the changed
    // blocks.
    m_splice = std::make_unique<TDocxSplice>();
    m_splice->capture(m_document->model());
    m_word->setDocument(m_document);
    // A loaded document stays read-only until ActivateDocument.
    m_word->setEditable(false);
    showPage(m_word);
}

void TBidContainer::loadSheet(const QString &path)
{
    QByteArray bytes = readAll(path);
    m_workbook = std::make_unique<TSheetWorkbook>();
    // An empty file leaves m_original empty, so the first save always writes a real workbook.
    if (bytes.isEmpty()) {
        // An empty file (made to be filled) is a new workbook.
        m_workbook->loadBytes(SheetTemplate::blankWorkbook(false));
    } else if (isLegacyBinary(bytes.left(4096))) {
        const TLegacyConverter convert = converterSlot();
        if (!convert) {
            // The workbook is dropped so that none is left beside the note page.
            m_workbook.reset();
            loadLegacyNote(path);
            return;
        }
        QString error;
        const QString source = convert(path, Spreadsheet, &error);
        if (source.isEmpty())
            throw TBidError(error.isEmpty() ? QStringLiteral(u"旧版Excel文件“%1”无法转换。").arg(QFileInfo(path).fileName()) : error);
        m_workbook->loadFile(source);
        // The bytes are cleared so m_original stays empty and a save writes the converted
        // workbook, not the old-format bytes.
        bytes.clear();
    } else {
        m_workbook->loadBytes(bytes);
    }
    m_original = bytes;
    m_sheet->setWorkbook(m_workbook.get());
    m_sheet->setEditable(false);
    showPage(m_sheet);
}

void TBidContainer::loadLegacyNote(const QString &path)
{
    // From here on, saving, the modified check, toolbars and commands treat the file like any
    // other file that outside programs edit.
    m_legacyNote = true;
    m_workFile = workCopy(path);
    m_file->showFile(m_workFile, QFileInfo(path).fileName(), LegacyNote);
    m_external->watch(m_workFile);
    showPage(m_file);
}

void TBidContainer::loadOther(const QString &path)
{
    if (m_kind == Drawing) {
        // A drawing stays in its own file: the drawing program edits it there.
        m_workFile = QFileInfo(path).absoluteFilePath();
    } else {
        m_workFile = workCopy(path);
    }
    // Only OtherFile kinds with a picture extension try the picture view. If its load fails, the
    // file view shows the file instead.
    if (m_kind == OtherFile && isPictureName(path) && m_picture->loadFile(m_workFile, QFileInfo(path).suffix().toLower() == u"wmf" ? 5 : 3)) {
        showPage(m_picture);
    } else {
        m_file->showFile(m_workFile, QFileInfo(path).fileName(), QString());
        showPage(m_file);
    }
    // The file is watched whichever page shows it, so an outside save is noticed for every kind.
    m_external->watch(m_workFile);
}

// ---------------------------------------------------------------------------
// State

void TBidContainer::ActivateDocument()
{
    // For legacy notes, drawings and other files only the state changes, since there is no editor
    // to make editable.
    if (!HoldsDocument())
        return;
    m_state = Active;
    if (m_kind == WordDocument && m_document && !m_legacyNote) {
        m_document->Activate();
        m_word->setEditable(true);
        m_word->view()->setFocus();
    } else if (m_kind == Spreadsheet && m_workbook && !m_legacyNote) {
        m_sheet->setEditable(true);
        m_sheet->grid()->setFocus();
    }
    // toolBars() depends on the kind, so the shown or hidden choice kept by ToggleToolbars is
    // applied again on each activation.
    for (QToolBar *bar : toolBars())
        bar->setVisible(m_toolbarsShown);
}

void TBidContainer::DeactivateDocument()
{
    // Only an Active container goes back to Loaded. Both editors are set read-only whatever the
    // kind.
    if (m_state != Active)
        return;
    m_state = Loaded;
    m_word->setEditable(false);
    m_sheet->setEditable(false);
}

bool TBidContainer::IsDocumentModified()
{
    try {
        if (!HoldsDocument())
            return false;
        // These kinds have no editor, so the watcher is polled now and the flag that externalSaved
        // sets is the answer.
        if (m_legacyNote || m_kind == Drawing || m_kind == OtherFile) {
            m_external->checkNow();
            return m_externalChanged;
        }
        // For Word and sheet files, an outside save counts as a change even while the container is
        // not active. Without one, only an active editor can hold edits.
        if (m_externalChanged)
            return true;
        if (!IsActive())
            return false;
        if (m_kind == WordDocument) {
            // Pending edits in the editor are flushed to the model before asking whether it is
            // saved.
            m_word->syncToModel();
            return !m_document->Saved();
        }
        return m_workbook && m_workbook->modified();
    } catch (...) {
        // Any exception is read as "not modified".
        return false;
    }
}

// ---------------------------------------------------------------------------
// Saving

QByteArray TBidContainer::wordBytes(bool asTemplate)
{
    // Tries the cheapest result first: the original bytes, then a splice of the changed blocks,
    // then a full save. Editor edits are flushed first so that the revision and the changed blocks
    // are current.
    m_word->syncToModel();
    TDocxDocument &model = m_document->model();
    const bool untouched = model.revision() == m_savedRevision && m_word->changedBlocks().isEmpty() && !m_word->changedElsewhere();
    // The original bytes are used only when the template flag already matches. For example, a
    // loaded .docx saved as .dotx goes on to the splice or a full save.
    if (untouched && !m_original.isEmpty() && model.isTemplate() == asTemplate)
        return m_original; // nothing changed: the file as it was, byte for byte
    // Changes the editor cannot pin to blocks (changedElsewhere) skip the splice. An empty splice
    // result falls through to the full save.
    if (m_splice && !m_word->changedElsewhere()) {
        const QByteArray spliced = m_splice->save(model, m_word->changedBlocks(), asTemplate);
        if (!spliced.isEmpty())
            return spliced;
    }
    // The full save writes the whole package through the document into a memory buffer.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    m_document->SaveTo(&buffer, asTemplate);
    return buffer.data();
}

void TBidContainer::SaveAsDocument(const QString &path)
{
    if (!HoldsDocument())
        throw TBidError(QStringLiteral(u"容器中没有可保存的文档。"));
    if (path.trimmed().isEmpty())
        throw TBidError(QStringLiteral(u"保存文档时没有给出文件名。"));
    // The target's suffix alone decides whether a template is written.
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (m_legacyNote || m_kind == Drawing || m_kind == OtherFile) {
        // Files edited by outside programs are saved as their work file's bytes, including
        // whatever an outside program saved there.
        bytes = readAll(m_workFile);
    } else if (m_kind == WordDocument) {
        bytes = wordBytes(suffix == u"dotx" || suffix == u"dot" || suffix == u"dto" || suffix == u"dotm");
    } else {
        const bool asTemplate = suffix == u"xltx" || suffix == u"xlt";
        // Nothing changed: the file as it was, byte for byte.
        bytes = !m_workbook->modified() && !m_original.isEmpty() && m_workbook->isTemplate() == asTemplate
            ? m_original : m_workbook->saveBytes(asTemplate);
    }
    // A drawing is edited in place, so saving it to its own path would only rewrite the same file;
    // that write is skipped.
    if (!(m_kind == Drawing && QFileInfo(path).absoluteFilePath() == m_workFile))
        CommonProc::WriteFileAtomically(path, bytes);
    // The written bytes become the new baseline. For Word the splice is captured again from these
    // bytes, so later saves splice against what is now on disk.
    m_externalChanged = false;
    if (m_kind == WordDocument && m_document && !m_legacyNote) {
        m_document->SetSaved(true);
        m_original = bytes;
        m_savedRevision = m_document->model().revision();
        m_word->clearChanges();
        m_splice = std::make_unique<TDocxSplice>();
        m_splice->capture(m_document->model(), &bytes);
    } else if (m_kind == Spreadsheet && m_workbook && !m_legacyNote) {
        m_workbook->clearModified();
        m_original = bytes;
    }
}

// ---------------------------------------------------------------------------
// Commands

void TBidContainer::InsertPicture(const QString &path)
{
    // Does nothing unless an editable Word or sheet document is active.
    if (!IsActive() || m_legacyNote || path.isEmpty())
        return;
    if (m_kind == WordDocument)
        m_word->insertPicture(path);
    else if (m_kind == Spreadsheet)
        m_sheet->insertPicture(path);
}

QList<QToolBar *> TBidContainer::toolBars() const
{
    // Returns an empty list for kinds edited outside, so toggling and ShowCommandBar do nothing
    // for them.
    if (!HoldsDocument() || m_legacyNote)
        return {};
    if (m_kind == WordDocument)
        return m_word->toolBars();
    if (m_kind == Spreadsheet)
        return m_sheet->toolBars();
    return {};
}

int TBidContainer::FindCommandBar(const QString &name) const
{
    const QList<QToolBar *> bars = toolBars();
    // The index counts from 1 and is -1 when the name is absent; the second bar's name gives 2,
    // and ShowCommandBar subtracts 1.
    for (int i = 0; i < bars.size(); ++i)
        if (bars[i]->objectName() == name)
            return i + 1;
    return -1;
}

void TBidContainer::ShowCommandBar(const QString &name, bool visible)
{
    const int index = FindCommandBar(name);
    if (index > 0)
        toolBars().at(index - 1)->setVisible(visible);
}

void TBidContainer::ToggleToolbars()
{
    // The flag is kept so that ActivateDocument can apply it again later.
    m_toolbarsShown = !m_toolbarsShown;
    for (QToolBar *bar : toolBars())
        bar->setVisible(m_toolbarsShown);
}

bool TBidContainer::printAllowed() const
{
    return IsActive() && !m_legacyNote && (m_kind == WordDocument || m_kind == Spreadsheet);
}

QPageLayout TBidContainer::DocumentPageLayout() const
{
    TWordPageGeometry g;
    // The geometry comes from the first section only.
    if (m_kind == WordDocument && m_document)
        g = TWordPageGeometry::of(TWordSections::sectPr(m_document.get(), 1));
    // The geometry is converted at 96 units per inch: a width of 794 gives 794 × 25.4 / 96 ≈ 210
    // mm.
    const double mm = 25.4 / 96.0;
    const bool landscape = g.width > g.height;
    // QPageSize gets the narrower side first, and orientation is given separately, so a landscape
    // page is not rotated twice.
    const QSizeF size = landscape ? QSizeF(g.height * mm, g.width * mm) : QSizeF(g.width * mm, g.height * mm);
    return QPageLayout(QPageSize(size, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(g.left * mm, g.top * mm, g.right * mm, g.bottom * mm), QPageLayout::Millimeter);
}

void TBidContainer::ApplyPageLayout(const QPageLayout &layout)
{
    if (m_kind != WordDocument || !m_document)
        return;
    // Editor edits are flushed first, so that refreshFromModel below does not drop them.
    m_word->syncToModel();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    // The orientation decides which side is larger, whatever order the dialog gave the size in.
    // Sizes are in twips, 1440 per inch: 210 mm × 1440 / 25.4 ≈ 11906.
    const double w = (landscape ? std::max(mm.width(), mm.height()) : std::min(mm.width(), mm.height())) * 1440 / 25.4;
    const double h = (landscape ? std::min(mm.width(), mm.height()) : std::max(mm.width(), mm.height())) * 1440 / 25.4;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    auto twips = [](double millimetres) { return QByteArray::number(qRound(millimetres * 1440 / 25.4)); };
    const int sections = TWordSections::count(m_document.get());
    // Every section gets the same size and margins; a section with no properties node is skipped.
    for (int i = 1; i <= sections; ++i) {
        pugi::xml_node sect = TWordSections::sectPr(m_document.get(), i);
        if (!sect)
            continue;
        pugi::xml_node sz = XmlOrder::ensureChild(sect, "w:pgSz");
        XmlOrder::setAttr(sz, "w:w", QByteArray::number(qRound(w)).constData());
        XmlOrder::setAttr(sz, "w:h", QByteArray::number(qRound(h)).constData());
        // A portrait page drops w:orient, so no landscape flag from earlier is left.
        if (landscape)
            XmlOrder::setAttr(sz, "w:orient", "landscape");
        else
            sz.remove_attribute("w:orient");
        pugi::xml_node mar = XmlOrder::ensureChild(sect, "w:pgMar");
        XmlOrder::setAttr(mar, "w:top", twips(m.top()).constData());
        XmlOrder::setAttr(mar, "w:bottom", twips(m.bottom()).constData());
        XmlOrder::setAttr(mar, "w:left", twips(m.left()).constData());
        XmlOrder::setAttr(mar, "w:right", twips(m.right()).constData());
    }
    // The model is marked modified, the editor redrawn, and the owner told, so the change is seen
    // as unsaved.
    m_document->model().setModified();
    m_word->refreshFromModel();
    emit DocumentChanged();
}

bool TBidContainer::PageSetup()
{
    // Only an active Word document has page settings; the dialog starts from the document's
    // current layout.
    if (!printAllowed() || m_kind != WordDocument)
        return false;
    QPrinter printer;
    printer.setPageLayout(DocumentPageLayout());
    QPageSetupDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral(u"页面设置"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ApplyPageLayout(printer.pageLayout());
    return true;
}

bool TBidContainer::PrintTo(QPrinter &printer)
{
    // The kind is Word or spreadsheet here, because printAllowed checks it.
    if (!printAllowed())
        return false;
    if (m_kind == WordDocument)
        m_word->print(&printer);
    else
        m_sheet->print(&printer);
    return true;
}

bool TBidContainer::PrintPrompt()
{
    if (!printAllowed())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (m_kind == WordDocument)
        printer.setPageLayout(DocumentPageLayout());
    // Word documents start from their own page layout; spreadsheets use the printer's default.
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral(u"打印"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    try {
        return PrintTo(printer);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
        return false;
    }
}

bool TBidContainer::PrintDirect()
{
    if (!printAllowed())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    // Prints to the default printer without a dialog, so an invalid printer is reported first.
    if (!printer.isValid()) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"没有可用的打印机。"), TMsgIcon::Warning);
        return false;
    }
    try {
        return PrintTo(printer);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
        return false;
    }
}

TWordApplication *TBidContainer::Application()
{
    // Returns nullptr unless an editable Word document is loaded.
    if (m_kind != WordDocument || !m_document || m_legacyNote)
        return nullptr;
    // The tools work on what the user sees: edits first, then the selection at the cursor.
    m_word->syncToModel();
    // The selection is collapsed to the cursor's position in the story.
    const int at = m_word->cursorStoryPosition();
    m_document->selection().SetRange(at, at);
    m_document->Activate();
    // What the tools change is shown once they hand control back.
    QTimer::singleShot(0, m_word, [editor = m_word]() { editor->refreshFromModel(); });
    return m_app.get();
}

std::shared_ptr<TWordDocument> TBidContainer::Document() const { return m_document; }

// ---------------------------------------------------------------------------
// Outside programs

void TBidContainer::OpenWithSystemProgram()
{
    // Uses the last program listed for this kind.
    const QList<TExternalProgram> programs = TExternalEditor::programs(m_kind);
    QString error;
    if (!OpenInExternalProgram(programs.last(), &error))
        ShowMessage(QStringLiteral(u"提示"), error, TMsgIcon::Warning);
}

void TBidContainer::chooseExternalProgram()
{
    if (!HoldsDocument())
        return;
    // The menu is built on each call with one action per program. exec blocks until an action is
    // chosen or the menu closes.
    QMenu menu(this);
    for (const TExternalProgram &p : TExternalEditor::programs(m_legacyNote ? m_kind : m_kind))
        menu.addAction(p.name, this, [this, p]() {
            QString error;
            if (!OpenInExternalProgram(p, &error))
                ShowMessage(QStringLiteral(u"提示"), error, TMsgIcon::Warning);
        });
    menu.exec(QCursor::pos());
}

bool TBidContainer::OpenInExternalProgram(const TExternalProgram &program, QString *error)
{
    if (!HoldsDocument())
        return false;
    try {
        QString file = m_workFile;
        // Word and sheet files are not handed out in place: their current content, unsaved edits
        // included, is written to the temporary folder, and m_workFile then points at that copy.
        if (!m_legacyNote && (m_kind == WordDocument || m_kind == Spreadsheet)) {
            if (!m_work || !m_work->isValid())
                m_work = std::make_unique<QTemporaryDir>();
            // The outside program shows the file's name: the document's own name when it has one.
            QString base = m_documentName.isEmpty() ? QFileInfo(m_path).completeBaseName() : m_documentName;
            // Characters not allowed in file names become "_": "A/B:投标" becomes "A_B_投标".
            base.replace(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f])")), QStringLiteral("_"));
            // A blank name, or one starting with a dot, is replaced with "文档".
            if (base.trimmed().isEmpty() || base.startsWith(u'.'))
                base = QStringLiteral(u"文档");
            file = m_work->filePath(base + (m_kind == WordDocument ? QStringLiteral(".docx") : QStringLiteral(".xlsx")));
            CommonProc::WriteFileAtomically(file, m_kind == WordDocument ? wordBytes(false) : m_workbook->saveBytes(false));
            m_workFile = file;
        }
        if (!m_external->start(file, program, error))
            return false;
    } catch (const TBidError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    // The notice bar appears only after the outside program has started.
    m_externalBar->show();
    return true;
}

void TBidContainer::externalSaved(const QString &path)
{
    if (!HoldsDocument())
        return;
    try {
        if (!m_legacyNote && m_kind == WordDocument) {
            // The new document is opened and checked before the old one is replaced, so an
            // unreadable or oversized save keeps the current document.
            const QByteArray bytes = readAll(path);
            std::shared_ptr<TWordDocument> doc = m_app->Documents().Open(path);
            checkShowable(*doc, path);
            m_word->clearDocument();
            if (m_document)
                m_document->Close();
            m_document = doc;
            // The reloaded bytes become the baseline for wordBytes' unchanged test and for the new
            // splice.
            m_original = bytes;
            m_savedRevision = doc->model().revision();
            m_splice = std::make_unique<TDocxSplice>();
            m_splice->capture(doc->model());
            m_word->setDocument(doc);
            // Stays editable only if the container is active.
            m_word->setEditable(IsActive());
        } else if (!m_legacyNote && m_kind == Spreadsheet) {
            const QByteArray bytes = readAll(path);
            auto workbook = std::make_unique<TSheetWorkbook>();
            // The new workbook is loaded in full before the editor gets it. The old one is freed
            // only by the move that follows, after the editor has switched.
            workbook->loadBytes(bytes);
            m_sheet->setWorkbook(workbook.get());
            m_workbook = std::move(workbook);
            m_original = bytes;
            m_sheet->setEditable(IsActive());
        } else {
            m_file->refresh();
        }
    } catch (const TBidError &e) {
        // On failure the old content stays and the document is not marked changed.
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"外部程序保存的文件无法读取：%1").arg(e.message()), TMsgIcon::Warning);
        return;
    }
    // The flag makes IsDocumentModified report true until the next save.
    m_externalChanged = true;
    emit DocumentChanged();
}
