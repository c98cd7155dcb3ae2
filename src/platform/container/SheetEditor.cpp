/*
 * Edits one worksheet of a TSheetWorkbook at a time through a TSheetTableModel shown in a
 * TSheetGridView, with a tab per visible sheet and a reference box and formula line above.
 * setWorkbook rebuilds the tabs and m_sheetOfTab, which maps each tab to its sheet index;
 * showSheet then points model and grid at a sheet and copies its widths, heights and merged cells
 * onto the grid. m_applying is set while the editor changes tabs and header sizes itself, so the
 * signals those changes raise are not taken as user actions. Edits, column resizes and inserted
 * pictures go into the sheet and are announced by contentsChanged.
 */
#include "SheetEditor.h"

#include "FontNames.h"
#include "SheetGridView.h"
#include "SheetTableModel.h"
#include "PictureView.h"
#include "WmfRenderer.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/sheet/SheetWorkbook.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTabBar>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

TSheetEditor::TSheetEditor(QWidget *parent) : QWidget(parent)
{
    FontNames::installSubstitutes(); // "宋体" and the other Windows faces shown by the fonts installed here
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bars = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bars);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    m_standard = new QToolBar(QStringLiteral("Standard"), bars);
    m_standard->setObjectName(QStringLiteral("Standard"));
    m_formatting = new QToolBar(QStringLiteral("Formatting"), bars);
    m_formatting->setObjectName(QStringLiteral("Formatting"));
    for (QToolBar *bar : {m_standard, m_formatting}) {
        bar->setIconSize(QSize(16, 16));
        bar->setMovable(false);
        bar->setStyleSheet(QStringLiteral("QToolBar { background: #eef1f6; border-bottom: 1px solid #c8ced9; spacing: 3px; padding: 1px 4px; }"));
    }
    QAction *picture = m_standard->addAction(QIcon(QStringLiteral(":/container/icons/picture.svg")), QStringLiteral(u"插入图片"));
    connect(picture, &QAction::triggered, this, &TSheetEditor::askInsertPicture);
    m_reference = new QLabel(m_formatting);
    m_reference->setMinimumWidth(64);
    m_reference->setAlignment(Qt::AlignCenter);
    m_reference->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #b8c0cc; padding: 1px 4px; }"));
    m_formatting->addWidget(m_reference);
    auto *fx = new QLabel(QStringLiteral("  fx  "), m_formatting);
    fx->setStyleSheet(QStringLiteral("QLabel { color: #445; font-style: italic; }"));
    m_formatting->addWidget(fx);
    m_formula = new QLineEdit(m_formatting);
    m_formula->setPlaceholderText(QStringLiteral(u"单元格内容或以“=”开头的公式"));
    m_formatting->addWidget(m_formula);
    connect(m_formula, &QLineEdit::returnPressed, this, &TSheetEditor::commitFormulaLine);
    barLayout->addWidget(m_standard);
    barLayout->addWidget(m_formatting, 1);
    layout->addWidget(bars);

    m_model = new TSheetTableModel(this);
    m_grid = new TSheetGridView(this);
    m_grid->setModel(m_model);
    layout->addWidget(m_grid, 1);
    m_tabs = new QTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        // Skipped while the editor changes tabs itself; an index outside the map, including -1
        // when the last tab goes, is ignored.
        if (!m_applying && tab >= 0 && tab < m_sheetOfTab.size())
            showSheet(m_sheetOfTab[tab]);
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TSheetEditor::updateFormulaLine);
    connect(m_model, &TSheetTableModel::cellEdited, this, [this]() {
        // After an edit the formula line shows the stored text again before the change is
        // announced.
        updateFormulaLine();
        emit contentsChanged();
    });
    // Told once the cell editor has closed; what was typed waits in the formula line to be mended.
    connect(
        m_model, &TSheetTableModel::editRefused, this,
        [this](const QString &message, const QString &input) {
            ShowMessage(QStringLiteral(u"提示"), message, TMsgIcon::Warning);
            m_formula->setText(input);
            m_formula->setFocus();
        },
        Qt::QueuedConnection);
    connect(
        m_model, &TSheetTableModel::circularReference, this,
        [](const QString &cells) {
            // Queued like editRefused, so the warning appears after the edit that caused it has
            // finished.
            ShowMessage(QStringLiteral(u"提示"),
                        QStringLiteral(u"公式中有循环引用（%1）：这些单元格的公式直接或间接引用了自身，其值按0计算。请修改公式。").arg(cells),
                        TMsgIcon::Warning);
        },
        Qt::QueuedConnection);
    // Resizes are written back to the sheet by columnResized, which skips those made by
    // applyGeometry.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, &TSheetEditor::columnResized);
    // Starts read-only: the model, formula line and toolbar actions stay disabled until
    // setEditable(true).
    setEditable(false);
}

TSheetEditor::~TSheetEditor() = default;

QList<QToolBar *> TSheetEditor::toolBars() const { return {m_standard, m_formatting}; }

void TSheetEditor::setWorkbook(TSheetWorkbook *workbook)
{
    m_workbook = workbook;
    // Removing and adding tabs moves the current tab, and without the flag each step would call
    // showSheet on a half-built map.
    m_applying = true;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    m_sheetOfTab.clear();
    if (workbook)
        for (int i = 0; i < workbook->sheetCount(); ++i) {
            // Hidden sheets get no tab, so tab and sheet indices differ: with sheets 0, 1 (hidden)
            // and 2, m_sheetOfTab is [0, 2] and tab 1 shows sheet 2.
            if (workbook->sheet(i).hidden())
                continue;
            m_tabs->addTab(workbook->sheet(i).name());
            m_sheetOfTab << i;
        }
    m_applying = false;
    int first = workbook ? workbook->activeSheet() : -1;
    // An active sheet that is hidden or out of range falls back to the first visible sheet, or to
    // 0 when none is visible; with no workbook -1 is passed on.
    if (workbook && !m_sheetOfTab.contains(first))
        first = m_sheetOfTab.isEmpty() ? 0 : m_sheetOfTab.first();
    showSheet(first);
}

void TSheetEditor::showSheet(int index)
{
    // Held through the tab change and geometry, so the tab signal does not re-enter showSheet and
    // header resizes are not stored as user changes.
    m_applying = true;
    m_model->setSheet(m_workbook, index);
    m_grid->setSheet(m_model->sheet());
    const int tab = int(m_sheetOfTab.indexOf(index));
    if (tab >= 0)
        m_tabs->setCurrentIndex(tab);
    // The shown sheet becomes the workbook's active sheet, which is what currentSheet reports.
    if (m_workbook && index >= 0)
        m_workbook->setActiveSheet(index);
    applyGeometry();
    m_applying = false;
    // The first cell is selected only after the flag is cleared and only when a sheet is shown.
    if (m_model->sheet())
        setCurrentCell(0, 0);
    updateFormulaLine();
}

int TSheetEditor::currentSheet() const { return m_workbook ? m_workbook->activeSheet() : -1; }
// With no current index the row and column read as 0, so an inserted picture goes to the top-left
// cell.
int TSheetEditor::currentRow() const { return std::max(0, m_grid->currentIndex().row()); }
int TSheetEditor::currentColumn() const { return std::max(0, m_grid->currentIndex().column()); }

void TSheetEditor::setCurrentCell(int row, int column)
{
    // The model is grown first so the index exists before it is made current.
    m_model->ensureExtent(row, column);
    m_grid->setCurrentIndex(m_model->index(row, column));
}

void TSheetEditor::applyGeometry()
{
    TSheetWorksheet *sheet = m_model->sheet();
    // Spans of the previous sheet are removed even when no sheet follows.
    m_grid->clearSpans();
    if (!sheet)
        return;
    QHeaderView *h = m_grid->horizontalHeader();
    h->setDefaultSectionSize(TSheetGridView::columnPixels(sheet->defaultColumnWidth()));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (sheet->columnHidden(c))
            m_grid->setColumnHidden(c, true);
        else
            m_grid->setColumnWidth(c, TSheetGridView::columnPixels(sheet->columnWidth(c)));
    }
    QHeaderView *v = m_grid->verticalHeader();
    // Heights in points become pixels at 96 per 72: a 15-point default gives 20 pixels, and a
    // default under 12 points is raised to 16 pixels.
    v->setDefaultSectionSize(std::max(16, int(sheet->defaultRowHeight() * 96 / 72 + 0.5)));
    // Only the sheet's rows plus one are visited, and a row is sized only when its height differs
    // from the default.
    for (int r = 0; r < std::min(m_model->rowCount(), sheet->rowCount() + 1); ++r) {
        if (sheet->rowHidden(r))
            m_grid->setRowHidden(r, true);
        else if (sheet->rowHeight(r) != sheet->defaultRowHeight())
            m_grid->setRowHeight(r, std::max(4, int(sheet->rowHeight(r) * 96 / 72 + 0.5)));
    }
    for (const TSheetRange &m : sheet->mergedCells()) {
        // The model is grown to the merge's far corner first so the span lies inside the grid.
        m_model->ensureExtent(m.row2, m.column2);
        m_grid->setSpan(m.row1, m.column1, m.row2 - m.row1 + 1, m.column2 - m.column1 + 1);
    }
}

void TSheetEditor::columnResized(int column, int, int newSize)
{
    // Resizes made by applyGeometry, in a read-only editor or with no sheet are not stored.
    if (m_applying || !m_editable || !m_model->sheet())
        return;
    // The pixel width is converted back into the sheet's column-width units.
    m_model->sheet()->setColumnWidth(column, TSheetGridView::columnWidthOf(newSize));
    emit contentsChanged();
}

void TSheetEditor::setEditable(bool editable)
{
    m_editable = editable;
    m_model->setEditable(editable);
    m_formula->setReadOnly(!editable);
    for (QToolBar *bar : toolBars())
        for (QAction *a : bar->actions())
            a->setEnabled(editable);
}

void TSheetEditor::updateFormulaLine()
{
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid() || !m_model->sheet()) {
        m_reference->clear();
        m_formula->clear();
        return;
    }
    m_reference->setText(SheetRef::name(i.row(), i.column()));
    // Shows the cell's edit-role text, the same role commitFormulaLine writes back.
    m_formula->setText(m_model->data(i, Qt::EditRole).toString());
}

void TSheetEditor::commitFormulaLine()
{
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid() || !m_editable)
        return;
    // A refused entry comes back through the queued editRefused, which refills the formula line
    // and focuses it after this returns.
    m_model->setData(i, m_formula->text(), Qt::EditRole);
    m_grid->setFocus();
}

void TSheetEditor::askInsertPicture()
{
    // Cancelling does nothing; a TBidError from insertPicture is shown as a warning rather than
    // passed on.
    const QString file = TPictureView::choosePictureToInsert();
    if (file.isEmpty())
        return;
    try {
        insertPicture(file);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"提示"), e.message(), TMsgIcon::Warning);
    }
}

void TSheetEditor::insertPicture(const QString &path)
{
    TSheetWorksheet *sheet = m_model->sheet();
    if (!sheet || !m_editable)
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TBidError(QStringLiteral(u"无法读取图片“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString()));
    // The same 268,435,456-byte ceiling as the picture view, checked before the file is read.
    if (f.size() > (qint64(256) << 20))
        throw TBidError(QStringLiteral(u"图片“%1”太大。").arg(QFileInfo(path).fileName()));
    const QByteArray bytes = f.readAll();
    QSize size;
    QString ext;
    // A metafile's size comes from rendering it; for other files QImageReader reads the size from
    // the file's header and its format name becomes the extension.
    if (WmfRenderer::isMetafile(bytes)) {
        size = WmfRenderer::render(bytes).size();
        ext = QStringLiteral("wmf");
    } else {
        QImageReader reader(path);
        size = reader.size();
        ext = QString::fromLatin1(reader.format()).toLower();
        if (ext == u"jpeg")
            ext = QStringLiteral("jpeg");
    }
    // A size that is invalid or zero in either direction means nothing is inserted.
    if (!size.isValid() || size.isEmpty())
        throw TBidError(QStringLiteral(u"“%1”不是可以插入的图片。").arg(QFileInfo(path).fileName()));
    // The picture is anchored at the selected cell with its pixel size, and the grid is given the
    // sheet again so it shows the new picture.
    sheet->insertPicture(bytes, ext, currentRow(), currentColumn(), size.width(), size.height());
    m_grid->setSheet(sheet);
    emit contentsChanged();
}

void TSheetEditor::print(QPrinter *printer)
{
    // The used area of the current sheet as a table, with the cells' fonts and fills.
    TSheetWorksheet *sheet = m_model->sheet();
    QString html = QStringLiteral("<html><body><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse:collapse\">");
    if (sheet) {
        // Hidden rows and columns are left out; each cell carries only its display text,
        // background, boldness, horizontal alignment and its column's width.
        for (int r = 0; r < sheet->rowCount(); ++r) {
            if (sheet->rowHidden(r))
                continue;
            html += QStringLiteral("<tr>");
            for (int c = 0; c < sheet->columnCount(); ++c) {
                if (sheet->columnHidden(c))
                    continue;
                const QModelIndex i = m_model->index(r, c);
                QString style;
                if (const QVariant bg = m_model->data(i, Qt::BackgroundRole); bg.isValid())
                    style += QStringLiteral("background-color:%1;").arg(bg.value<QBrush>().color().name());
                const QFont font = m_model->data(i, Qt::FontRole).value<QFont>();
                if (font.bold())
                    style += QStringLiteral("font-weight:bold;");
                const Qt::Alignment a = m_model->data(i, Qt::TextAlignmentRole).value<Qt::Alignment>();
                // Right takes precedence over centre, and any other alignment prints as left.
                const QString align = (a & Qt::AlignRight) ? QStringLiteral("right") : (a & Qt::AlignHCenter) ? QStringLiteral("center") : QStringLiteral("left");
                html += QStringLiteral("<td width=\"%1\" align=\"%2\" style=\"white-space:nowrap;%3\">%4</td>")
                            .arg(TSheetGridView::columnPixels(sheet->columnWidth(c)))
                            .arg(align, style, m_model->data(i, Qt::DisplayRole).toString().toHtmlEscaped());
            }
            html += QStringLiteral("</tr>");
        }
    }
    html += QStringLiteral("</table></body></html>");
    QTextDocument doc;
    // 宋体 at 10 points is the base font; the substitutes installed in the constructor map it to a
    // Song face found here.
    QFont font(QStringLiteral(u"宋体"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(printer);
}
