#pragma once

#include "base/BidData.h"

#include <QList>
#include <QString>

// The box rows of one library as the box settings edit them: Res_BoxLX for
// the system library, the current user's rows of Sys_UserBox for the user
// library, in InOrder. Every change is written at once. In the system
// library only an administrator adds, renames, deletes or moves rows;
// anybody may show or hide a box.
class TBidBoxRows
{
public:
    explicit TBidBoxRows(int libKind);

    int LibKind() const { return m_libKind; }
    // The rows in InOrder (read anew).
    QList<TBoxRow> Rows() const;
    std::optional<TBoxRow> Row(int boxId) const;

    // True when a row other than the one named `exceptName` (empty: none)
    // has the name `name`, compared without regard to letter case.
    bool NameTaken(const QString &name, const QString &exceptName = {}) const;

    // Appends a shown row after the last one; the new BoxID is the
    // database's (system library) or the user's largest BoxID + 1. Raises
    // TBidError "标书箱不能重名！" when the database refuses the row.
    TBoxRow Append(const QString &name, const QString &description);
    void Rename(int boxId, const QString &name, const QString &description);
    void SetShow(int boxId, bool show);
    void Delete(int boxId);
    // Exchanges the InOrder of two rows.
    void SwapOrder(int boxIdA, int boxIdB);

private:
    void RequireAdminForSystem() const;
    QString Table() const;
    QString KeyCondition() const;
    QVariantList Key(int boxId) const;

    int m_libKind;
};
