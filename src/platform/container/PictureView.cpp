/*
 * Shows one picture at natural size inside a scroll area and keeps the exact bytes it was loaded
 * from. loadFile reads the file and hands its contents to loadBytes, which renders metafiles
 * through WmfRenderer and everything else through QImageReader; on success image, bytes, kind and
 * name are stored together, on failure the label shows the reason. saveAs builds a save dialog
 * from the stored kind, name and the format found in the bytes, and saveTo writes those bytes
 * unchanged. Every load path clears the previous picture first.
 */
#include "PictureView.h"

#include "WmfRenderer.h"

#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"
#include "platform/word/ImageInfo.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

TPictureView::TPictureView(QWidget *parent) : QScrollArea(parent), m_label(new QLabel)
{
    // With widgetResizable off the label keeps the size loadBytes gives it, and scroll bars appear
    // when the picture is larger than the view.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundRole(QPalette::Base);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    setWidget(m_label);
    clear();
}

void TPictureView::clear()
{
    m_image = QImage();
    m_bytes.clear();
    m_name.clear();
    m_label->setPixmap(QPixmap());
    m_label->clear();
    // Shrinking the label to nothing drops the scroll range left by the last picture.
    m_label->resize(0, 0);
}

bool TPictureView::loadFile(const QString &path, int fileKind, QString *error)
{
    QFile f(path);
    // On a read failure the reason is both returned and shown in the view.
    if (!f.open(QIODevice::ReadOnly)) {
        clear();
        const QString why = QStringLiteral(u"无法读取图片文件“%1”：%2").arg(QFileInfo(path).fileName(), f.errorString());
        if (error)
            *error = why;
        m_label->setText(why);
        m_label->adjustSize();
        return false;
    }
    // qint64(256) << 20 is 268,435,456 bytes; larger files are refused before anything is read
    // into memory.
    if (f.size() > (qint64(256) << 20)) {
        clear();
        if (error)
            *error = QStringLiteral(u"图片文件“%1”太大，无法显示。").arg(QFileInfo(path).fileName());
        return false;
    }
    return loadBytes(f.readAll(), fileKind, QFileInfo(path).fileName(), error);
}

bool TPictureView::loadBytes(const QByteArray &bytes, int fileKind, const QString &name, QString *error)
{
    clear();
    QImage image;
    QString why;
    // Kind 5 alone selects the metafile path, and bytes that look like a metafile take it under
    // any kind.
    if (fileKind == 5 || WmfRenderer::isMetafile(bytes)) {
        image = WmfRenderer::render(bytes, &why);
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The reader works on the bytes in memory, so the format is detected from their contents;
        // auto-transform applies the orientation stored in the picture.
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // Pictures beyond this many pixels would need more memory than a page is worth.
        reader.setAllocationLimit(1024);
        image = reader.read();
        if (image.isNull())
            why = reader.errorString();
    }
    // Nothing is stored on failure, so hasPicture stays false after the clear above.
    if (image.isNull()) {
        const QString text = QStringLiteral(u"图片“%1”已损坏或格式不受支持，无法显示。").arg(name);
        if (error)
            *error = text;
        m_label->setText(text);
        m_label->adjustSize();
        return false;
    }
    m_image = image;
    m_bytes = bytes;
    m_kind = fileKind;
    m_name = name;
    // Natural size: one image pixel to one screen pixel.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(1);
    m_label->setPixmap(pixmap);
    m_label->resize(image.size());
    return true;
}

TFileDialogRequest TPictureView::saveRequest(int fileKind, const QString &name, const QString &format)
{
    TFileDialogRequest r;
    r.caption = QStringLiteral(u"图片另存为");
    if (fileKind == 5) {
        r.defaultSuffix = QStringLiteral("wmf");
        r.filter = QStringLiteral("TMetafile(*.wmf)");
    } else if (fileKind == 4) {
        r.defaultSuffix = QStringLiteral("bmp");
        r.filter = QStringLiteral(u"位图(*.bmp)");
    } else if (format == u"png") {
        // Other pictures kept with the photographs are written as what they are.
        r.defaultSuffix = QStringLiteral("png");
        r.filter = QStringLiteral("PNG(*.png)");
    } else if (format == u"gif") {
        r.defaultSuffix = QStringLiteral("gif");
        r.filter = QStringLiteral("GIF(*.gif)");
    } else {
        r.defaultSuffix = QStringLiteral("jpg");
        r.filter = QStringLiteral("JPEG(*.jpg)");
    }
    // completeBaseName drops only the last suffix, so "scan.v2.tmp" becomes "scan.v2.png" for a
    // PNG; a name with no base gives "图片.jpg" for a JPEG.
    QString proposed = QFileInfo(name).completeBaseName();
    if (proposed.isEmpty())
        proposed = QStringLiteral(u"图片");
    r.proposedName = proposed + u'.' + r.defaultSuffix;
    return r;
}

bool TPictureView::saveAs()
{
    if (!hasPicture())
        return false;
    // Only the first 64 bytes are probed; the extension found chooses PNG, GIF or JPEG for kinds
    // other than 4 and 5.
    const QString path = Prompt().saveFile(saveRequest(m_kind, m_name, TImageInfo::probe(m_bytes.left(64)).extension));
    // A cancelled dialog gives an empty path, and whitespace alone counts the same.
    if (path.trimmed().isEmpty())
        return false;
    try {
        saveTo(path);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        return false;
    }
    return true;
}

void TPictureView::saveTo(const QString &path) const
{
    if (m_bytes.isEmpty())
        throw TBidError(QStringLiteral(u"没有可保存的图片。"));
    CommonProc::WriteFileAtomically(path, m_bytes);
}

void TPictureView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu appears only under the default policy with a picture shown; otherwise the scroll
    // area handles the event.
    if (contextMenuPolicy() != Qt::DefaultContextMenu || !hasPicture()) {
        QScrollArea::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral(u"另存为"), this, &TPictureView::saveAs);
    menu.exec(event->globalPos());
}

QString TPictureView::choosePictureToInsert()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"插入图片");
    request.filter = QStringLiteral(u"图片文件(*.png *.jpg *.jpeg *.bmp *.gif *.wmf *.emf);;所有文件(*)");
    const QStringList files = Prompt().openFiles(request, false);
    // Only the first chosen file is returned; an empty list means the dialog was cancelled.
    return files.isEmpty() ? QString() : files.first();
}
