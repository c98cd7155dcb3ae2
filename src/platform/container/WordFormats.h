#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <pugixml.hpp>

#include <map>
#include <vector>

class TDocxDocument;
class TStyleSheet;

// What a run of text looks like: its properties resolved through the style
// chain down to the document defaults.
struct TRunLook
{
    QString ascii;       // Latin font
    QString eastAsia;    // Chinese font
    double size = 10.5;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;    // 0 baseline, 1 superscript, 2 subscript
    QColor color;        // invalid: automatic
    QColor highlight;    // invalid: none
    bool hidden = false;
};

// The look of a paragraph's list number or bullet.
struct TListLevel
{
    QString format = QStringLiteral("decimal"); // numFmt
    QString text;                               // lvlText with %1…%9
    int start = 1;
    double left = 0;     // twips
    double hanging = 0;  // twips
    bool legal = false;  // isLgl: all numbers decimal
};

// Resolves engine properties to Qt formats for the editor, with caches: run
// properties to character formats, paragraph properties to block formats,
// numbering definitions to list labels. One per shown document.
class TWordFormats
{
public:
    explicit TWordFormats(TDocxDocument &document);

    TRunLook look(pugi::xml_node rPr, pugi::xml_node pPr);
    QTextCharFormat charFormat(pugi::xml_node rPr, pugi::xml_node pPr);
    static void applyLook(QTextCharFormat &format, const TRunLook &look);
    QTextBlockFormat blockFormat(pugi::xml_node pPr);

    QString styleId(pugi::xml_node pPr) const;
    int outlineLevel(pugi::xml_node pPr) const;
    int alignment(pugi::xml_node pPr) const; // 0 left, 1 centre, 2 right, 3 justify, 4 distribute
    static Qt::Alignment qtAlignment(int alignment);
    static int alignmentOf(Qt::Alignment alignment);

    // Numbering of a paragraph: numId (0 for none) and level.
    std::pair<int, int> numbering(pugi::xml_node pPr) const;
    const TListLevel *listLevel(int numId, int level) const;
    // Counts a numbered paragraph and returns its label ("1.", "第一章", "•").
    QString nextLabel(int numId, int level);
    void resetCounters() { m_counters.clear(); }
    // Reads the numbering part again (after lists were added to it).
    void reloadNumbering();
    static QString formatNumber(int n, const QString &format);

    TStyleSheet &styles() const { return *m_styles; }
    // Paragraph properties that only name a style (for showing a paragraph in that style).
    pugi::xml_node stylePPr(const QString &styleId);

private:
    QString themeFont(const QString &which);
    QString fontSlot(pugi::xml_node rPr, pugi::xml_node pPr, const char *slot);
    std::vector<pugi::xml_node> styleChain(const QString &id) const;
    const char *pAttr(pugi::xml_node pPr, const char *element, const char *attribute) const;
    void readNumbering();

    TDocxDocument &m_document;
    TStyleSheet *m_styles;
    QHash<QString, QString> m_themeFonts;
    bool m_themeRead = false;
    QHash<QByteArray, TRunLook> m_lookCache;
    QHash<QByteArray, QTextBlockFormat> m_blockCache;
    std::map<int, std::vector<TListLevel>> m_lists;             // numId → levels
    std::map<int, int> m_abstractOf;                            // numId → abstractNum id
    std::map<int, std::vector<int>> m_counters;                 // abstractNum id → counters
    pugi::xml_document m_scratch;
    QHash<QString, pugi::xml_node> m_stylePPr;
};
