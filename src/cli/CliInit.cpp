// tendrix-cli init / upgrade: creating and upgrading an installation root.
#include "CliCommand.h"

#include "platform/db/InstallationRoot.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The share folder is looked up from the folder that holds the running executable, so init and
// upgrade take their shipped defaults from beside the installed program and not from the current
// directory.
QString shareDir()
{
    return Db::FindShareDir(QCoreApplication::applicationDirPath());
}

int runInit(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Exactly one argument, the root folder, is accepted; anything else prints the usage and
    // returns 2, the code these commands use for wrong usage, while 1 is used for failures.
    if (args.size() != 1) {
        err << "usage: tendrix-cli init DIR\n";
        return 2;
    }
    // DIR is made absolute so that a relative argument such as "." is seeded and reported as a
    // full path.
    const QString root = QDir(args.first()).absolutePath();
    // Failures of seeding are not caught here and leave runInit before anything is printed, so the
    // listing below appears only for a root that was seeded.
    Db::SeedInstallationRoot(root, shareDir());
    out << QStringLiteral(u"已建立安装目录：") << root << '\n';
    // Each installation database is listed by its file under ROOT/Data, with native separators so
    // that Windows shows backslashes.
    for (const QString &name : Db::InstallationDatabases())
        out << "  " << QDir::toNativeSeparators(Db::DatabaseFile(QDir(root).filePath(QStringLiteral("Data")), name))
            << '\n';
    out << QStringLiteral(u"系统管理员：“系统管理员”，没有密码。") << '\n';
    return 0;
}

int runUpgrade(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tendrix-cli upgrade DIR\n";
        return 2;
    }
    const QString root = QDir(args.first()).absolutePath();
    // Each step stands for one database, and the output picks one of three cases: newly created,
    // unchanged when fromVersion equals toVersion (for example 3 and 3), or upgraded (for example
    // 3 to 5).
    const QList<Db::TUpgradeStep> steps = Db::UpgradeInstallationRoot(root, shareDir());
    for (const Db::TUpgradeStep &step : steps) {
        out << step.database << ": ";
        if (step.created)
            out << QStringLiteral(u"新建（版本 %1）").arg(step.toVersion);
        else if (step.fromVersion == step.toVersion)
            out << QStringLiteral(u"已是最新（版本 %1）").arg(step.toVersion);
        else
            out << QStringLiteral(u"由版本 %1 升级到 %2").arg(step.fromVersion).arg(step.toVersion);
        out << '\n';
    }
    return 0;
}

// The registration joins the command words, the argument synopsis, the help text and the handler.
const TCliRegistration initCommand({{QStringLiteral("init")},
                                    QStringLiteral("DIR"),
                                    QStringLiteral("create an installation root (databases, help, templates) "
                                                   "from the shipped defaults; refuses a root that has databases"),
                                    runInit});

const TCliRegistration upgradeCommand({{QStringLiteral("upgrade")},
                                       QStringLiteral("DIR"),
                                       QStringLiteral("apply pending schema steps to the databases of an "
                                                      "installation root and add missing shipped files"),
                                       runUpgrade});

} // namespace
