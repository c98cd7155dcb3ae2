#include "BidStartFrm.h"

#include "BidApplication.h"

#include <QApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

TBidStartForm::TBidStartForm(QWidget *parent)
    // Not kept on top: every dialog of the start (login, messages, database
    // maintenance) must come up above the picture, whatever the window manager.
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    InitAppResources();
    setObjectName(QStringLiteral("BidStartForm"));
    setFixedSize(371, 276);
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TBidStartForm::ShowNow()
{
    show();
    raise();
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TBidStartForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString picture = QStringLiteral(":/icons/app/splash.svg");
    if (QFile::exists(picture)) {
        QSvgRenderer renderer(picture);
        renderer.render(&painter, QRectF(rect()));
        return;
    }
    // Without the picture: the product's name on a calm background.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    gradient.setColorAt(1, QColor(0x2e, 0x75, 0xb6));
    painter.fillRect(rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral(u"Kavio标书编制系统3.0"));
    font.setPixelSize(14);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(rect().adjusted(0, 50, 0, 0), Qt::AlignCenter, QStringLiteral(u"承包商投标版"));
}
