#pragma once

#include "platform/core/Prompt.h"

#include <QByteArray>
#include <QImage>
#include <QScrollArea>

class QLabel;

// A picture shown at its natural size in a scrolling view (the editor's
// picture page): JPEG and the other pictures kept with it (file kind 3),
// bitmap (4) or Windows metafile (5).
// The picture's own bytes are kept, so that "图片另存为..." writes the file
// exactly as it was, in its own format. A picture that cannot be read shows
// why instead.
class TPictureView : public QScrollArea
{
    Q_OBJECT

public:
    explicit TPictureView(QWidget *parent = nullptr);

    // Shows the picture in `path` as a file of `fileKind`; false (and `error`) when it cannot be read.
    bool loadFile(const QString &path, int fileKind, QString *error = nullptr);
    bool loadBytes(const QByteArray &bytes, int fileKind, const QString &name, QString *error = nullptr);
    void clear();

    bool hasPicture() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }
    const QByteArray &bytes() const { return m_bytes; }
    int fileKind() const { return m_kind; }
    QString fileName() const { return m_name; }
    // The name "图片另存为..." proposes (the picture's own name rather than a temporary file's).
    void setFileName(const QString &name) { m_name = name; }
    // The label the picture is shown in (its size is the picture's).
    QLabel *pictureLabel() const { return m_label; }

    // "图片另存为...": asks for a file name and writes the picture's bytes there.
    bool saveAs();
    // Writes the picture's bytes to `path` (atomically).
    void saveTo(const QString &path) const;
    // Asks for a picture file to insert into a document; empty when cancelled.
    static QString choosePictureToInsert();
    // The save dialog for a picture of `fileKind` named `name`; `format` is
    // the extension its bytes show ("png", "gif", ...), empty when unknown.
    static TFileDialogRequest saveRequest(int fileKind, const QString &name, const QString &format = QString());

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QLabel *m_label;
    QImage m_image;
    QByteArray m_bytes;
    int m_kind = 3;
    QString m_name;
};
