#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

// A file the system does not show itself (a drawing, a legacy document
// without a converter, any other file): its name, size and date, a note, and
// buttons to open it in the desktop's program or another program.
class TFileView : public QWidget
{
    Q_OBJECT

public:
    explicit TFileView(QWidget *parent = nullptr);

    void showFile(const QString &path, const QString &displayName, const QString &note);
    // Shows the file's size and date again (after another program changed it).
    void refresh();
    void clear();
    const QString &path() const { return m_path; }
    QPushButton *openButton() const { return m_open; }
    QToolButton *otherButton() const { return m_other; }

    static QString sizeText(qint64 bytes);

signals:
    void openRequested();
    void otherRequested();

private:
    QString m_path;
    QString m_name;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_details;
    QLabel *m_note;
    QPushButton *m_open;
    QToolButton *m_other;
};
