#pragma once

#include "WordFormats.h"
#include "WordViewTypes.h"

#include "platform/word/WordDocument.h"

#include <QColor>
#include <QSet>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QComboBox;
class QPrinter;
class QTextBlock;
class QTextCharFormat;
class QTextDocument;
class QToolBar;
class TWordPageView;

// The word-processor editor: an engine document shown on pages and edited
// with the common tools (style and heading level, font, size, bold, italic,
// underline, font colour, alignment, numbered and bulleted lists, indents,
// line spacing, tables, pictures, undo and redo). Edits go back into
// the engine's model when asked (syncToModel); changes others make to the
// model are shown again (refreshFromModel).
class TWordEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TWordEditor(QWidget *parent = nullptr);
    ~TWordEditor() override;

    void setDocument(const TWordDocumentPtr &document);
    void clearDocument();
    TWordDocumentPtr document() const { return m_document; }
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Carries the view's edits into the model.
    void syncToModel();
    // Shows the model again when something other than this editor changed it.
    bool refreshFromModel();
    // Paragraphs and tables this editor wrote since the document was shown (or last cleared), and
    // whether the model was changed by anything else meanwhile.
    const QSet<const void *> &changedBlocks() const { return m_changed; }
    bool changedElsewhere() const { return m_changedElsewhere; }
    void clearChanges();

    // The story position of the view's cursor, and the other way round.
    int cursorStoryPosition();
    void setCursorStoryPosition(int position);

    void insertPicture(const QString &path);
    // Replaces the picture a double click selected (pictureActivated) with the picture file at `path`.
    void replaceSelectedPicture(const QString &path);
    void insertTable(int rows, int columns);
    void applyHeading(int level); // 0 body text, 1..9 headings
    void applyFont(const QString &family);
    void applySize(double points);
    // Paragraph formatting of the paragraphs in the selection (or at the cursor), each one step of undo:
    // a list of a WordLists::Kind (the same kind again ends the list),
    void applyList(int kind);
    // the list level, or for other paragraphs the left indent by two characters, up or down,
    void changeIndent(int steps);
    // a first-line indent of two characters, or none,
    void setFirstLineIndent(bool on);
    // the line spacing: a multiple of single spacing (1, 1.5, 2) or, with `exactPoints`, a fixed height.
    void applyLineSpacing(double value, bool exactPoints);
    // The colour of the selected text and of what is typed next; invalid: automatic.
    void applyColor(const QColor &color);

    QList<QToolBar *> toolBars() const;
    QToolBar *toolBar(const QString &name) const;
    TWordPageView *view() const { return m_view; }
    QTextDocument *textDocument() const;

    // Prints the pages as the view shows them, with each section's header and footer text.
    void print(QPrinter *printer);

signals:
    void contentsChanged();
    // A double click on a picture of the document: the picture is selected.
    void pictureActivated(const QImage &image);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBars();
    void rebuild();
    void updateToolBars();
    void markDirty(int position, int removed, int added);
    void mergeFormat(const QTextCharFormat &format);
    template <typename F> void formatParagraphs(F change);
    void relabel();
    double characterWidth(const QTextBlock &block) const;
    void setColorIcon(const QColor &color);
    void askInsertTable();
    void askInsertPicture();
    void pasteImage(const QImage &image);
    void addTableActions(QMenu *menu);
    void insertRow(bool below);
    void deleteRow();
    void deleteTable();
    void afterModelChange(int position);
    int storyWidth(const QTextBlock &block, int characters) const;
    TParagraph *paragraphOf(const QTextBlock &block) const;
    QStringList headerFooterLines(bool header, int page, int pages, QList<int> *alignments);

    TWordDocumentPtr m_document;
    std::unique_ptr<TWordFormats> m_formats;
    TWordViewItems m_items;
    TWordPageView *m_view = nullptr;
    QToolBar *m_standard = nullptr;
    QToolBar *m_formatting = nullptr;
    QComboBox *m_style = nullptr;
    QComboBox *m_font = nullptr;
    QComboBox *m_size = nullptr;
    QAction *m_bold = nullptr;
    QAction *m_italic = nullptr;
    QAction *m_underline = nullptr;
    QList<QAction *> m_align;
    QAction *m_firstLine = nullptr;
    QAction *m_colorAction = nullptr;
    QColor m_lastColor = QColor(0xC0, 0, 0);
    QList<QAction *> m_editActions;
    quint64 m_revision = 0;
    bool m_building = false;
    bool m_editable = false;
    bool m_updatingTools = false;
    bool m_changedElsewhere = false;
    QSet<const void *> m_changed;
};
