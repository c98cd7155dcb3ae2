#pragma once

#include "WordViewBuilder.h"

#include <QTextEdit>

#include <functional>

class QMenu;
class QTextDocumentFragment;

class TWordFormats;

// The editing surface of the word-processor editor: pages of the section's
// size drawn as white sheets on grey, with list numbers, section and page
// breaks marked. Keeps the characters that stand for hidden items out of the
// user's way, starts a paragraph after a heading in the style that follows
// it, and copies and pastes within the document with everything kept.
class TWordPageView : public QTextEdit
{
    Q_OBJECT

public:
    explicit TWordPageView(QWidget *parent = nullptr);

    void setFormats(TWordFormats *formats) { m_formats = formats; }
    // Shows `document` (in place of QTextEdit::setDocument, which would miss the first sizes its layout reports).
    void showDocument(QTextDocument *document);
    void setPage(const TWordPageGeometry &page);
    const TWordPageGeometry &page() const { return m_page; }
    // Applies the page to the document again (after the document was replaced).
    void applyPage();

    // Draws list labels (and, on screen, section marks) of the blocks inside `clip` (document coordinates).
    static void paintOverlay(QPainter *painter, QTextDocument *document, const QRectF &clip, bool screen);

    // Called with the context menu before it is shown, to add entries.
    std::function<void(QMenu *)> extendMenu;

signals:
    void imagePasted(const QImage &image);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool hiddenAt(int position) const;
    void skipHidden(bool forward);
    void applyNextStyle(const QString &styleId);
    void extendScroll();
    void sizeChanged(const QSizeF &size);
    // Where the last page ends for a document laid out `height` high: one page at least.
    double pagesEnd(double height) const;
    void pasteFragment(const QTextDocumentFragment &fragment);

    TWordFormats *m_formats = nullptr;
    TWordPageGeometry m_page;
    double m_docHeight = 0; // as far as the document is laid out
};
