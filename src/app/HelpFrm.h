#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;

// The help pages shipped in the installation's help folder, shown in a window
// of our own: no browser is needed. "目录" goes to the contents page (the
// folder's index.html); links to other help pages stay in the window, links
// to the web open in the desktop's browser.
class THelpForm : public QWidget
{
    Q_OBJECT
public:
    explicit THelpForm(const QString &helpFolder, QWidget *parent = nullptr);

    // Shows the window with the contents page; false when the help folder
    // has no contents page.
    bool ShowContents();
    QString ContentsPage() const;
    QTextBrowser *Browser() const { return m_browser; }

private:
    QString m_folder;
    QTextBrowser *m_browser;
    QToolButton *m_back;
    QToolButton *m_forward;
};
