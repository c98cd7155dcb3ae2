/*
 * Maps file extensions and kind codes to one another and to display names, and picks a node's
 * image index from its type, file kind and finished state.
 */
#include "BidNodeKinds.h"

namespace BidNodeKinds {

int FileKindOfExtension(QStringView extension)
{
    // Only one leading dot is dropped, so ".docx" and "docx" match the same entry.
    if (extension.startsWith(u'.'))
        extension = extension.mid(1);
    struct Entry { const char16_t *ext; int kind; };
    static const Entry table[] = {
        {u"doc", fkWord}, {u"docx", fkWord}, {u"txt", fkWord}, {u"xls", fkExcel}, {u"xlsx", fkExcel},
        {u"dwg", fkDrawing}, {u"jpg", fkJpeg}, {u"jpeg", fkJpeg}, {u"bmp", fkBitmap}, {u"wmf", fkMetafile},
        // Other pictures a document can hold are kept as they are with the
        // photographs; written out, they get the extension of what they are.
        {u"png", fkJpeg}, {u"gif", fkJpeg},
    };
    // Linear search with case-insensitive comparison; for example "PNG" finds the png entry and
    // returns fkJpeg.
    for (const Entry &e : table) {
        if (extension.compare(QStringView(e.ext), Qt::CaseInsensitive) == 0)
            return e.kind;
    }
    // Anything not in the table, an empty extension included, is reported as not attachable.
    return fkNotAttachable;
}

QString NotAttachableReason(const QString &fileName)
{
    // The text after the last dot, lowercased; a name without a dot yields the whole name.
    const QString ext = fileName.section(u'.', -1).toLower();
    const QString allowed = QStringLiteral(u"可以挂接的文件：Word文档（.doc .docx .txt）、Excel表格（.xls .xlsx）、"
                                           u"图片（.jpg .jpeg .png .gif .bmp .wmf）和AutoCad图纸（.dwg）。");
    // TIFF gets its own explanation; both messages end with the same list of allowed kinds.
    if (ext == u"tif" || ext == u"tiff")
        return QStringLiteral(u"不能挂接“%1”：TIFF图片不能放进标书文档，请先另存为JPG或PNG格式。").arg(fileName) + allowed;
    return QStringLiteral(u"不能挂接“%1”：不支持这种文件格式。").arg(fileName) + allowed;
}

QString FileKindExtension(int fileKind)
{
    switch (fileKind) {
    case fkWord: return QStringLiteral(u"doc");
    case fkExcel: return QStringLiteral(u"xls");
    case fkDrawing: return QStringLiteral(u"dwg");
    case fkJpeg: return QStringLiteral(u"jpg");
    case fkBitmap: return QStringLiteral(u"bmp");
    case fkMetafile: return QStringLiteral(u"wmf");
    default: return QString();
    }
}

QString FileKindName(int fileKind)
{
    switch (fileKind) {
    case fkWord: return QStringLiteral(u"word");
    case fkExcel: return QStringLiteral(u"Excel");
    case fkDrawing: return QStringLiteral(u"Autocad");
    case fkJpeg: return QStringLiteral(u"Jpg");
    case fkBitmap: return QStringLiteral(u"Bmp");
    case fkMetafile: return QStringLiteral(u"Wmf");
    default: return QString();
    }
}

bool IsPictureKind(int fileKind)
{
    return fileKind == fkJpeg || fileKind == fkBitmap || fileKind == fkMetafile;
}

// For example, a finished Excel file node gives niExcel 3 plus niFinishedOffset 4, which is 7, and
// a finished picture gives 5 + 4 = 9. A file of any kind other than Excel, drawing or picture
// shows the Word image.
int NodeImage(int nodeType, int fileKind, bool finished)
{
    switch (nodeType) {
    case ntTitle:
        return finished ? niTitleFinished : niTitle;
    case ntFile: {
        int image = niWord;
        if (fileKind == fkExcel)
            image = niExcel;
        else if (fileKind == fkDrawing)
            image = niDrawing;
        else if (IsPictureKind(fileKind))
            image = niPicture;
        return finished ? image + niFinishedOffset : image;
    }
    case ntProject:
        return niProject;
    case ntTemplateCategory:
        return niTemplateCategory;
    case ntTemplate:
        return niTemplate;
    default:
        // Unknown node types show the plain title image.
        return niTitle;
    }
}

} // namespace BidNodeKinds
