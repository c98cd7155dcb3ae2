/*
 * Builds the system information dialog. Collect gathers caption and value pairs about the program,
 * the machine and the installation, the constructor turns them into a two-level tree, and AsText
 * turns the same list into clipboard text. An empty value marks a group caption, and every data
 * line gets a value (at least "不详"), so the two never mix. The list is collected once, in the
 * constructor, and kept in m_lines, so the copy button copies exactly what the dialog shows rather
 * than a fresh reading.
 */
#include "SystemInfoFrm.h"

#include "AboutTendrixFrm.h"

#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "platform/core/BidError.h"
#include "platform/db/ServerConnection.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A value of a "name : value" file of /proc (cpuinfo, meminfo).
QString ProcValue(const QString &file, const QString &name)
{
    // A file that cannot be opened, such as a missing /proc, gives an empty value, which Collect
    // then shows as "不详".
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(u':');
        // The trimmed text before the first colon must equal name exactly, and the first match
        // wins; in cpuinfo that is the first processor's "model name". colon > 0 skips lines that
        // start with a colon.
        if (colon > 0 && line.left(colon).trimmed() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString Size(qint64 bytes)
{
    // One decimal and base-1024 units, e.g. 1536 bytes gives about "1.5 KB".
    return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// "1234 kB" of meminfo as a size.
QString MemSize(const QString &value)
{
    // Takes the number before the first space: "16318208 kB" gives 16318208 × 1024 bytes, about
    // "15.6 GB". An empty or non-numeric value converts to 0 and becomes "不详".
    const qint64 kb = value.section(u' ', 0, 0).toLongLong();
    return kb > 0 ? Size(kb * 1024) : QStringLiteral(u"不详");
}

} // namespace

QList<QPair<QString, QString>> TSystemInfoForm::Collect()
{
    QList<QPair<QString, QString>> lines;
    auto group = [&lines](const QString &caption) { lines.append({caption, QString()}); };
    // Replacing an empty value with "不详" keeps data lines from looking like group captions, which
    // AsText and the constructor detect by an empty value.
    auto line = [&lines](const QString &caption, const QString &value) {
        lines.append({caption, value.isEmpty() ? QStringLiteral(u"不详") : value});
    };

    group(QStringLiteral(u"程序"));
    line(QStringLiteral(u"版本"), TAboutTendrixForm::VersionText());
    // Shows both the Qt library loaded at run time and the one the program was built against,
    // since they can differ.
    line(QStringLiteral(u"Qt 版本"), QStringLiteral("%1（编译时 %2）").arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)));
    line(QStringLiteral(u"程序文件"), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));

    group(QStringLiteral(u"系统"));
    line(QStringLiteral(u"操作系统"), QSysInfo::prettyProductName());
    line(QStringLiteral(u"内核"), QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion());
    line(QStringLiteral(u"计算机名"), QSysInfo::machineHostName());
    line(QStringLiteral(u"图形平台"), QGuiApplication::platformName());
    line(QStringLiteral(u"处理器"), ProcValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name")));
    line(QStringLiteral(u"处理器架构"), QSysInfo::currentCpuArchitecture());
    line(QStringLiteral(u"逻辑处理器数"), QString::number(QThread::idealThreadCount()));
    line(QStringLiteral(u"物理内存"), MemSize(ProcValue(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"))));
    line(QStringLiteral(u"可用内存"), MemSize(ProcValue(QStringLiteral("/proc/meminfo"), QStringLiteral("MemAvailable"))));
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen *s = screens[i];
        // Screens are numbered from 1 only when there is more than one; the size is the logical
        // size and the DPI is the rounded logical DPI.
        line(screens.size() > 1 ? QStringLiteral(u"屏幕 %1").arg(i + 1) : QStringLiteral(u"屏幕"),
             QStringLiteral(u"%1×%2，%3 DPI").arg(s->size().width()).arg(s->size().height()).arg(qRound(s->logicalDotsPerInch())));
    }

    group(QStringLiteral(u"安装"));
    // Without the system information object, the install group holds a single "安装目录" line showing
    // "不详".
    if (const TBidSysInfo *info = BidSysInfo()) {
        line(QStringLiteral(u"安装目录"), QDir::toNativeSeparators(info->ExePath()));
        const QStorageInfo disk(info->ExePath());
        // Free and total space of the volume holding the install directory; the line is left out
        // when that volume cannot be read.
        if (disk.isValid())
            line(QStringLiteral(u"磁盘可用空间"), Size(disk.bytesAvailable()) + QStringLiteral(u"（共 ") + Size(disk.bytesTotal()) + u'）');
        line(QStringLiteral(u"设置文件"), QDir::toNativeSeparators(info->SettingsFile()));
        line(QStringLiteral(u"模板目录"), QDir::toNativeSeparators(info->TemplatePath()));
        line(QStringLiteral(u"标书样式库"), QDir::toNativeSeparators(info->StyleLibPath()));
        line(QStringLiteral(u"临时文件目录"), QDir::toNativeSeparators(info->TempPath()));
        if (BidData() && BidData()->OnServer()) {
            // Every database is on the server; the data folder holds none.
            try {
                line(QStringLiteral(u"数据库服务器"), Db::TServerSettings::FromSettingsFile(info->SettingsFile()).describe());
            } catch (const TBidError &e) {
                // A settings file that cannot be read still lets the dialog open: the error text
                // becomes the value.
                line(QStringLiteral(u"数据库服务器"), e.message());
            }
        } else {
            const QDir data(info->DataPath());
            // Only plain files matching *.db, sorted by name, each listed with its size.
            const QFileInfoList databases = data.entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
            line(QStringLiteral(u"数据库目录"), QDir::toNativeSeparators(info->DataPath()));
            for (const QFileInfo &db : databases)
                line(QStringLiteral(u"数据库 ") + db.fileName(), Size(db.size()));
        }
    } else {
        line(QStringLiteral(u"安装目录"), QString());
    }
    return lines;
}

QString TSystemInfoForm::AsText(const QList<QPair<QString, QString>> &lines)
{
    QString text;
    for (const auto &l : lines)
        text += l.second.isEmpty() ? QStringLiteral("[%1]\n").arg(l.first) : QStringLiteral("%1：%2\n").arg(l.first, l.second);
    return text;
}

TSystemInfoForm::TSystemInfoForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SystemInfoForm"));
    setWindowTitle(QStringLiteral(u"系统信息"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvSystemInfo"));
    m_list->setHeaderLabels({QStringLiteral(u"项目"), QStringLiteral(u"值")});
    m_list->setRootIsDecorated(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lines = Collect();
    // Stays null until the first group caption, so any line before one would go at the top level;
    // Collect always starts with a group.
    QTreeWidgetItem *parentItem = nullptr;
    for (const auto &l : m_lines) {
        if (l.second.isEmpty()) {
            parentItem = new QTreeWidgetItem(m_list, {l.first});
            QFont bold = parentItem->font(0);
            bold.setBold(true);
            parentItem->setFont(0, bold);
            parentItem->setExpanded(true);
        } else {
            auto *item = parentItem ? new QTreeWidgetItem(parentItem, {l.first, l.second}) : new QTreeWidgetItem(m_list, {l.first, l.second});
            // The tooltip shows the full value when a long path is clipped in the column.
            item->setToolTip(1, l.second);
        }
    }
    // Opens every group once all children exist.
    m_list->expandAll();
    m_list->header()->resizeSection(0, 210);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral(u"关闭"));
    QPushButton *copy = buttons->addButton(QStringLiteral(u"复制到剪贴板"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(AsText(m_lines)); });
    // Close is the only standard button and has the reject role, so it ends the dialog through
    // rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(620, 520);
}
