/*
 * Shows a summary card for one file: icon, name, size and modification time, an optional note, and
 * two buttons whose clicks are passed on as openRequested and otherRequested for the owner to
 * handle. showFile records the path and name and then calls refresh, which reads the size and date
 * from disk again each time, so refresh can be called after another program writes the file. clear
 * empties the labels and the path but leaves the buttons.
 */
#include "FileView.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFileView::TFileView(QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_title(new QLabel(this)), m_details(new QLabel(this)),
      m_note(new QLabel(this)), m_open(new QPushButton(QStringLiteral(u"用系统程序打开"), this)),
      m_other(new QToolButton(this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xF9));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(2);
    // The four labels stack as icon, title, details, note between stretches weighted 2 above and 3
    // below, so the block sits a little above the middle; their text stays selectable so a name or
    // date can be copied.
    for (QLabel *l : {m_icon, m_title, m_details, m_note}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    }
    QFont big = m_title->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setBold(true);
    m_title->setFont(big);
    m_details->setStyleSheet(QStringLiteral("color: #555;"));
    m_note->setStyleSheet(QStringLiteral("color: #8a5a00; padding: 6px;"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_open->setIcon(QIcon(QStringLiteral(":/container/icons/open-system.svg")));
    buttons->addWidget(m_open);
    m_other->setText(QStringLiteral(u"用外部程序打开..."));
    m_other->setIcon(QIcon(QStringLiteral(":/container/icons/external.svg")));
    m_other->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_other->setPopupMode(QToolButton::InstantPopup);
    buttons->addWidget(m_other);
    buttons->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->addStretch(3);
    connect(m_open, &QPushButton::clicked, this, &TFileView::openRequested);
    connect(m_other, &QToolButton::clicked, this, &TFileView::otherRequested);
}

// Binary units with one decimal in the C locale, so the decimal point is always a dot: 1023 gives
// "1023 字节", 1536 gives "1.5 KB", 3,145,728 gives "3.0 MB".
QString TFileView::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral(u"%1 字节").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(QLocale::c().toString(bytes / 1024.0, 'f', 1));
    return QStringLiteral("%1 MB").arg(QLocale::c().toString(bytes / 1048576.0, 'f', 1));
}

void TFileView::showFile(const QString &path, const QString &displayName, const QString &note)
{
    m_path = path;
    m_name = displayName.isEmpty() ? QFileInfo(path).fileName() : displayName;
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    // The icon follows the file's type as the platform reports it and is set only here, not again
    // in refresh.
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    m_icon->setPixmap(icon.pixmap(48, 48));
    refresh();
}

void TFileView::refresh()
{
    const QFileInfo info(m_path);
    m_title->setText(m_name);
    // A missing file shows a notice in place of size and date, while the title keeps the
    // remembered name.
    if (info.exists())
        m_details->setText(QStringLiteral(u"大小：%1    修改时间：%2")
                               .arg(sizeText(info.size()), info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    else
        m_details->setText(QStringLiteral(u"文件不存在"));
}

void TFileView::clear()
{
    m_path.clear();
    m_name.clear();
    m_title->clear();
    m_details->clear();
    m_note->clear();
    m_icon->clear();
}
