#pragma once

#include <QSqlDatabase>
#include <QString>

namespace Db {

// A private connection to one SQLite file for the set-up and maintenance code:
// opened under a name of its own, with the busy timeout but without changing
// any setting of the file (journal mode included), and closed and removed when
// it goes out of scope. Unlike Db::Open it creates the file when `create` is set.
class TScopedConnection
{
public:
    TScopedConnection(const QString &file, bool create);
    ~TScopedConnection();
    TScopedConnection(const TScopedConnection &) = delete;
    TScopedConnection &operator=(const TScopedConnection &) = delete;

    QSqlDatabase db() const;
    const QString &file() const { return m_file; }
    // Closes the connection now; later calls do nothing.
    void close();

private:
    QString m_name;
    QString m_file;
};

} // namespace Db
