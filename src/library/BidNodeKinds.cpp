#include "BidNodeKinds.h"

namespace BidNodeKinds {

int FileKindOfExtension(QStringView extension)
{
    if (extension.startsWith(u'.'))
        extension = extension.mid(1);
    struct Entry { const char16_t *ext; int kind; };
    static const Entry table[] = {
        {u"doc", fkWord}, {u"docx", fkWord}, {u"txt", fkWord}, {u"xls", fkExcel}, {u"xlsx", fkExcel},
        {u"dwg", fkDrawing}, {u"jpg", fkJpeg}, {u"jpeg", fkJpeg}, {u"bmp", fkBitmap}, {u"wmf", fkMetafile},
    };
    for (const Entry &e : table) {
        if (extension.compare(QStringView(e.ext), Qt::CaseInsensitive) == 0)
            return e.kind;
    }
    return fkNotAttachable;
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
        return niTitle;
    }
}

} // namespace BidNodeKinds
