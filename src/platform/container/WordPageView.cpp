#include "WordPageView.h"

#include "TableNesting.h"
#include "WordFormats.h"

#include "platform/core/Prompt.h"

#include "platform/word/StyleSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>
#include <QUuid>

#include <cmath>

using namespace WordView;

namespace {

const QColor Desk(0xB4, 0xB9, 0xC2);
const double PageGap = 14;

// The selection last copied from an editor, with everything its characters carry.
struct Clip
{
    QTextDocumentFragment fragment;
    QByteArray token;
};
Clip &clip()
{
    static Clip c;
    return c;
}

const char *FragmentMime = "application/x-tendrix-fragment";

} // namespace

TWordPageView::TWordPageView(QWidget *parent) : QTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Desk);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The vertical scroll bar is always there, as in any word processor: the room beside the page
    // does not change with it, and a scroll range that ends with the last page, not with its
    // text, never makes it come and go (which resized the view again and again).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The base class sets the range to where the text ends whenever it lays the document out.
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this, &TWordPageView::extendScroll);
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setCursorWidth(2);
}

void TWordPageView::showDocument(QTextDocument *document)
{
    // The size the layout reports is followed from before its first layout on: it reports a size
    // only when it changes, so a document laid out once at its final size reports nothing later.
    m_docHeight = 0;
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &TWordPageView::sizeChanged, Qt::UniqueConnection);
    setDocument(document);
}

void TWordPageView::setPage(const TWordPageGeometry &page)
{
    m_page = page;
    applyPage();
}

void TWordPageView::applyPage()
{
    setLineWrapColumnOrWidth(int(m_page.width));
    QTextDocument *doc = document();
    // Paged: lines that do not fit go to the next page, each page keeps its margins.
    connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, &TWordPageView::sizeChanged,
            Qt::UniqueConnection);
    doc->setPageSize(QSizeF(m_page.width, m_page.height));
    QResizeEvent e(size(), size());
    resizeEvent(&e);
}

void TWordPageView::sizeChanged(const QSizeF &size)
{
    // The size as far as laid out: asking the layout for it would lay out the whole document.
    m_docHeight = size.height();
    extendScroll();
}

double TWordPageView::pagesEnd(double height) const
{
    const double pageHeight = m_page.height;
    if (pageHeight <= 0)
        return height;
    // A line a hair past a page's end does not start another page.
    const double pages = std::max(1.0, std::ceil(height / pageHeight - 0.001));
    return pages * pageHeight;
}

void TWordPageView::extendScroll()
{
    // The scroll range reaches the end of the last page, not only of its text.
    if (m_page.height <= 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    const int wanted = int(pagesEnd(m_docHeight) + PageGap) - viewport()->height();
    if (wanted > bar->maximum())
        bar->setRange(0, wanted);
}

void TWordPageView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // The scroll bar's room whether it is shown yet or not.
    const int scroll = verticalScrollBar()->sizeHint().width();
    // A little wider than the page: the cursor at a line's end needs its room.
    const int free = width() - scroll - int(m_page.width) - 4;
    const int side = std::max(0, free / 2);
    setViewportMargins(side, int(PageGap), std::max(0, free - side), 0);
    setHorizontalScrollBarPolicy(free >= 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The base class lays the document out without pages after a resize.
    if (document()->pageSize() != QSizeF(m_page.width, m_page.height))
        document()->setPageSize(QSizeF(m_page.width, m_page.height));
    extendScroll();
}

void TWordPageView::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    QPainter p(viewport());
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    p.translate(-offset);
    const QRectF visible(offset, QSizeF(viewport()->size()));
    paintOverlay(&p, document(), visible, true);
    // Grey between the pages and below the last one.
    const double pageHeight = m_page.height;
    const double docHeight = std::max(m_docHeight, visible.top());
    if (pageHeight > 0) {
        const int first = int(visible.top() / pageHeight);
        const int last = int(visible.bottom() / pageHeight) + 1;
        for (int k = std::max(1, first); k <= last; ++k) {
            const double y = k * pageHeight;
            if (y >= docHeight)
                break;
            p.fillRect(QRectF(visible.left(), y - PageGap / 2, visible.width(), PageGap), Desk);
        }
    }
    // The last page is white to its end, and below it is the desk.
    const double end = pagesEnd(docHeight);
    if (end < visible.bottom())
        p.fillRect(QRectF(visible.left(), end, visible.width(), visible.bottom() - end + 1), Desk);
}

void TWordPageView::paintOverlay(QPainter *p, QTextDocument *document, const QRectF &clip, bool screen)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        if (r.bottom() < clip.top())
            continue;
        if (r.top() > clip.bottom())
            break;
        const QTextBlockFormat bf = b.blockFormat();
        const auto *data = static_cast<const TWordBlockData *>(b.userData());
        QTextLayout *tl = b.layout();
        if (data && !data->label.isEmpty() && tl && tl->lineCount() > 0) {
            const QTextLine line = tl->lineAt(0);
            QFont font = b.charFormat().font();
            if (b.begin() != b.end() && b.begin().fragment().isValid())
                font = b.begin().fragment().charFormat().font();
            p->save();
            p->setFont(font);
            p->setPen(Qt::black);
            const double x = tl->position().x() + bf.leftMargin() + bf.doubleProperty(ListLabelX);
            p->drawText(QPointF(x, tl->position().y() + line.y() + line.ascent()), data->label);
            p->restore();
        }
        if (screen && bf.boolProperty(SectionBreak)) {
            p->save();
            QFont small = p->font();
            small.setPointSizeF(8);
            p->setFont(small);
            p->setPen(QPen(QColor(120, 120, 150), 1, Qt::DotLine));
            const double y = r.bottom() - 2;
            const double left = r.left(), right = r.right();
            p->drawLine(QPointF(left, y), QPointF(right, y));
            p->setPen(QColor(90, 90, 130));
            p->drawText(QRectF(left, y - 14, right - left, 12), Qt::AlignRight | Qt::AlignBottom, QStringLiteral(u"分节符"));
            p->restore();
        }
    }
}

bool TWordPageView::hiddenAt(int position) const
{
    if (position < 0 || document()->characterAt(position) != QChar::ObjectReplacementCharacter)
        return false;
    QTextCursor c(document());
    c.setPosition(position + 1);
    return c.charFormat().objectType() == HiddenObject;
}

void TWordPageView::skipHidden(bool forward)
{
    QTextCursor c = textCursor();
    if (c.hasSelection())
        return;
    int guard = 0;
    while (guard++ < 64) {
        const int pos = c.position();
        if (forward ? !hiddenAt(pos) : !hiddenAt(pos - 1))
            break;
        if (!c.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter))
            break;
    }
    setTextCursor(c);
}

void TWordPageView::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor c = textCursor();
    const int key = event->key();
    if (key == Qt::Key_Backspace && !c.hasSelection()) {
        // Never delete a hidden item unseen: step over it to the visible character.
        while (hiddenAt(c.position() - 1) && c.movePosition(QTextCursor::PreviousCharacter))
            ;
        setTextCursor(c);
    } else if (key == Qt::Key_Delete && !c.hasSelection()) {
        while (hiddenAt(c.position()) && c.movePosition(QTextCursor::NextCharacter))
            ;
        setTextCursor(c);
    }
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier);
    QString nextStyle;
    if (enter && m_formats && c.atBlockEnd() && !c.hasSelection()) {
        const QString style = c.blockFormat().stringProperty(StyleId);
        const QString next = m_formats->styles().nextStyleId(style);
        if (!next.isEmpty() && next != style)
            nextStyle = next;
    }
    QTextEdit::keyPressEvent(event);
    if (!nextStyle.isEmpty())
        applyNextStyle(nextStyle);
    if (key == Qt::Key_Right || key == Qt::Key_End)
        skipHidden(true);
    else if (key == Qt::Key_Left || key == Qt::Key_Home)
        skipHidden(false);
}

void TWordPageView::applyNextStyle(const QString &styleId)
{
    QTextCursor c = textCursor();
    const pugi::xml_node pPr = m_formats->stylePPr(styleId);
    QTextBlockFormat f = m_formats->blockFormat(pPr);
    const QTextBlockFormat old = c.blockFormat();
    f.setProperty(ParaRef, old.property(ParaRef));
    c.setBlockFormat(f);
    const QTextCharFormat cf = m_formats->charFormat(pugi::xml_node(), pPr);
    c.setBlockCharFormat(cf);
    c.setCharFormat(cf);
    setTextCursor(c);
    setCurrentCharFormat(cf);
}

void TWordPageView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *undo = menu.addAction(QStringLiteral(u"撤销"), this, &QTextEdit::undo);
    undo->setEnabled(document()->isUndoAvailable() && !isReadOnly());
    QAction *redo = menu.addAction(QStringLiteral(u"重做"), this, &QTextEdit::redo);
    redo->setEnabled(document()->isRedoAvailable() && !isReadOnly());
    menu.addSeparator();
    const bool selection = textCursor().hasSelection();
    menu.addAction(QStringLiteral(u"剪切"), this, &QTextEdit::cut)->setEnabled(selection && !isReadOnly());
    menu.addAction(QStringLiteral(u"复制"), this, &QTextEdit::copy)->setEnabled(selection);
    menu.addAction(QStringLiteral(u"粘贴"), this, &QTextEdit::paste)->setEnabled(canPaste() && !isReadOnly());
    menu.addSeparator();
    menu.addAction(QStringLiteral(u"全选"), this, &QTextEdit::selectAll);
    if (extendMenu && !isReadOnly())
        extendMenu(&menu);
    menu.exec(event->globalPos());
}

QMimeData *TWordPageView::createMimeDataFromSelection() const
{
    QMimeData *data = QTextEdit::createMimeDataFromSelection();
    Clip &c = clip();
    c.fragment = textCursor().selection();
    c.token = QByteArray::number(quintptr(this)) + '-' + QUuid::createUuid().toByteArray();
    data->setData(QString::fromLatin1(FragmentMime), c.token);
    return data;
}

void TWordPageView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    const QByteArray token = source->data(QString::fromLatin1(FragmentMime));
    // Within this editor the copy keeps what its characters carry (hidden items, pictures).
    if (!token.isEmpty() && token == clip().token && token.startsWith(QByteArray(QByteArray::number(quintptr(this)) + '-'))) {
        pasteFragment(clip().fragment);
        return;
    }
    if (source->hasImage() && !source->hasText()) {
        emit imagePasted(qvariant_cast<QImage>(source->imageData()));
        return;
    }
    // Rich text from other programs, read as the base class would read it.
    const QString qtRichText = QStringLiteral("application/x-qrichtext");
    if (acceptRichText() && source->hasFormat(qtRichText)) {
        pasteFragment(QTextDocumentFragment::fromHtml(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />")
                                                          + QString::fromUtf8(source->data(qtRichText)),
                                                      document()));
        return;
    }
    if (acceptRichText() && source->hasHtml()) {
        pasteFragment(QTextDocumentFragment::fromHtml(source->html(), document()));
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

void TWordPageView::pasteFragment(const QTextDocumentFragment &fragment)
{
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    // Tables pasted into a table may nest no deeper than the view can lay out; deeper ones come in as text.
    bool flattened = false;
    const QTextDocumentFragment pasted = TableNesting::limited(fragment, TableNesting::Limit - TableNesting::depthAt(c), &flattened);
    c.insertFragment(pasted);
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
    if (flattened)
        ShowMessage(QStringLiteral(u"提示"),
                    QStringLiteral(u"表格最多可以嵌套%1层，粘贴的内容中更深的表格已转换为文字（单元格之间以制表符分隔）。")
                        .arg(TableNesting::Limit));
}
