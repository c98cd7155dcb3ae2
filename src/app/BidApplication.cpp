/*
 * Sets up the application object: resources, window icon, names, version, a CJK font list and Qt's
 * own Chinese translations. notify catches exceptions thrown while an event is delivered, shows
 * them in an error box and lets the event loop go on. ErrorText and ShowError format and show such
 * messages, and ShareDir locates the shipped defaults.
 */
#include "BidApplication.h"

#include "BidMainFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Resources of a static library are registered by hand, at global scope.
static void initAppResourcesOnce()
{
    Q_INIT_RESOURCE(app_resources);
}

void InitAppResources()
{
    // The static's initializer calls initAppResourcesOnce only on the first call, thread-safe by
    // C++ static initialization rules; every later call does nothing.
    static const bool registered = (initAppResourcesOnce(), true);
    Q_UNUSED(registered);
}

TBidApplication::TBidApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    InitAppResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/app/tendrix.svg")));
    setApplicationName(QStringLiteral("Tendrix"));
    setApplicationDisplayName(TBidMainForm::AppTitle());
    setApplicationVersion(QStringLiteral(TENDRIX_VERSION));
    QFont font = QApplication::font();
    // The families are tried in this order, so the first one installed is used.
    font.setFamilies({QStringLiteral(u"宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    setFont(font);
    // Qt's own dialogs (file dialogs, standard buttons) in Chinese.
    auto *qtTexts = new QTranslator(this);
    // Looks for qtbase translations for zh_CN in Qt's translation folder; when none is found the
    // translator is not installed and Qt's dialogs keep their default language.
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

QString TBidApplication::ErrorText(const QString &message)
{
    // The comparison is by UTF-16 code. "Cannot open" and "失败" get a full stop, while "Error!" and
    // "done." stay as they are, since '!' sorts below '.'.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void TBidApplication::ShowError(const QString &message)
{
    Prompt().message(TBidMainForm::AppTitle(), ErrorText(message), TMsgIcon::Error, TMsgButtons::Ok);
}

bool TBidApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // After a caught exception the event is reported as not handled (false).
        return QApplication::notify(receiver, event);
    } catch (const TBidError &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

QString TBidApplication::ShareDir()
{
    const QString env = qEnvironmentVariable("TENDRIX_SHARE");
    if (!env.isEmpty())
        return env;
    // The path is relative to the executable's folder: /opt/x/bin gives /opt/x/share/tendrix.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tendrix"));
}
