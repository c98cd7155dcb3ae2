#pragma once

#include "MergeOptions.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <pugixml.hpp>

#include <functional>

class TStyleSheet;
class TOpcPackage;

// Brings the styles another document's content uses into a document. Styles
// are matched by name (built-in styles also by their Chinese names). A style
// missing here is copied with what it is based on, linked to and followed by.
// A style both documents have either takes this document's definition, or
// (keeping the source's look) is copied under a new name when the two look
// different; such copies carry the source's document defaults and its theme
// fonts written out, so they look the same without the source's theme.
class TStyleMerger
{
public:
    TStyleMerger(TStyleSheet &target, const TStyleSheet &source, TMergeOptions::StyleConflict mode,
                 const TOpcPackage &sourcePackage, const QString &sourceMainPart);

    // Maps a list (w:numId) of the source to one here; set by the merger.
    std::function<QString(const QString &sourceNumId)> numberingMapper;

    // The id here of the source's style `sourceId`; empty when it has none.
    QString map(const QString &sourceId);
    // A source style that became `targetId` here (empty when none did).
    QString sourceOf(const QString &targetId) const { return m_done.key(targetId); }
    // The style to give paragraphs that name none (the source's default
    // paragraph style, when it is not this document's default); empty: none.
    QString defaultParagraphStyle();
    bool changedTarget() const { return m_changed; }

private:
    QString copyStyle(pugi::xml_node source, const QString &newName);
    QString uniqueId(const QString &wanted) const;
    QString nameKey(const QString &name, const char *type) const;
    // The resolved properties of a style (document defaults, the chain it is based on, its own).
    QString lookOf(const TStyleSheet &sheet, pugi::xml_node style) const;
    void resolveThemeFonts(pugi::xml_node rPr);
    void foldDocDefaults(pugi::xml_node style);
    QString themeFont(const QString &which);

    TStyleSheet &m_target;
    const TStyleSheet &m_source;
    TMergeOptions::StyleConflict m_mode;
    const TOpcPackage &m_sourcePackage;
    QString m_sourceMainPart;
    QHash<QString, QString> m_done;        // source id → target id
    QHash<QString, QString> m_targetByName; // name key → target id
    QSet<QString> m_targetIds;
    QSet<QString> m_targetNames;
    QHash<QString, QString> m_theme;        // theme font slot → typeface
    bool m_themeRead = false;
    bool m_changed = false;
};
