#pragma once

#include "DocxDocument.h"

#include <QHash>
#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TOpcPackage;

// Brings the footnotes, endnotes and comments that content of another
// document refers to into a document, each under a new id after the ones
// in use (the separator notes are never copied).
class TNotesMerger
{
public:
    // `fixCopy` adapts a copied note to its new part (styles, lists,
    // relationships, bookmarks): arguments are the note, the source part and
    // the target part.
    using TFixer = std::function<void(pugi::xml_node, const QString &, const QString &)>;
    TNotesMerger(TDocxDocument &target, const TOpcPackage &source, const QString &sourceMainPart, TFixer fixCopy);
    ~TNotesMerger();

    // The id here of the source's note or comment `sourceId`; empty when the source has none.
    QString map(TDocxDocument::NotesKind kind, const QString &sourceId);

private:
    struct Kind
    {
        std::unique_ptr<pugi::xml_document> source;
        std::vector<std::pair<std::string, std::string>> namespaces;
        QByteArray ignorable;
        bool declared = false;
        QString sourcePart;
        QHash<QString, pugi::xml_node> byId;
        QHash<QString, QString> mapped;
        int next = -1; // next free id here, -1 before the target was read
        bool loaded = false;
    };
    Kind &kind(TDocxDocument::NotesKind k);

    TDocxDocument &m_target;
    const TOpcPackage &m_source;
    QString m_sourceMain;
    TFixer m_fix;
    Kind m_kinds[3];
};
