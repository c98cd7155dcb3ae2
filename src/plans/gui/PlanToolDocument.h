#pragma once

#include <QString>

#include <functional>

class TBidTool;
class TWordDocument;

// How the plan tools make a document: the form is loaded into the tool's
// container (the editor's "用户标书" page) with the word processor's
// "Standard" bar hidden, filled by `fill`, saved into the temporary folder
// as `documentName` and handed to AddDocument, which stores it in the current
// bid box and deletes the file. Without a container the form is filled by a
// private instance of the engine. A missing form raises TBidError
// "系统文件丢失…" before anything is loaded.
void MakePlanDocument(TBidTool &tool, const QString &form, const QString &documentName,
                      const std::function<void(TWordDocument &)> &fill);

// The data and temporary folders of the installation.
QString PlanDataPath();
QString PlanTemplatePath();
QString PlanTempPath();
