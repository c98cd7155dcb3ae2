/*
 * Builds a separate help window around a QTextBrowser that is rooted at the installation's help
 * folder, with contents, back and forward buttons. The back and forward buttons are enabled and
 * disabled by the browser's own history signals. The browser does not follow links itself: a
 * handler resolves each clicked link, loads local pages in place and hands other URLs to
 * QDesktopServices. ShowContents loads index.html only if it exists, clears the history and brings
 * the window to the front.
 */
#include "HelpFrm.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

THelpForm::THelpForm(const QString &helpFolder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_folder(helpFolder), m_browser(new QTextBrowser(this)),
      m_back(new QToolButton(this)), m_forward(new QToolButton(this))
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral(u"帮助")); // the application title follows
    // Closing only hides the window; the same object can be shown again with ShowContents.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *contents = new QToolButton(this);
    contents->setText(QStringLiteral(u"目录"));
    m_back->setText(QStringLiteral(u"后退"));
    m_forward->setText(QStringLiteral(u"前进"));
    // Both buttons start disabled; the browser's backwardAvailable and forwardAvailable signals
    // enable them once there is history.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    for (QToolButton *button : {contents, m_back, m_forward})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // Relative resource names in the pages are looked up in the help folder.
    m_browser->setSearchPaths({m_folder});
    // With automatic link opening off, the browser only emits anchorClicked, and the handler below
    // decides where each link goes.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(contents, &QToolButton::clicked, this, [this] { m_browser->setSource(QUrl::fromLocalFile(ContentsPage())); });
    // Pages of the help folder open here; anything else (the web, mail) in
    // the desktop's own program.
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        const QUrl url = m_browser->source().resolved(link);
        if (url.isLocalFile())
            m_browser->setSource(url);
        else
            QDesktopServices::openUrl(url);
    });

    auto *bar = new QHBoxLayout;
    bar->addWidget(contents);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_browser);

    resize(820, 640);
    // The window is kept within 90% of the available screen area: on an 800x600 desktop the
    // 820x640 size becomes 720x540, while on larger screens it is unchanged.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        resize(size().boundedTo(screen->availableGeometry().size() * 0.9));
}

QString THelpForm::ContentsPage() const
{
    // This is the path checked and loaded by ShowContents and by the "目录" button.
    return QDir(m_folder).filePath(QStringLiteral("index.html"));
}

bool THelpForm::ShowContents()
{
    // Without a contents page the window is not shown at all, and the caller learns this from the
    // false result.
    if (!QFileInfo(ContentsPage()).isFile())
        return false;
    m_browser->setSource(QUrl::fromLocalFile(ContentsPage()));
    // Clearing the history means "后退" cannot return to pages from an earlier showing, and both
    // buttons end disabled.
    m_browser->clearHistory();
    show();
    // The window may already be open behind others; raising and activating it brings it forward.
    raise();
    activateWindow();
    return true;
}
