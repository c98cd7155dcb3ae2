#pragma once

#include <QDialog>
#include <QStringList>

class QProgressBar;
class TBidSysInfo;

// The window shown while the databases are tidied up.
class TFixMDBForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFixMDBForm(QWidget *parent = nullptr);
    QProgressBar *Progress() const { return m_progress; }

private:
    QProgressBar *m_progress;
};

// The database files of an installation in the order they are tidied up.
QStringList MaintenanceFiles(const TBidSysInfo &info);
// Compacts every database file of the installation, showing the progress, and
// ends with "整理数据库完毕!". The library connections must be closed.
void FixDatabases(const TBidSysInfo &info, QWidget *owner = nullptr);
