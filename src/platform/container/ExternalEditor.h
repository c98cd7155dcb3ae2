#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// A program outside the system that can edit a file.
struct TExternalProgram
{
    QString name;          // shown to the user
    QString program;       // executable; empty for the desktop's default program
    QStringList arguments; // put before the file's path
};

// Opens a file in an outside program (LibreOffice, WPS or the desktop's
// default) and watches it: when the program saves (also by writing a new
// file and renaming it over the old one), `saved` is signalled once the file
// has been quiet for a moment.
class TExternalEditor : public QObject
{
    Q_OBJECT

public:
    explicit TExternalEditor(QObject *parent = nullptr);

    // The programs found here for a file of `kind` (0 word-processor, 1 spreadsheet, other),
    // the desktop's default program last.
    static QList<TExternalProgram> programs(int kind);

    // Starts `program` on `path` and watches the file; false with `error` when it cannot be started.
    bool start(const QString &path, const TExternalProgram &program, QString *error = nullptr);
    // Watches `path` without starting anything.
    void watch(const QString &path);
    void stop();
    bool watching() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    // Checks the file now instead of waiting for the quiet moment (tests, and before writing back).
    bool checkNow();

    int quietMilliseconds() const { return m_quiet.interval(); }
    void setQuietMilliseconds(int ms) { m_quiet.setInterval(ms); }

signals:
    void saved(const QString &path);

private:
    void noticed();
    void rewatch();

    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QString m_path;
    qint64 m_size = -1;
    QDateTime m_modified;
};
