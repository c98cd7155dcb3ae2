/*
 * Shows a Word document model as pages in a text view with two toolbars, and carries the user's
 * edits back to the model. rebuild() makes a fresh QTextDocument from the model with
 * TWordViewBuilder, and records the model's revision. Typing and formatting change only the view:
 * markDirty flags the touched blocks, and syncToModel later writes them back through
 * TWordViewSync. Pictures, table rows and table deletion are instead applied to the model first,
 * and the view is then rebuilt. A model revision that differs from m_revision means the model
 * changed outside this editor, so the view is rebuilt rather than synced. m_building keeps the
 * editor's own document building from being taken for user edits.
 */
#include "WordEditor.h"

#include "FontNames.h"
#include "WordLineBox.h"
#include "WordLists.h"
#include "PictureView.h"
#include "TableNesting.h"
#include "WordObjects.h"
#include "WordPageView.h"
#include "WordViewBuilder.h"
#include "WordViewSync.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/word/DocxDocument.h"
#include "platform/word/RunFormat.h"
#include "platform/word/StoryEdit.h"
#include "platform/word/StyleSheet.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"

#include <QAbstractTextDocumentLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextTable>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace WordView;

// Kept outside the anonymous namespace and called from the constructor, so the icon resources are
// registered before buildToolBars loads any icon.
static void initWordToolResources() { Q_INIT_RESOURCE(wordtools); }

namespace {

// Maps a bare name to its SVG in the resources; for example "undo" gives
// ":/container/icons/undo.svg".
QIcon icon(const char *name) { return QIcon(QStringLiteral(":/container/icons/%1.svg").arg(QString::fromLatin1(name))); }

} // namespace

// Prefers the paragraph pointer kept in the block's user data, and otherwise looks the paragraph
// up through the ParaRef property of the block format.
TParagraph *TWordEditor::paragraphOf(const QTextBlock &b) const
{
    // A block with user data whose para is null falls through to the ParaRef lookup, like a block
    // without user data.
    if (const auto *d = static_cast<const TWordBlockData *>(b.userData()); d && d->para)
        return d->para;
    return m_items.object<TParagraph>(b.blockFormat(), ParaRef);
}

TWordEditor::TWordEditor(QWidget *parent) : QWidget(parent)
{
    // The resources must be registered before buildToolBars creates the icons below.
    initWordToolResources();
    FontNames::installSubstitutes();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_standard = new QToolBar(QStringLiteral("Standard"), this);
    m_formatting = new QToolBar(QStringLiteral("Formatting"), this);
    for (QToolBar *bar : {m_standard, m_formatting}) {
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(false);
        bar->setStyleSheet(QStringLiteral("QToolBar { background: #eef1f6; border-bottom: 1px solid #c8ced9; spacing: 2px; padding: 1px 4px; }"));
    }
    m_standard->setObjectName(QStringLiteral("Standard"));
    m_formatting->setObjectName(QStringLiteral("Formatting"));
    auto *bars = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bars);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barLayout->addWidget(m_standard);
    barLayout->addWidget(m_formatting, 1);
    layout->addWidget(bars);
    m_view = new TWordPageView(this);
    // The view stays read-only until setEditable(true). setEditable(false) at the end of the
    // constructor also sets the interaction flags and disables the actions.
    m_view->setReadOnly(true);
    layout->addWidget(m_view, 1);
    buildToolBars();
    // Both signals refresh the toolbar state, so moving the cursor and changing the typing format
    // each update the font, size and toggles shown.
    connect(m_view, &QTextEdit::cursorPositionChanged, this, &TWordEditor::updateToolBars);
    connect(m_view, &QTextEdit::currentCharFormatChanged, this, &TWordEditor::updateToolBars);
    connect(m_view, &TWordPageView::imagePasted, this, &TWordEditor::pasteImage);
    // The view calls this hook while building its context menu, so the table submenu appears only
    // when addTableActions finds the cursor in a table.
    m_view->extendMenu = [this](QMenu *menu) { addTableActions(menu); };
    // The filter on the viewport catches double-clicks on pictures, before the view selects a
    // word.
    m_view->viewport()->installEventFilter(this);
    // Must come after buildToolBars, because it disables the actions and combo boxes gathered
    // there.
    setEditable(false);
}

TWordEditor::~TWordEditor() = default;

// rebuild and clearDocument replace this document, so a pointer to it is stale after either of
// them.
QTextDocument *TWordEditor::textDocument() const { return m_view->document(); }

QList<QToolBar *> TWordEditor::toolBars() const { return {m_standard, m_formatting}; }

// Finds a toolbar by its object name, "Standard" or "Formatting"; any other name gives null.
QToolBar *TWordEditor::toolBar(const QString &name) const
{
    for (QToolBar *b : toolBars())
        if (b->objectName() == name)
            return b;
    return nullptr;
}

void TWordEditor::buildToolBars()
{
    // Each action made here joins m_editActions, so setEditable enables it and the
    // shortcut-context loop at the end scopes its key.
    auto add = [&](QToolBar *bar, const char *iconName, const QString &text, auto slot) {
        QAction *a = bar->addAction(icon(iconName), text);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, slot);
        m_editActions << a;
        return a;
    };
    // Undo and redo act on the view's own history. rebuild makes a new document, so edits made
    // through the model are not on it.
    QAction *undo = add(m_standard, "undo", QStringLiteral(u"撤销"), [this]() { m_view->undo(); });
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = add(m_standard, "redo", QStringLiteral(u"重做"), [this]() { m_view->redo(); });
    redo->setShortcut(QKeySequence::Redo);
    m_standard->addSeparator();
    add(m_standard, "table", QStringLiteral(u"插入表格"), &TWordEditor::askInsertTable);
    add(m_standard, "picture", QStringLiteral(u"插入图片"), &TWordEditor::askInsertPicture);

    // Index 0 is body text and indexes 1 to 9 are heading levels. The index goes to applyHeading
    // unchanged as the level.
    m_style = new QComboBox(m_formatting);
    m_style->addItem(QStringLiteral(u"正文"));
    for (int i = 1; i <= 9; ++i)
        m_style->addItem(QStringLiteral(u"标题 %1").arg(i));
    m_style->setToolTip(QStringLiteral(u"标题级别"));
    m_style->setMinimumContentsLength(5);
    connect(m_style, &QComboBox::activated, this, [this](int index) { applyHeading(index); });
    m_formatting->addWidget(m_style);

    m_font = new QComboBox(m_formatting);
    // Editable, with NoInsert, so a typed name is applied by textActivated without being added to
    // the list.
    m_font->setEditable(true);
    m_font->addItems(FontNames::documentFonts());
    m_font->setToolTip(QStringLiteral(u"字体"));
    m_font->setMinimumContentsLength(9);
    m_font->setInsertPolicy(QComboBox::NoInsert);
    connect(m_font, &QComboBox::textActivated, this, &TWordEditor::applyFont);
    m_formatting->addWidget(m_font);

    m_size = new QComboBox(m_formatting);
    m_size->setEditable(true);
    m_size->addItems(FontNames::sizeNames());
    m_size->setToolTip(QStringLiteral(u"字号"));
    m_size->setMinimumContentsLength(4);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    // A size name that pointsOf does not know gives zero or less. The combo then shows the current
    // size again through updateToolBars, instead of keeping the typed text.
    connect(m_size, &QComboBox::textActivated, this, [this](const QString &text) {
        const double pt = FontNames::pointsOf(text);
        if (pt > 0)
            applySize(pt);
        else
            updateToolBars();
    });
    m_formatting->addWidget(m_size);
    m_formatting->addSeparator();

    // The slots receive triggered's checked state, so each toggle applies the state the user has
    // just set.
    auto toggle = [&](const QString &letter, const QString &tip, auto apply) {
        QAction *a = m_formatting->addAction(letter);
        a->setCheckable(true);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, apply);
        m_editActions << a;
        return a;
    };
    m_bold = toggle(QStringLiteral("B"), QStringLiteral(u"加粗"), [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    m_bold->setShortcut(QKeySequence::Bold);
    m_italic = toggle(QStringLiteral("I"), QStringLiteral(u"倾斜"), [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    m_italic->setShortcut(QKeySequence::Italic);
    m_underline = toggle(QStringLiteral("U"), QStringLiteral(u"下划线"), [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    m_underline->setShortcut(QKeySequence::Underline);
    // Each toggle's label shows its own effect: style 0 is bold, 1 is italic and 2 is underline.
    for (auto [action, style] : {std::pair{m_bold, 0}, {m_italic, 1}, {m_underline, 2}}) {
        QFont f = font();
        f.setBold(style == 0);
        f.setItalic(style == 1);
        f.setUnderline(style == 2);
        action->setFont(f);
    }
    m_formatting->addSeparator();
    // Their order gives the indexes 0 to 3 that updateToolBars uses to check one alignment button.
    const struct { const char *icon; const char16_t *tip; Qt::Alignment align; } aligns[] = {
        {"align-left", u"左对齐", Qt::AlignLeft}, {"align-center", u"居中", Qt::AlignHCenter},
        {"align-right", u"右对齐", Qt::AlignRight}, {"align-justify", u"两端对齐", Qt::AlignJustify}};
    for (const auto &a : aligns) {
        QAction *act = m_formatting->addAction(icon(a.icon), QString::fromUtf16(a.tip));
        act->setCheckable(true);
        const Qt::Alignment align = a.align;
        // Merges only the alignment into the blocks under the cursor or selection; the rest of
        // each block format is left as it is.
        connect(act, &QAction::triggered, this, [this, align]() {
            if (!m_editable)
                return;
            QTextBlockFormat f;
            f.setAlignment(align);
            m_view->textCursor().mergeBlockFormat(f);
            updateToolBars();
        });
        m_align << act;
        m_editActions << act;
    }

    // Lists: a click starts (or ends) the usual kind, the arrow offers the others.
    m_formatting->addSeparator();
    // A plain click applies the first kind given; the menu arrow lists every kind, the first one
    // included.
    auto listButton = [&](const char *iconName, const QString &tip, std::initializer_list<WordLists::Kind> kinds) {
        auto *menu = new QMenu(this);
        for (WordLists::Kind kind : kinds)
            menu->addAction(WordLists::caption(kind), this, [this, kind]() { applyList(kind); });
        auto *a = new QAction(icon(iconName), tip, this);
        a->setToolTip(tip);
        a->setMenu(menu);
        m_formatting->addAction(a);
        // Both calls below pass non-empty lists, so the first element exists.
        const WordLists::Kind first = *kinds.begin();
        connect(a, &QAction::triggered, this, [this, first]() { applyList(first); });
        if (auto *button = qobject_cast<QToolButton *>(m_formatting->widgetForAction(a)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
        m_editActions << a;
        return a;
    };
    listButton("list-numbered", QStringLiteral(u"编号"),
               {WordLists::Decimal, WordLists::ChineseComma, WordLists::ChineseParen, WordLists::DecimalParen});
    listButton("list-bullet", QStringLiteral(u"项目符号"),
               {WordLists::BulletDot, WordLists::BulletSquare, WordLists::BulletDiamond});
    // One step out or in. changeIndent moves list paragraphs by level and other paragraphs by two
    // characters.
    add(m_formatting, "indent-less", QStringLiteral(u"减少缩进量"), [this]() { changeIndent(-1); });
    add(m_formatting, "indent-more", QStringLiteral(u"增加缩进量"), [this]() { changeIndent(1); });
    // The triggered state turns the two-character first-line indent on or off. updateToolBars
    // keeps the check mark in step with the cursor's paragraph.
    m_firstLine = add(m_formatting, "first-line", QStringLiteral(u"首行缩进2字符"), [this](bool on) { setFirstLineIndent(on); });
    m_firstLine->setCheckable(true);

    // Line spacing, the ones bid documents use.
    auto *spacing = new QMenu(this);
    // exact means a fixed height in points. Otherwise value is a multiple of single spacing.
    const struct { const char16_t *text; double value; bool exact; } spacings[] = {
        {u"单倍行距", 1.0, false}, {u"1.5倍行距", 1.5, false}, {u"2倍行距", 2.0, false},
        {u"固定值 20磅", 20, true}, {u"固定值 22磅", 22, true}, {u"固定值 28磅", 28, true}};
    for (const auto &sp : spacings) {
        const double value = sp.value;
        const bool exact = sp.exact;
        spacing->addAction(QString::fromUtf16(sp.text), this, [this, value, exact]() { applyLineSpacing(value, exact); });
    }
    auto *spacingAction = new QAction(icon("line-spacing"), QStringLiteral(u"行距"), this);
    spacingAction->setMenu(spacing);
    m_formatting->addAction(spacingAction);
    if (auto *button = qobject_cast<QToolButton *>(m_formatting->widgetForAction(spacingAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    m_editActions << spacingAction;

    // Font colour: a click gives the colour last chosen, the arrow the others.
    auto *colors = new QMenu(this);
    // The invalid QColor here means automatic colour, which applyColor handles separately.
    colors->addAction(QStringLiteral(u"自动"), this, [this]() { applyColor(QColor()); });
    const struct { const char16_t *name; QRgb rgb; } palette[] = {
        {u"黑色", 0x000000}, {u"深红", 0xC00000}, {u"红色", 0xFF0000}, {u"橙色", 0xFFC000}, {u"深蓝", 0x002060},
        {u"蓝色", 0x0070C0}, {u"绿色", 0x00B050}, {u"紫色", 0x7030A0}, {u"灰色", 0x808080}};
    for (const auto &c : palette) {
        const QColor color = QColor::fromRgb(c.rgb);
        QPixmap swatch(12, 12);
        swatch.fill(color);
        colors->addAction(QIcon(swatch), QString::fromUtf16(c.name), this, [this, color]() { applyColor(color); });
    }
    colors->addSeparator();
    colors->addAction(QStringLiteral(u"其他颜色..."), this, [this]() {
        // The dialog opens on the last colour chosen. A cancelled dialog gives an invalid colour,
        // and then nothing is applied.
        const QColor color = QColorDialog::getColor(m_lastColor, this, QStringLiteral(u"字体颜色"));
        if (color.isValid())
            applyColor(color);
    });
    m_colorAction = new QAction(QStringLiteral(u"字体颜色"), this);
    m_colorAction->setToolTip(QStringLiteral(u"字体颜色"));
    m_colorAction->setMenu(colors);
    m_formatting->addAction(m_colorAction);
    // A click on the button itself applies m_lastColor again.
    connect(m_colorAction, &QAction::triggered, this, [this]() { applyColor(m_lastColor); });
    if (auto *button = qobject_cast<QToolButton *>(m_formatting->widgetForAction(m_colorAction)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    // The button's bar shows the starting m_lastColor before any colour is picked.
    setColorIcon(m_lastColor);
    m_editActions << m_colorAction;

    // The editing keys act while the focus is in this editor (its page or
    // its toolbars), never beside it in the library.
    for (QAction *a : std::as_const(m_editActions)) {
        // With this context, and with the actions added to this widget, the shortcuts fire only
        // while the focus is inside the editor or its toolbars.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
}

// ---------------------------------------------------------------------------
// Document

void TWordEditor::setDocument(const TWordDocumentPtr &document)
{
    // A null document leaves no formats, and rebuild then falls back to clearDocument.
    m_document = document;
    m_formats = document ? std::make_unique<TWordFormats>(document->model()) : nullptr;
    // The view gets the new formats before rebuild lays out anything with them.
    m_view->setFormats(m_formats.get());
    clearChanges();
    rebuild();
}

void TWordEditor::clearDocument()
{
    m_document.reset();
    // The view lets go of the formats before they are destroyed, so it never holds a dangling
    // pointer.
    m_view->setFormats(nullptr);
    m_formats.reset();
    clearChanges();
    // Guards markDirty while the empty document is shown.
    m_building = true;
    auto *empty = new QTextDocument(m_view);
    m_view->showDocument(empty);
    m_building = false;
}

void TWordEditor::clearChanges()
{
    // m_changed and m_changedElsewhere hold what the edits touched since the document was set.
    m_changed.clear();
    m_changedElsewhere = false;
}

void TWordEditor::rebuild()
{
    if (!m_document) {
        clearDocument();
        return;
    }
    m_building = true;
    auto *doc = new QTextDocument(m_view);
    // Undo is off while the builder fills the document, so the user cannot undo the build itself.
    doc->setUndoRedoEnabled(false);
    // Built before it has a layout: nothing is laid out while the blocks go in.
    TWordViewBuilder builder(m_document->model(), *m_formats, m_items);
    builder.build(doc);
    // Line boxes are fitted, and objects installed, on the whole document before it is shown.
    TWordLineBox::fitAll(doc);
    TWordObjects::install(doc);
    doc->setUndoRedoEnabled(true);
    // The new document starts unmodified; later edits are tracked through contentsChange.
    doc->setModified(false);
    m_view->showDocument(doc);
    m_view->setTextCursor(QTextCursor(doc)); // typing takes the format of the text at the cursor
    // The page size and margins come from the main story's final section properties.
    m_view->setPage(TWordPageGeometry::of(m_document->model().main().finalSectPr));
    // Shown from the top of the first page: setting the cursor scrolled a view that may not be laid out yet.
    m_view->verticalScrollBar()->setValue(0);
    m_view->horizontalScrollBar()->setValue(0);
    // The new view document takes the current editable state.
    m_view->setReadOnly(!m_editable);
    // Connected only after the build, so the blocks the builder inserted are not flagged as user
    // edits.
    connect(doc, &QTextDocument::contentsChange, this, &TWordEditor::markDirty);
    // Any later difference from this revision means the model was changed from outside;
    // refreshFromModel and syncToModel check for it.
    m_revision = m_document->model().revision();
    m_building = false;
    updateToolBars();
}

void TWordEditor::setEditable(bool editable)
{
    m_editable = editable;
    m_view->setReadOnly(!editable);
    // Read-only mode still lets the user select and copy text with mouse and keyboard.
    m_view->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QAction *a : m_editActions)
        a->setEnabled(editable);
    for (QComboBox *c : {m_style, m_font, m_size})
        c->setEnabled(editable);
}

// Flags every block from the one holding position up to the one holding position + added as not
// clean, so syncToModel writes them back. The removed count is ignored, because removed text has
// no block left to flag.
void TWordEditor::markDirty(int position, int removed, int added)
{
    Q_UNUSED(removed);
    if (m_building)
        return;
    QTextDocument *doc = textDocument();
    QTextBlock b = doc->findBlock(position);
    // For example, 3 characters typed at position 10 into a block covering 5 to 19 give end 13.
    // That block reaches past 13, so it is the only block flagged.
    const int end = position + added;
    for (; b.isValid(); b = b.next()) {
        auto *d = static_cast<TWordBlockData *>(b.userData());
        if (!d) {
            // Blocks made by typing, such as one from pressing Enter, have no data yet; they get
            // some so they can carry the dirty flag.
            d = new TWordBlockData;
            b.setUserData(d);
        }
        d->clean = false;
        if (b.position() + b.length() > end)
            break;
    }
    // List numbers follow the paragraphs as they come and go; the line boxes of
    // cells follow the fonts of what was typed or pasted.
    QTimer::singleShot(0, this, [this, doc, position, end]() {
        // Runs once the edit has finished. The document may have been rebuilt or cleared by then,
        // so the callback acts only if it is still the view's document.
        if (m_formats && !m_building && textDocument() == doc) {
            // Later edits can shrink the document, so both ends are clamped to the last position.
            // A 50-character document gives 49.
            const int last = doc->characterCount() - 1;
            TWordLineBox::refit(doc, std::min(position, last), std::min(end, last));
            TWordViewBuilder::relabel(doc, *m_formats);
            m_view->viewport()->update();
        }
    });
    // Emitted at once for every user edit, even though relabelling and refitting wait for the
    // deferred call.
    emit contentsChanged();
}

void TWordEditor::syncToModel()
{
    // A missing or closed document has no model to write to.
    if (!m_document || m_document->IsClosed())
        return;
    // If the model changed elsewhere, the view is rebuilt from the model, and the view's pending
    // edits are not written.
    if (refreshFromModel())
        return;
    TWordViewSync sync(m_document->model(), *m_formats, m_items);
    // apply returns the model objects it wrote, and they are added to those already changed.
    m_changed.unite(sync.apply(textDocument()));
    // Records the revision after these writes, so the editor's own changes are not taken for
    // outside ones next time.
    m_revision = m_document->model().revision();
}

bool TWordEditor::refreshFromModel()
{
    // Returns true only when it rebuilt the view; an unchanged revision leaves everything as it
    // is.
    if (!m_document || m_document->IsClosed() || m_document->model().revision() == m_revision)
        return false;
    m_changedElsewhere = true;
    // A new view of the model; the cursor goes where the document's selection is.
    const int at = m_document->selection().Start();
    // New formats, because the styles or numbering in the model may have changed.
    m_formats = std::make_unique<TWordFormats>(m_document->model());
    m_view->setFormats(m_formats.get());
    rebuild();
    setCursorStoryPosition(at);
    return true;
}

// ---------------------------------------------------------------------------
// Positions

int TWordEditor::storyWidth(const QTextBlock &block, int characters) const
{
    // Story positions of the first `characters` characters of a block (all of them for -1):
    // one for each character, except the hidden ones, which stand for their items.
    int width = 0;
    // For example, a block with "ab", then a hidden fragment of length 1 whose entry holds items
    // of widths 1 and 2, then "c", has a full width of 2 + 3 + 1 = 6. With characters = 3 the "c"
    // fragment starts at 3 and stops the loop, which gives 5.
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int fragStart = f.position() - block.position();
        if (characters >= 0 && fragStart >= characters)
            break;
        // Takes the whole fragment, or only the part that lies before the `characters` limit.
        const int take = characters < 0 ? f.length() : std::min(f.length(), characters - fragStart);
        const QTextCharFormat cf = f.charFormat();
        if (cf.objectType() == HiddenObject) {
            // A hidden fragment counts its items' widths once for each character taken. An entry
            // that cannot be found adds nothing.
            if (const TWordViewItems::Entry *e = m_items.entry(cf.intProperty(ItemRef)))
                for (const TInline &item : e->items)
                    width += item.width() * take;
        } else {
            width += take;
        }
    }
    return width;
}

// Converts the view's cursor into a position in the main story. It syncs first, so the story
// positions match what the view shows.
int TWordEditor::cursorStoryPosition()
{
    if (!m_document)
        return 0;
    syncToModel();
    TStory &story = m_document->model().main();
    const QTextCursor c = m_view->textCursor();
    const QTextBlock b = c.block();
    TParagraph *para = paragraphOf(b);
    const int start = para ? story.startOf(para) : -1;
    // A block with no paragraph in the story lands on the next block that has one. If there is
    // none it lands on the last story position, which is zero for an empty story.
    if (start < 0) {
        // An empty block beside a table: the start of the next paragraph.
        for (QTextBlock n = b.next(); n.isValid(); n = n.next())
            if (TParagraph *p = paragraphOf(n); p && story.startOf(p) >= 0)
                return story.startOf(p);
        return std::max(0, story.length() - 1);
    }
    // Blocks continuing the paragraph after a page break count from its start.
    int before = 0;
    // Walks back over blocks flagged ContinuesParagraph while they belong to the same paragraph,
    // adding each earlier block's full width.
    for (QTextBlock h = b; h.blockFormat().boolProperty(ContinuesParagraph) && h.previous().isValid()
         && paragraphOf(h.previous()) == para;) {
        h = h.previous();
        before += storyWidth(h, -1);
    }
    return start + before + storyWidth(b, c.positionInBlock());
}

void TWordEditor::setCursorStoryPosition(int position)
{
    if (!m_document)
        return;
    TStory &story = m_document->model().main();
    if (story.spans().empty())
        return;
    // The position is clamped to the story's range. For example, 120 in a story of length 100
    // looks up the span at 99.
    const TSpan &span = story.spanAt(std::clamp(position, 0, std::max(0, story.length() - 1)));
    if (!span.para)
        return;
    // Searches the blocks for the first one showing the span's paragraph. If none shows it, the
    // cursor is left where it is.
    for (QTextBlock b = textDocument()->begin(); b.isValid(); b = b.next()) {
        if (paragraphOf(b) != span.para)
            continue;
        int remaining = position - span.start;
        // Past this block: the paragraph goes on in the next one.
        while (b.next().isValid() && b.next().blockFormat().boolProperty(ContinuesParagraph) && paragraphOf(b.next()) == span.para
               && remaining > storyWidth(b, -1)) {
            remaining -= storyWidth(b, -1);
            b = b.next();
        }
        int offset = 0;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd() && remaining > 0; ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            // A hidden fragment is stepped over whole or not at all. With remaining 2 before a
            // fragment of width 3, the loop stops and the cursor lands before the object.
            if (cf.objectType() == HiddenObject) {
                const int width = storyWidth(b, f.position() - b.position() + f.length()) - storyWidth(b, f.position() - b.position());
                if (width > remaining)
                    break;
                remaining -= width;
                offset += f.length();
            } else {
                const int take = std::min(remaining, f.length());
                remaining -= take;
                offset += take;
            }
        }
        QTextCursor c(b);
        // Clamped to length - 1, so the cursor stays before the block's separator.
        c.setPosition(b.position() + std::min(offset, b.length() - 1));
        m_view->setTextCursor(c);
        m_view->ensureCursorVisible();
        return;
    }
}

// ---------------------------------------------------------------------------
// Editing through the model

void TWordEditor::afterModelChange(int position)
{
    // The model was edited directly, so the view is rebuilt to show it. The cursor is then placed
    // by story position, because view positions from before the rebuild no longer apply.
    rebuild();
    setCursorStoryPosition(position);
    emit contentsChanged();
}

bool TWordEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Only double-clicks on the page are handled; every other event goes on to the base class.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QTextCursor hit = m_view->cursorForPosition(at);
        // The picture is the character after the position or the one before it.
        for (int position : {hit.position(), hit.position() - 1}) {
            if (position < 0)
                continue;
            QTextCursor c(textDocument());
            c.setPosition(position);
            c.setPosition(position + 1, QTextCursor::KeepAnchor);
            const QTextCharFormat f = c.charFormat();
            // Only a single object-replacement character that carries an image format counts as a
            // picture.
            if (!f.isImageFormat() || c.selectedText() != QString(QChar::ObjectReplacementCharacter))
                continue;
            // The image is looked up by its format's name among the document's image resources; a
            // name without an image is passed over.
            const QImage image = textDocument()->resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
            if (image.isNull())
                continue;
            // The picture is selected before the signal, so that replaceSelectedPicture can find
            // it afterwards.
            m_view->setTextCursor(c);
            emit pictureActivated(image);
            // Consumed, so the view does not also select a word.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWordEditor::replaceSelectedPicture(const QString &path)
{
    if (!m_document || !m_editable)
        return;
    QTextCursor c = m_view->textCursor();
    // Acts only when the selection is exactly one picture, as left by the double-click handler.
    if (c.selectedText() != QString(QChar::ObjectReplacementCharacter) || !c.charFormat().isImageFormat())
        return;
    // The old picture is removed in the view. insertPicture syncs through cursorStoryPosition, so
    // the removal reaches the model before the new picture is added.
    c.removeSelectedText();
    m_view->setTextCursor(c);
    insertPicture(path);
}

void TWordEditor::insertPicture(const QString &path)
{
    if (!m_document || !m_editable)
        return;
    // Syncs the view's pending edits, and gives the story position of the cursor.
    const int pos = cursorStoryPosition();
    // Added at an empty range at the cursor position.
    m_document->InlineShapes().AddPicture(path, false, true, m_document->Range(pos, pos));
    TStory &story = m_document->model().main();
    if (TParagraph *p = story.spanAt(pos).para)
        m_changed.insert(p);
    m_revision = m_document->model().revision();
    // pos + 1 puts the cursor just after the new picture, which takes one story position.
    afterModelChange(pos + 1);
}

void TWordEditor::insertTable(int rows, int columns)
{
    if (!m_document || !m_editable || rows < 1 || columns < 1)
        return;
    QTextCursor c = m_view->textCursor();
    // May throw TBidError when a table cannot go here; askInsertTable catches it.
    TableNesting::checkRoomForTable(c);
    // Made in the view like typing, so that undo takes it away again; the
    // document gets it (with its grid and borders) when the edits are carried over.
    QTextTableFormat tf;
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(4);
    tf.setMargin(0);
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(QColor(0, 0, 0));
    QList<QTextLength> widths;
    // Equal percentage widths; for example, 4 columns get 25% each.
    for (int i = 0; i < columns; ++i)
        widths << QTextLength(QTextLength::PercentageLength, 100.0 / columns);
    tf.setColumnWidthConstraints(widths);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // One edit block, so a single undo removes both the replaced selection and the table.
    c.beginEditBlock();
    if (c.hasSelection())
        c.removeSelectedText();
    QTextTable *table = c.insertTable(rows, columns, tf);
    c.endEditBlock();
    m_view->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    m_view->setFocus();
}

void TWordEditor::askInsertTable()
{
    if (!m_editable)
        return;
    try {
        // Checked before the dialog opens, so the user is not asked for a size that cannot be
        // used.
        TableNesting::checkRoomForTable(m_view->textCursor());
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
        return;
    }
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral(u"插入表格"));
    auto *form = new QFormLayout(&dialog);
    auto *rows = new QSpinBox(&dialog);
    // Up to 500 rows and 63 columns, starting at 3 rows by 4 columns.
    rows->setRange(1, 500);
    rows->setValue(3);
    auto *columns = new QSpinBox(&dialog);
    columns->setRange(1, 63);
    columns->setValue(4);
    form->addRow(QStringLiteral(u"行数："), rows);
    form->addRow(QStringLiteral(u"列数："), columns);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral(u"确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral(u"取消"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        insertTable(rows->value(), columns->value());
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
    }
}

void TWordEditor::askInsertPicture()
{
    if (!m_editable)
        return;
    const QString file = TPictureView::choosePictureToInsert();
    if (file.isEmpty())
        return;
    try {
        insertPicture(file);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
    }
}

void TWordEditor::pasteImage(const QImage &image)
{
    if (image.isNull() || !m_editable)
        return;
    // insertPicture needs a file. The temporary directory is removed when this function returns,
    // which is after the insertion.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/粘贴的图片.png");
    // An image that cannot be saved is dropped without a message.
    if (!image.save(path, "PNG"))
        return;
    try {
        insertPicture(path);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
    }
}

void TWordEditor::addTableActions(QMenu *menu)
{
    // The table submenu is offered only when the cursor is inside a table.
    if (!m_view->textCursor().currentTable())
        return;
    menu->addSeparator();
    QMenu *table = menu->addMenu(QStringLiteral(u"表格"));
    table->addAction(QStringLiteral(u"在上方插入行"), this, [this]() { insertRow(false); });
    table->addAction(QStringLiteral(u"在下方插入行"), this, [this]() { insertRow(true); });
    table->addAction(QStringLiteral(u"删除行"), this, &TWordEditor::deleteRow);
    table->addSeparator();
    table->addAction(QStringLiteral(u"删除表格"), this, &TWordEditor::deleteTable);
}

// Adds a copy of the cursor's row above or below it in the model, then rebuilds the view.
void TWordEditor::insertRow(bool below)
{
    const int pos = cursorStoryPosition();
    TDocxDocument &model = m_document->model();
    TStory &story = model.main();
    const TSpan &span = story.spanAt(pos);
    if (!span.row)
        return;
    TRow *row = span.row;
    TTable *table = row->table;
    // The new row copies the row's and cells' properties, but its text is empty.
    auto copy = std::make_unique<TRow>();
    copy->table = table;
    if (row->trPr)
        copy->trPr = model.store().copy(row->trPr);
    for (auto &c : row->cells) {
        auto cell = std::make_unique<TCell>();
        cell->row = copy.get();
        if (c->tcPr) {
            cell->tcPr = model.store().copy(c->tcPr);
            // The vertical merge mark is dropped, so the new cells do not join a merge that runs
            // through the copied row.
            cell->tcPr.remove_child(cell->tcPr.child("w:vMerge"));
        }
        auto p = std::make_unique<TParagraph>();
        if (!c->blocks.empty())
            if (TParagraph *first = c->blocks.front()->asParagraph(); first && first->pPr) {
                // Each new cell gets one paragraph with the first paragraph's properties. The
                // section properties are removed, so the copy cannot start a new section.
                p->pPr = model.store().copy(first->pPr);
                p->pPr.remove_child(p->pPr.child("w:sectPr"));
            }
        BlockList::insert(cell->blocks, 0, std::move(p), nullptr, cell.get());
        copy->cells.push_back(std::move(cell));
    }
    size_t index = 0;
    // Finds the row's index by its pointer. below inserts after it, and otherwise the new row
    // takes its place and pushes it down.
    while (index < table->rows.size() && table->rows[index].get() != row)
        ++index;
    TRow *added = copy.get();
    table->rows.insert(table->rows.begin() + std::ptrdiff_t(below ? index + 1 : index), std::move(copy));
    // The model is told its structure changed, and the table is recorded as changed.
    story.structureChanged();
    m_changed.insert(table);
    m_revision = model.revision();
    // Puts the cursor at the start of the new row's first cell.
    afterModelChange(StoryEdit::cellRange(story, added->cells.front().get()).first);
}

void TWordEditor::deleteRow()
{
    const int pos = cursorStoryPosition();
    TDocxDocument &model = m_document->model();
    TStory &story = model.main();
    const TSpan &span = story.spanAt(pos);
    if (!span.row)
        return;
    TTable *table = span.row->table;
    // Removing the only row would leave an empty table, so the whole table is deleted instead.
    if (table->rows.size() <= 1) {
        deleteTable();
        return;
    }
    // The table's range is taken before the row is erased, so the cursor goes to the start of the
    // table.
    const auto range = StoryEdit::tableRange(story, table);
    for (size_t i = 0; i < table->rows.size(); ++i)
        if (table->rows[i].get() == span.row) {
            table->rows.erase(table->rows.begin() + std::ptrdiff_t(i));
            break;
        }
    story.structureChanged();
    m_changed.insert(table);
    m_revision = model.revision();
    afterModelChange(range.first);
}

void TWordEditor::deleteTable()
{
    const int pos = cursorStoryPosition();
    TStory &story = m_document->model().main();
    const TSpan &span = story.spanAt(pos);
    if (!span.row)
        return;
    // Deleted through the document's table object. That object also rewrites the paragraphs next
    // to the table, so the change is flagged as made elsewhere.
    auto wordTable = std::make_shared<TWordTable>(m_document.get(), &story, span.row->table);
    // Taken before the deletion, while the table is still in the story.
    const int at = StoryEdit::tableRange(story, span.row->table).first;
    wordTable->Delete();
    // The paragraph just before the table's old start is recorded as changed.
    if (TParagraph *p = story.spanAt(std::max(0, at - 1)).para)
        m_changed.insert(p);
    m_changedElsewhere = true; // the table's neighbours are written by the engine
    m_revision = m_document->model().revision();
    afterModelChange(at);
}

// ---------------------------------------------------------------------------
// Formatting in the view

void TWordEditor::mergeFormat(const QTextCharFormat &format)
{
    if (!m_editable)
        return;
    QTextCursor c = m_view->textCursor();
    // The format goes to the selection, if there is one, and to the typing format, so text typed
    // next has it too.
    if (c.hasSelection())
        c.mergeCharFormat(format);
    m_view->mergeCurrentCharFormat(format);
    m_view->setFocus();
}

void TWordEditor::applyHeading(int level)
{
    if (!m_document || !m_editable || level < 0 || level > 9)
        return;
    // Styles are read from an up-to-date model; if it changed elsewhere, the view is rebuilt
    // first.
    refreshFromModel();
    TStyleSheet &styles = m_document->model().styles();
    QString id;
    try {
        // Level 0 is the default paragraph style, and level n asks for the built-in style -(n +
        // 1); for example, level 1 asks for -2. A failed lookup leaves an empty id.
        id = level == 0 ? styles.defaultStyleId() : styles.builtinStyleId(-(level + 1), true);
    } catch (const TBidError &) {
        id.clear();
    }
    // Recorded again after the lookup, so that a change the lookup makes to the model is not later
    // taken for an outside edit.
    m_revision = m_document->model().revision();
    // A heading with no style id does nothing. Body text goes on, even with an empty id.
    if (id.isEmpty() && level > 0)
        return;
    const pugi::xml_node pPr = m_formats->stylePPr(id);
    const QTextBlockFormat look = m_formats->blockFormat(pPr);
    const QTextCharFormat text = m_formats->charFormat(pugi::xml_node(), pPr);
    QTextCursor c = m_view->textCursor();
    const int from = c.selectionStart(), to = c.selectionEnd();
    c.beginEditBlock();
    // Each block touched by the selection gets the style's look and text format. Each keeps its
    // ParaRef, so it still points at its model paragraph.
    for (QTextBlock b = textDocument()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        QTextBlockFormat f = look;
        f.setProperty(ParaRef, b.blockFormat().property(ParaRef));
        QTextCursor bc(b);
        bc.setBlockFormat(f);
        bc.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        bc.mergeCharFormat(text);
        // Also set on the paragraph mark, so an empty heading line shows the heading's size.
        bc.setBlockCharFormat(text);
    }
    c.endEditBlock();
    m_view->setCurrentCharFormat(text);
    // Heading changes can move list numbers, so the labels are worked out again.
    TWordViewBuilder::relabel(textDocument(), *m_formats);
    m_view->viewport()->update();
    updateToolBars();
    m_view->setFocus();
}

void TWordEditor::applyFont(const QString &family)
{
    if (!m_editable || family.trimmed().isEmpty())
        return;
    const QString name = family.trimmed();
    const bool eastAsian = RunFormat::isEastAsianFont(name);
    // An East Asian font replaces the whole list. A Latin font goes first, with the East Asian
    // font kept second; that is the old second entry, or the old first one when it is East Asian,
    // and otherwise 宋体.
    auto familiesFor = [&](const QStringList &old) {
        if (eastAsian)
            return QStringList{name};
        // A Latin font leaves the Chinese characters in their own font.
        QString ea = old.size() > 1 ? old.at(1) : (!old.isEmpty() && RunFormat::isEastAsianFont(old.first()) ? old.first() : QStringLiteral(u"宋体"));
        // For example, old ["Times New Roman", "黑体"] with "Arial" gives ["Arial", "黑体"], and an
        // empty list with "Arial" gives ["Arial", "宋体"].
        return ea == name ? QStringList{name} : QStringList{name, ea};
    };
    QTextCursor c = m_view->textCursor();
    if (c.hasSelection()) {
        const int from = c.selectionStart(), to = c.selectionEnd();
        c.beginEditBlock();
        // Works fragment by fragment, so each run keeps its own East Asian font.
        for (QTextBlock b = textDocument()->findBlock(from); b.isValid() && b.position() < to; b = b.next())
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int a = std::max(from, f.position()), e = std::min(to, f.position() + f.length());
                if (a >= e)
                    continue;
                QTextCursor fc(textDocument());
                fc.setPosition(a);
                fc.setPosition(e, QTextCursor::KeepAnchor);
                QTextCharFormat nf;
                nf.setFontFamilies(familiesFor(f.charFormat().fontFamilies().toStringList()));
                fc.mergeCharFormat(nf);
            }
        c.endEditBlock();
    }
    QTextCharFormat typing;
    typing.setFontFamilies(familiesFor(m_view->currentCharFormat().fontFamilies().toStringList()));
    m_view->mergeCurrentCharFormat(typing);
    m_view->setFocus();
}

// --- paragraphs ---------------------------------------------------------------------

template <typename F> void TWordEditor::formatParagraphs(F change)
{
    // Applies change to every block touched by the selection, refits its line box, and sets the
    // result, all in one undo step.
    if (!m_document || !m_editable)
        return;
    QTextCursor c = m_view->textCursor();
    const int from = c.selectionStart(), to = c.selectionEnd();
    c.beginEditBlock();
    for (QTextBlock b = textDocument()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        // These blocks stand for content the view cannot show, and must keep their format.
        if (f.hasProperty(OpaqueRef))
            continue; // a placeholder of something the view cannot show
        // An empty block the view keeps beside a table belongs to no paragraph.
        const auto *data = static_cast<const TWordBlockData *>(b.userData());
        if (!paragraphOf(b) && data && data->clean)
            continue;
        change(f, b);
        // The line box is fitted after each change, so new spacing or indents are reflected in the
        // block's line height.
        TWordLineBox::fit(f, b);
        QTextCursor(b).setBlockFormat(f);
    }
    c.endEditBlock();
    // List labels follow the new levels and list ids.
    relabel();
    updateToolBars();
    m_view->setFocus();
}

void TWordEditor::relabel()
{
    if (!m_formats)
        return;
    TWordViewBuilder::relabel(textDocument(), *m_formats);
    m_view->viewport()->update();
}

double TWordEditor::characterWidth(const QTextBlock &block) const
{
    // The size of the paragraph's characters: its text's, else the paragraph mark's.
    double points = 0;
    // The size of the first fragment, else the block's own character format, else 10.5 points.
    if (block.begin() != block.end() && block.begin().fragment().isValid())
        points = block.begin().fragment().charFormat().fontPointSize();
    if (points <= 0)
        points = block.charFormat().fontPointSize();
    return pointsToPx(points > 0 ? points : 10.5);
}

void TWordEditor::applyList(int kindValue)
{
    // A kind outside 0 to KindCount - 1 is ignored.
    if (!m_document || !m_editable || kindValue < 0 || kindValue >= WordLists::KindCount)
        return;
    const auto kind = WordLists::Kind(kindValue);
    TDocxDocument &model = m_document->model();
    QTextCursor c = m_view->textCursor();
    const QTextBlock first = textDocument()->findBlock(c.selectionStart());
    const QTextBlock last = textDocument()->findBlock(c.selectionEnd());
    // The same kind again on a list of that kind ends it.
    bool allOfKind = true;
    // Checks the blocks from the first to the last one of the selection; one block outside a list
    // of this kind means the list is applied rather than removed.
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const int id = b.blockFormat().intProperty(NumId);
        allOfKind = allOfKind && id > 0 && WordLists::isKind(model, id, kind);
        if (b == last)
            break;
    }
    if (allOfKind) {
        // Removing the list also resets the left margin and indent to zero.
        formatParagraphs([](QTextBlockFormat &f, const QTextBlock &) {
            f.setProperty(NumId, 0);
            f.clearProperty(NumLevel);
            f.clearProperty(ListLabelX);
            f.setLeftMargin(0);
            f.setTextIndent(0);
        });
        return;
    }
    // A list just above of the same kind goes on; otherwise a new list starts.
    int numId = 0;
    // The first selected block, or the one just above it, may already be in a list of this kind;
    // that list is then continued.
    for (QTextBlock b : {first, first.previous()}) {
        const int id = b.isValid() ? b.blockFormat().intProperty(NumId) : 0;
        if (id > 0 && WordLists::isKind(model, id, kind)) {
            numId = id;
            break;
        }
    }
    if (!numId) {
        numId = WordLists::addList(model, kind);
        // A new list is added to the model's numbering, so the formats reload it before its levels
        // are looked up.
        m_formats->reloadNumbering();
    }
    formatParagraphs([this, numId](QTextBlockFormat &f, const QTextBlock &b) {
        // Blocks already in a list keep their level, clamped to 0 to 8; the others start at level
        // 0.
        const int level = f.intProperty(NumId) > 0 ? std::clamp(f.intProperty(NumLevel), 0, 8) : 0;
        f.setProperty(NumId, numId);
        f.setProperty(NumLevel, level);
        // A list paragraph's indent comes from its level, so any first-line indent setting is
        // dropped.
        f.clearProperty(FirstLineChars);
        if (const TListLevel *lvl = m_formats->listLevel(numId, level)) {
            f.setLeftMargin(twipsToPx(lvl->left));
            f.setTextIndent(-twipsToPx(lvl->hanging));
        }
        f.clearProperty(ListLabelX);
        TWordViewBuilder::placeListLabel(f, *m_formats, b.charFormat().font());
    });
}

void TWordEditor::changeIndent(int steps)
{
    formatParagraphs([this, steps](QTextBlockFormat &f, const QTextBlock &b) {
        const int numId = f.intProperty(NumId);
        if (numId > 0) {
            // List paragraphs move by whole levels, clamped to 0 to 8, and take that level's
            // margin and hanging indent.
            const int level = std::clamp(f.intProperty(NumLevel) + steps, 0, 8);
            f.setProperty(NumLevel, level);
            if (const TListLevel *lvl = m_formats->listLevel(numId, level)) {
                f.setLeftMargin(twipsToPx(lvl->left));
                f.setTextIndent(-twipsToPx(lvl->hanging));
                f.clearProperty(ListLabelX);
                TWordViewBuilder::placeListLabel(f, *m_formats, b.charFormat().font());
            }
            return;
        }
        // Two characters a step, as Chinese text is indented.
        const double step = 2 * characterWidth(b);
        const double left = f.leftMargin() + steps * step;
        // Other paragraphs move by two characters and snap to a multiple of that step. With
        // characters 14 px wide the step is 28, and a margin of 30 moved in once gives 58, which
        // snaps to 56; it never goes below zero.
        f.setLeftMargin(std::max(0.0, std::round(left / step) * step));
    });
}

void TWordEditor::setFirstLineIndent(bool on)
{
    formatParagraphs([this, on](QTextBlockFormat &f, const QTextBlock &b) {
        // Continuation blocks are skipped as well, so the indent does not repeat in the middle of
        // a paragraph.
        if (f.intProperty(NumId) > 0 || f.boolProperty(ContinuesParagraph))
            return; // a list's number keeps its place
        if (on) {
            f.setTextIndent(2 * characterWidth(b));
            // The indent is kept in characters as well as in pixels.
            f.setProperty(FirstLineChars, 200);
        } else {
            f.setTextIndent(0);
            f.clearProperty(FirstLineChars);
        }
    });
}

void TWordEditor::applyLineSpacing(double value, bool exactPoints)
{
    if (value <= 0)
        return;
    formatParagraphs([value, exactPoints](QTextBlockFormat &f, const QTextBlock &) {
        // The format is first given the document's spacing form, then the new height is set. For
        // example, 1.5 becomes 150 proportional.
        f = TWordLineBox::withWordSpacing(f);
        if (exactPoints)
            f.setLineHeight(pointsToPx(value), QTextBlockFormat::FixedHeight);
        else
            f.setLineHeight(value * 100, QTextBlockFormat::ProportionalHeight);
    });
}

void TWordEditor::applyColor(const QColor &color)
{
    if (!m_editable)
        return;
    QTextCharFormat f;
    if (color.isValid()) {
        f.setForeground(color);
        m_lastColor = color;
        setColorIcon(color);
    } else {
        // An empty brush clears the colour. The last colour and the button's icon stay as they
        // were.
        f.setForeground(QBrush()); // automatic: the page's text colour
    }
    mergeFormat(f);
}

void TWordEditor::setColorIcon(const QColor &color)
{
    // Draws an "A" in the top 12 pixels and a bar of the colour in the bottom 4.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(0x2b, 0x3a, 0x55));
    p.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, QStringLiteral("A"));
    p.fillRect(QRect(1, 12, 14, 4), color);
    p.end();
    m_colorAction->setIcon(QIcon(pixmap));
}

void TWordEditor::applySize(double points)
{
    // Like the other formats, it is not applied when the editor is read-only; mergeFormat checks
    // that.
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(f);
}

void TWordEditor::updateToolBars()
{
    // A guard against being re-entered while the toolbars are being set.
    if (m_updatingTools)
        return;
    m_updatingTools = true;
    const QTextCharFormat f = m_view->currentCharFormat();
    const QStringList families = f.fontFamilies().toStringList();
    QString shown = families.isEmpty() ? QString() : families.first();
    // With a Latin and an East Asian font, the East Asian one is shown when the characters on
    // either side of the cursor are East Asian or blank.
    if (families.size() > 1) {
        // Chinese text shows its Chinese font.
        const QTextCursor c = m_view->textCursor();
        const QString around = c.block().text().mid(std::max(0, c.positionInBlock() - 1), 2);
        if (RunFormat::hasEastAsianText(around) || around.trimmed().isEmpty())
            shown = families.at(1);
    }
    m_font->setEditText(shown);
    // Sizes are shown by name; a format with no size leaves the box empty.
    m_size->setEditText(f.fontPointSize() > 0 ? FontNames::nameOf(f.fontPointSize()) : QString());
    m_bold->setChecked(f.fontWeight() >= QFont::DemiBold);
    m_italic->setChecked(f.fontItalic());
    m_underline->setChecked(f.fontUnderline());
    const QTextBlockFormat bf = m_view->textCursor().blockFormat();
    const int level = bf.headingLevel();
    // A block that is not a heading of level 1 to 9 shows as body text.
    m_style->setCurrentIndex(level >= 1 && level <= 9 ? level : 0);
    const Qt::Alignment a = bf.alignment();
    // Centre is tested first, then right, then justify. Anything else is left, matching the order
    // of the buttons.
    const int ai = (a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : (a & Qt::AlignJustify) ? 3 : 0;
    for (int i = 0; i < m_align.size(); ++i)
        m_align[i]->setChecked(i == ai);
    // Checked only for paragraphs outside a list whose first line is indented by more than half a
    // pixel.
    m_firstLine->setChecked(bf.intProperty(NumId) <= 0 && bf.textIndent() > 0.5);
    m_updatingTools = false;
}

// ---------------------------------------------------------------------------
// Printing

QStringList TWordEditor::headerFooterLines(bool header, int page, int pages, QList<int> *alignments)
{
    // Gives the text lines of the header or footer for a page, with page fields filled in. When
    // alignments is given, it gets one alignment per line returned.
    QStringList lines;
    if (!m_document)
        return lines;
    // The section whose text starts the page.
    QTextDocument *doc = textDocument();
    const TWordPageGeometry geometry = m_view->page();
    // Hit-tests just inside the top-left corner of the page's text area. The section of the
    // paragraph found there decides which header or footer is used, and section 1 is used when
    // nothing is found.
    const int hit = doc->documentLayout()->hitTest(QPointF(geometry.left + 1, page * geometry.height + geometry.top + 2), Qt::FuzzyHit);
    int section = 1;
    if (hit >= 0)
        if (TParagraph *p = paragraphOf(doc->findBlock(hit))) {
            const int start = m_document->model().main().startOf(p);
            if (start >= 0)
                section = TWordSections::sectionAt(m_document.get(), start);
        }
    TWordHeaderFooter hf(m_document.get(), section, header, Wd::HeaderFooterPrimary);
    TStory *story = hf.story();
    if (!story)
        return lines;
    for (const TSpan &s : story->spans()) {
        if (!s.para)
            continue;
        QString line;
        // A stack of open fields. The flag is true while the field's code is being read, and false
        // once the separator has been reached.
        std::vector<std::pair<bool, QString>> fields; // in code?, code
        QString replaced;
        bool skipResult = false;
        for (const TInline &it : s.para->items) {
            switch (it.kind) {
            case TInlineKind::FieldBegin:
                fields.push_back({true, QString()});
                break;
            case TInlineKind::FieldSeparate:
                if (!fields.empty()) {
                    fields.back().first = false;
                    const QString code = fields.back().second.trimmed().toUpper();
                    // PAGE becomes page + 1; NUMPAGES and SECTIONPAGES both become the total page
                    // count. The stored result text is then skipped until the field ends.
                    if (code.startsWith(u"PAGE") || code.startsWith(u"NUMPAGES") || code.startsWith(u"SECTIONPAGES")) {
                        line += QString::number(code.startsWith(u"PAGE") ? page + 1 : pages);
                        skipResult = true;
                    }
                }
                break;
            case TInlineKind::FieldEnd:
                if (!fields.empty()) {
                    const QString code = fields.back().second.trimmed().toUpper();
                    // A page field without a separator is filled in at its end. For example, page
                    // index 0 of 3 turns "第 PAGE 页" into "第 1 页".
                    if (fields.back().first && (code.startsWith(u"PAGE") || code.startsWith(u"NUMPAGES")))
                        line += QString::number(code.startsWith(u"PAGE") ? page + 1 : pages);
                    fields.pop_back();
                }
                skipResult = false;
                break;
            case TInlineKind::Text:
                if (!fields.empty() && fields.back().first)
                    fields.back().second += it.text;
                else if (!skipResult)
                    line += it.text;
                break;
            case TInlineKind::Tab:
                // A tab becomes four spaces in the printed line.
                if (!skipResult)
                    line += QStringLiteral("    ");
                break;
            default:
                break;
            }
        }
        // Blank lines are dropped; their alignment is dropped with them, so both lists stay the
        // same length.
        if (line.trimmed().isEmpty())
            continue;
        lines << line;
        if (alignments)
            *alignments << m_formats->alignment(s.para->pPr);
    }
    return lines;
}

// Prints the view's pages one by one, each with its header and footer. It throws TBidError when
// painting cannot start.
void TWordEditor::print(QPrinter *printer)
{
    if (!m_document)
        return;
    // Syncs first, so that the model's headers and footers reflect the current edits.
    syncToModel();
    QTextDocument *doc = textDocument();
    const TWordPageGeometry page = m_view->page();
    // Page pixels are taken as 96 per inch; for example, 794 px wide gives about 210 mm.
    const QSizeF mm(page.width * 25.4 / 96.0, page.height * 25.4 / 96.0);
    const bool landscape = mm.width() > mm.height();
    printer->setFullPage(true);
    // A landscape size is given portrait to QPageSize, with the orientation set apart.
    printer->setPageLayout(QPageLayout(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter),
                                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter(printer);
    if (!painter.isActive())
        throw TBidError(QStringLiteral(u"无法开始打印，请检查打印机设置。"));
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const double docHeight = layout->documentSize().height();
    // The 0.01 keeps a spill of less than a hundredth of a page off a page of its own. For
    // example, a height of 2251 with pages of 1123 gives 2.0045 - 0.01, so 2 pages.
    const int pages = std::max(1, int(std::ceil(docHeight / page.height - 0.01)));
    const double sourceDpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96;
    // Both screen-DPI factors cancel out, so this is the printer's DPI over 96; a 600 DPI printer
    // gives 6.25.
    const double scale = printer->logicalDpiX() / std::max(1.0, sourceDpi) * (sourceDpi / 96.0);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer->newPage();
        painter.save();
        painter.scale(scale, scale);
        const QRectF view(0, i * page.height, page.width, page.height);
        // Each page draws the layout shifted up by its top, and clipped to that page's band.
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        // Text without its own colour prints black, whatever the screen palette is.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        layout->draw(&painter, ctx);
        TWordPageView::paintOverlay(&painter, doc, view, false);
        painter.restore();

        painter.save();
        painter.scale(scale, scale);
        // Sizes in the layout's pixels (96 per inch), scaled with the page.
        QFont font(QStringLiteral(u"宋体"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (bool header : {true, false}) {
            QList<int> aligns;
            const QStringList lines = headerFooterLines(header, i, pages, &aligns);
            const double lineHeight = QFontMetricsF(font).height();
            // The header block is centred in the top margin, and no higher than 8 pixels from the
            // edge; the footer block is centred in the bottom margin.
            double y = header ? std::max(8.0, page.top / 2 - lineHeight * lines.size() / 2)
                              : page.height - page.bottom / 2 - lineHeight * lines.size() / 2;
            for (int l = 0; l < lines.size(); ++l, y += lineHeight) {
                const int a = aligns.value(l);
                // Alignment 1 is centred, 2 is right, and anything else is left. A missing entry
                // gives 0, which is left.
                const Qt::Alignment align = a == 1 ? Qt::AlignHCenter : a == 2 ? Qt::AlignRight : Qt::AlignLeft;
                painter.drawText(QRectF(page.left, y, page.width - page.left - page.right, lineHeight), align | Qt::AlignVCenter, lines[l]);
            }
        }
        painter.restore();
    }
}
