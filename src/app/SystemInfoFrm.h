#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QTreeWidget;

// "系统信息": this machine and this installation as the support staff asks
// for them — program and Qt versions, system, processor, memory, screens,
// and where the installation keeps its databases, templates and settings.
class TSystemInfoForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSystemInfoForm(QWidget *parent = nullptr);

    // The lines shown: a caption and its value; a caption alone starts a group.
    static QList<QPair<QString, QString>> Collect();
    // The lines as plain text, one "caption: value" per line, for the clipboard.
    static QString AsText(const QList<QPair<QString, QString>> &lines);

    QTreeWidget *List() const { return m_list; }

private:
    QTreeWidget *m_list;
    QList<QPair<QString, QString>> m_lines;
};
