/*
 * Builds a fixed-width about dialog with a picture at the top left and the product name, edition
 * and version beside it. Below them sit a word-wrapped legal warning and a button row with OK and
 * a system-information button. VersionText turns TENDRIX_VERSION into exactly four dotted numbers,
 * and ShowSystemInfo opens the system-information dialog modally over this one.
 */
#include "AboutTendrixFrm.h"

#include "BidApplication.h"
#include "SystemInfoFrm.h"


#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSvgWidget>
#include <QVBoxLayout>

TAboutTendrixForm::TAboutTendrixForm(QWidget *parent) : QDialog(parent)
{
    // Resources are registered first so that the QFile::exists checks on ":/icons/app" paths below
    // can see the pictures.
    InitAppResources();
    setObjectName(QStringLiteral("AboutTendrixForm"));
    setWindowTitle(QStringLiteral(u"关于Tendrix"));

    auto *picture = new QSvgWidget(this);
    picture->setFixedSize(96, 96);
    // about.svg is preferred and tendrix.svg is the fallback; with neither, the 96×96 widget stays
    // blank.
    if (QFile::exists(QStringLiteral(":/icons/app/about.svg")))
        picture->load(QStringLiteral(":/icons/app/about.svg"));
    else if (QFile::exists(QStringLiteral(":/icons/app/tendrix.svg")))
        picture->load(QStringLiteral(":/icons/app/tendrix.svg"));

    auto *product = new QLabel(QStringLiteral(u"Kavio标书编制系统"), this);
    QFont big = product->font();
    // The product name is drawn one and a half times the label's default point size, in bold.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    product->setFont(big);
    auto *edition = new QLabel(QStringLiteral(u"承包商投标版"), this);
    auto *version = new QLabel(QStringLiteral(u"版本：") + VersionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto *warning = new QLabel(QStringLiteral(u"警告：本计算机程序受著作权法和国际公约的保护，\n"
                                              u"未经授权擅自复制或传播本程序的部分或全部，将依法追究法律责任。"),
                               this);
    warning->setWordWrap(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(edition);
    texts->addSpacing(8);
    texts->addWidget(version);
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral(u"确定"), QDialogButtonBox::AcceptRole);
    QPushButton *info = buttons->addButton(QStringLiteral(u"系统信息..."), QDialogButtonBox::ActionRole);
    ok->setDefault(true);
    // Only OK closes the dialog, as accepted; the system-information button runs ShowSystemInfo
    // and leaves this dialog open.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(info, &QPushButton::clicked, this, &TAboutTendrixForm::ShowSystemInfo);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(warning);
    layout->addWidget(buttons);
    setFixedWidth(460);
}

QString TAboutTendrixForm::VersionText()
{
    const QStringList parts = QStringLiteral(TENDRIX_VERSION).split(u'.');
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = parts[i].toInt();
    return QString::asprintf("%d.%d.%d.%d", v[0], v[1], v[2], v[3]);
}

void TAboutTendrixForm::ShowSystemInfo()
{
    // exec blocks until the system-information dialog is closed; the dialog lives on the stack and
    // is destroyed on return.
    TSystemInfoForm info(this);
    info.exec();
}
