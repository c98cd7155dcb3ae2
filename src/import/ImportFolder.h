#pragma once

#include <QString>

#include <functional>

class TBidDataBox;
class TBidNode;

// Told after each file of a folder import; false cancels the import.
using TImportProgress = std::function<bool(int done, int total, const QString &file)>;

// The files a folder import attaches below `folder` (recursing), in order;
// what the progress counts.
int CountFolderFiles(const QString &folder);

// Adds the folder tree `folder` to `box`: a title node named after the folder
// as the last child of `node` (of its parent for a file node; at the top
// level without one), below it a title node per subfolder and a file node
// per document, spreadsheet, picture or text file. Documents of the earlier
// version lose their marker; those of the building edition are refused with
// "不能导入建筑版本的文档!". Symbolic links that lead out of the folder, and
// links back into a folder already visited, are passed over. The tree is
// saved. The folder's node; null for a folder that does not exist or when
// the progress cancels (then nothing stays added). Raises TBidError, having
// taken back what it added, when a file cannot be stored.
TBidNode *ImportFolder(TBidDataBox &box, const QString &folder, TBidNode *node,
                       const TImportProgress &progress = {});
