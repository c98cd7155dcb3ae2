#pragma once

#include <QObject>
#include <QTextObjectInterface>

class QTextDocument;

// Draws the editor's object characters: kept items that are not shown take
// no room; labels (page breaks, equations, text boxes, footnote numbers,
// placeholders) are drawn as small grey marks, and not printed where they
// stand for something the printout shows otherwise (breaks, hidden items).
class TWordObjects : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit TWordObjects(QObject *parent = nullptr) : QObject(parent) {}
    static void install(QTextDocument *document);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};
