#pragma once

#include "SheetCalc.h"
#include "SheetStyles.h"
#include "SheetWorksheet.h"
#include "SheetZip.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// A spreadsheet workbook read from an XLSX (or XLTX) package: its worksheets
// with their cells, the shared strings and the cell formats. Parts the model
// does not understand, and every part it did not change, are written back
// byte for byte.
class TSheetWorkbook
{
public:
    TSheetWorkbook();
    ~TSheetWorkbook();
    TSheetWorkbook(const TSheetWorkbook &) = delete;
    TSheetWorkbook &operator=(const TSheetWorkbook &) = delete;

    void load(QIODevice *device);
    void loadBytes(const QByteArray &bytes);
    void loadFile(const QString &path);
    // Writes the package; `asTemplate` gives the workbook part a template's content type.
    QByteArray saveBytes(bool asTemplate);
    void save(QIODevice *device, bool asTemplate);
    // Writes the workbook atomically; ".xltx" and ".xlt" files are written as templates.
    void saveFile(const QString &path);

    int sheetCount() const { return int(m_sheets.size()); }
    TSheetWorksheet &sheet(int index) { return *m_sheets.at(size_t(index)); }
    const TSheetWorksheet &sheet(int index) const { return *m_sheets.at(size_t(index)); }
    int sheetIndex(const QString &name) const; // -1 when there is none
    int activeSheet() const { return m_activeSheet; }
    void setActiveSheet(int index);

    const TSheetStyles &styles() const { return m_styles; }
    bool date1904() const { return m_date1904; }
    bool isTemplate() const;

    // Whether anything changed since the workbook was read or clearModified() was called.
    bool modified() const;
    void clearModified();
    quint64 revision() const { return m_revision; }

    // Shared strings (used by the worksheets).
    QString sharedString(int index) const;
    int sharedStringCount() const { return int(m_strings.size()); }
    int addSharedString(const QString &text);
    void changed() { ++m_revision; }

    // Formulas. Reading calculates the formulas that have no value yet; after
    // changes, recalculate() calculates what depends on them (saving does too).
    void cellChanged(const TSheetWorksheet *sheet, int row, int column);
    TSheetRecalc recalculate();
    // Whether the workbook defines the name (compared without case).
    bool definesName(const QString &name) const;

    TSheetZip &package() { return m_zip; }

    static const QString WorkbookContentType;
    static const QString TemplateContentType;

private:
    void readModel();
    void readSharedStrings();
    QByteArray writeSharedStrings();
    QByteArray writeWorkbookPart();

    TSheetZip m_zip;
    std::unique_ptr<TSheetCalculator> m_calc;
    QString m_workbookPart;
    std::unique_ptr<pugi::xml_document> m_workbookXml;
    std::vector<std::unique_ptr<TSheetWorksheet>> m_sheets;
    TSheetStyles m_styles;
    QString m_stringsPart;
    std::unique_ptr<pugi::xml_document> m_stringsXml;
    std::vector<QString> m_strings;
    QHash<QString, int> m_stringIndex; // plain strings added or read, for reuse
    int m_stringsRead = 0;
    bool m_stringsChanged = false;
    bool m_workbookChanged = false;
    bool m_date1904 = false;
    int m_activeSheet = 0;
    quint64 m_revision = 0;
    quint64 m_savedRevision = 0;
};
