/*
 * Paints a cover preview. The setters store the type or a text and repaint only on a real change.
 * Lines() lays out the text lines for the current type, and paintEvent draws each one centred.
 */
#include "TModalPanel.h"

#include <QPainter>

TModalPanel::TModalPanel(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(260, 190);
    setAutoFillBackground(false);
}

// Only types 1–4 are accepted; any other value, or the current one, is ignored and causes no
// repaint.
void TModalPanel::SetModalType(int type)
{
    if (type < 1 || type > 4 || type == m_type)
        return;
    m_type = type;
    update();
}

// An index outside the texts, or text equal to what is stored, is ignored.
void TModalPanel::SetText(Text which, const QString &text)
{
    if (which < 0 || which >= TextCount || m_texts.at(which) == text)
        return;
    m_texts[which] = text;
    update();
}

QList<TModalPanel::Line> TModalPanel::Lines() const
{
    const QString &p1 = m_texts.at(ProjectName1), &p2 = m_texts.at(ProjectName2), &bid = m_texts.at(BidName),
                  &scope = m_texts.at(Scope);
    QList<Line> lines;
    switch (m_type) {
    case 2:
        lines = {{bid, 16, 13}, {p1, 9, 45}, {scope, 9, 65}};
        break;
    case 3:
        lines = {{p1, 9, 13}, {p2, 9, 28}, {scope, 9, 48}, {bid, 16, 70}};
        break;
    case 4:
        lines = {{bid, 16, 13}, {p1, 9, 40}, {p2, 9, 60}, {scope, 9, 76}};
        break;
    default:
        lines = {{p1, 9, 13}, {scope, 9, 30}, {bid, 16, 60}};
        break;
    }
    lines.append({m_texts.at(Company), 9, 150});
    lines.append({m_texts.at(Date), 9, 165});
    return lines;
}

void TModalPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    for (const Line &line : Lines()) {
        QFont font(QStringLiteral(u"宋体"));
        font.setFamilies({QStringLiteral(u"宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                          QStringLiteral("Noto Sans CJK SC")});
        font.setPointSize(line.size);
        // Only the 16-point bid name line is bold.
        font.setBold(line.size > 9);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        // The x offset centres the text across the panel width and goes negative when the text is
        // wider; adding the ascent turns the top into a baseline.
        const int x = (width() - metrics.horizontalAdvance(line.text)) / 2;
        painter.drawText(x, line.top + metrics.ascent(), line.text);
    }
}
