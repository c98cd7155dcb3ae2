#pragma once

#include <QString>

class TBidDataBox;
class TBidNode;

// Importing the earlier version's files into a box: list files with their
// marked documents, and single marked documents.

// Reads the list file at `path` into `box` below its selected node: one node
// per title line, a file node for each entry whose document carries the
// "kavio" marker, a title node for every other entry. Entries whose file
// name leaves the list file's folder, and documents of the building edition,
// are refused (the user is told) and become title nodes. The tree is saved.
// The first node made, or null. Raises TBidError when the list file cannot
// be read; then nothing is added.
TBidNode *ImportOldProject(TBidDataBox &box, const QString &path);

// Stores the document at `path` without its "kavio" marker as a new file
// node placed like an attached file and titled with the file's name less its
// extension. Null for a file without that marker.
TBidNode *ImportOldDocument(TBidDataBox &box, const QString &path, const QString &keywords);

// The command "导入旧版标书项目...": the user chooses list files (or marked
// documents) and each is imported into `box`. A list file that is not in the
// list layout raises its error and ends the command.
void ImportOldFiles(TBidDataBox &box);

// Attaching a ".doc" file to a box: a "kavio" document is imported without
// its marker (and the tree saved), a building-edition ("oivak") document is
// refused with "不能导入建筑版本的文档!". False for any other file, which the
// box attaches as it is.
bool AttachMarkedDocument(TBidDataBox &box, const QString &path, TBidNode **node);

// Makes the library's attach command use AttachMarkedDocument.
void InstallEditionMarkerCheck();
