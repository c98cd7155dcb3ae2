#pragma once

#include "XmlPart.h"

#include <QHash>
#include <QString>

class TDocxDocument;

// The styles part: styles found by id, by name (English built-in names and
// their Chinese display names) and by the word processor's built-in style
// numbers (Normal −1, Heading n −(n+1), TOC n −(19+n), Header −32, Footer −33 …),
// and properties resolved through the style chain to the document defaults.
class TStyleSheet
{
public:
    explicit TStyleSheet(TDocxDocument *document) : m_document(document) {}
    TXmlPart &part() { return m_part; }
    const TXmlPart &part() const { return m_part; }

    pugi::xml_node style(const QString &id) const;
    pugi::xml_node styleByName(const QString &name) const;
    QString defaultStyleId(const char *type = "paragraph") const;

    // Built-in style numbers.
    static QString builtinName(int wdId);      // "heading 1"; empty when unknown
    static QString builtinChineseName(int wdId);
    static int builtinIdOfName(const QString &name); // 0 when not built-in
    // The id of a built-in style, copied from the Normal template when the
    // document lacks it and `create` is set; empty when missing.
    QString builtinStyleId(int wdId, bool create);
    // A style named or numbered by the caller ("标题 1", "heading 1", a style id, "-2").
    QString resolve(const QString &nameOrId, bool create);
    QString styleType(const QString &id) const;

    // The paragraph style of a paragraph (its w:pStyle or the default).
    QString paragraphStyleId(pugi::xml_node pPr) const;
    // 1..9 for headings, 10 for body text.
    int outlineLevel(pugi::xml_node pPr) const;
    int styleOutlineLevel(const QString &id) const;
    QString nextStyleId(const QString &id) const;

    // The first property element `name` found for a run with `rPr` in a
    // paragraph with `pPr`: direct, character style, paragraph style chain,
    // document defaults. Null when none sets it.
    pugi::xml_node runProperty(pugi::xml_node rPr, pugi::xml_node pPr, const char *name) const;
    pugi::xml_node paragraphProperty(pugi::xml_node pPr, const char *name) const;
    // A font name of rFonts attribute `slot` ("w:ascii", "w:eastAsia") with theme fonts resolved.
    QString fontOf(pugi::xml_node rFonts, const char *slot) const;

    // Copies a style (and what it is based on, linked to or followed by) from
    // another sheet; returns the id it has here. Styles are matched by name.
    QString importStyle(const TStyleSheet &from, const QString &id);

    void changed() { m_part.dirty = true; }
    // Styles brought in from other documents, by name and look: a second
    // document with the same style uses the copy made for the first.
    QHash<QString, QString> &mergedStyles() { return m_merged; }

private:
    pugi::xml_node styleProperty(const QString &styleId, const char *container, const char *name, int depth = 0) const;
    QString themeFont(const QString &which) const;

    TDocxDocument *m_document;
    TXmlPart m_part;
    QHash<QString, QString> m_merged;
};
