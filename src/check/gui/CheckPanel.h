#pragma once

#include "check/CheckTypes.h"

#include <QDockWidget>

class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// The findings of a bid check, docked in the main window: one line each
// (severity, check, the text found, why, the node), what was found in its
// context below (the other project's paragraph beside it for near-copies).
// A double click asks for the finding to be opened; "接受" asks for the
// selected findings to be kept as accepted.
class TCheckPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit TCheckPanel(QWidget *parent = nullptr);

    // Shows the findings of a run on the project.
    void ShowFindings(int projectId, const QString &projectCaption, const QList<TCheckFinding> &findings, int accepted);
    int ProjectId() const { return m_projectId; }
    const QList<TCheckFinding> &Findings() const { return m_findings; }
    // Takes the finding out of the list (it was accepted).
    void RemoveFinding(const QString &key);
    QTreeWidget *List() const { return m_list; }

signals:
    void openRequested(const TCheckFinding &finding);
    void acceptRequested(const QList<TCheckFinding> &findings);
    void recheckRequested();

private:
    void ShowDetail();
    const TCheckFinding *FindingOf(const QTreeWidgetItem *item) const;

    int m_projectId = 0;
    QString m_caption;
    int m_accepted = 0;
    QList<TCheckFinding> m_findings;
    QLabel *m_summary;
    QTreeWidget *m_list;
    QTextBrowser *m_detail;
    QPushButton *m_accept;
    QPushButton *m_recheck;
};
