#pragma once

#include <QString>
#include <QStringView>

// Node kinds (NodeType) and kinds of attached files (FileKind) of the bid
// nodes, with the node images that go with them.
enum TBidNodeType : int {
    ntTitle = 0,            // 标题
    ntFile = 1,             // 文件
    ntProject = 2,          // project node of the current bid box
    ntTemplateCategory = 3, // template category of the template box
    ntTemplate = 4,         // template of the template box
};

enum TBidFileKind : int {
    fkWord = 0,
    fkExcel = 1,
    fkDrawing = 2,
    fkJpeg = 3,
    fkBitmap = 4,
    fkMetafile = 5,
    fkNotAttachable = 255,
};

// Indexes into the node image list (14 images of 16 x 16 pixels).
enum TBidNodeImage : int {
    niTitle = 0,
    niTitleFinished = 1,
    niWord = 2,
    niExcel = 3,
    niDrawing = 4,
    niPicture = 5,
    niFinishedOffset = 4, // a finished file node: its kind's image + 4
    niSharedOverlay = 10, // registered as overlay 0
    niProject = 11,
    niTemplateCategory = 12,
    niTemplate = 13,
    niImageCount = 14,
};

constexpr int MaxNodeLevel = 8;
constexpr int NoOverlay = -1;
constexpr int SharedOverlay = 0;

namespace BidNodeKinds {

// The file kind for a file name's extension (with or without the dot, any
// letter case); fkNotAttachable for anything that cannot be attached.
int FileKindOfExtension(QStringView extension);
// Why a file with this extension cannot be attached, in the user's words.
QString NotAttachableReason(const QString &fileName);
// The extension given to exported files of a kind ("doc", "xls", ...); empty for others.
QString FileKindExtension(int fileKind);
// The name shown in the node information ("word", "Excel", ...); empty for others.
QString FileKindName(int fileKind);
bool IsPictureKind(int fileKind);
// The image of a node of this type, file kind and finished state.
int NodeImage(int nodeType, int fileKind, bool finished);

} // namespace BidNodeKinds
