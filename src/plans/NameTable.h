#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A table of names with an auto-number (position categories, departments,
// machine categories) as its dialog edits it: names are not empty and
// unique, compared as exact text, and a deletion may take the rows that
// refer to the name along in the same transaction.
struct TNameTableKind
{
    QString Table;           // "tab_ZWLB"
    QString IdColumn;        // "ZWLBID"
    QString NameColumn;      // "ZWLBName"
    QString Caption;         // the dialog's caption
    QString EmptyMessage;    // "请输入职务类别名称"
    QString ExistsMessage;   // "您输入的职务已经存在"
    QString DeleteQuestion;  // "该职务可能正被使用，您确定删除该职务吗？"
    // Tables whose rows referring to the name go with it: "table.column".
    QStringList Dependents;

    static const TNameTableKind &PositionCategories();
    static const TNameTableKind &Departments();
    static const TNameTableKind &MachineCategories();
};

class TNameTable
{
public:
    struct TRow
    {
        int id = 0;
        QString name;
    };

    TNameTable(const TNameTableKind &kind, QSqlDatabase db) : m_kind(kind), m_db(std::move(db)) {}

    const TNameTableKind &Kind() const { return m_kind; }
    // The rows in table order; the names become the ones new names are checked against.
    QList<TRow> Load();
    QStringList LoadedNames() const { return m_names; }

    // The message that refuses `name` (empty when it may be posted): empty,
    // or equal to a name as loaded or as left by the last post or delete
    // (a row's own unchanged name included).
    QString Refusal(const QString &name) const;
    // Posts a new row (id 0) or a changed name; returns the row's id. A name
    // the rules refuse raises TBidError with its message, and nothing is written.
    int Post(int id, const QString &name);
    // Deletes the row, and the rows referring to it, in one transaction.
    void Delete(int id);
    // The id of the row with exactly this name; 0 when there is none.
    int IdOf(const QString &name) const;

private:
    const TNameTableKind &m_kind;
    QSqlDatabase m_db;
    QStringList m_names;
};
