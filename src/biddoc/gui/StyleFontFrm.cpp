/*
 * Builds the font form for one style. The constructor reads the style's fields through the
 * TFormatDialog's Text, Real and Int calls, fills the combos and check boxes, and only then
 * connects them to updateSample. Every later change keeps the preview label in step. writeFields
 * sends back what the controls show. Font size appears as a name or a number in an editable combo.
 * points() turns it into the number that both the preview and the saved field use.
 */
#include "StyleFontFrm.h"

#include "biddoc/FormatDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// A colour choice: the name shown in the combo and the hex digits stored in the "Color" field; an
// empty hex is the automatic colour, which the sample draws as black.
struct TColor
{
    QString name;
    QString hex; // empty: automatic
};

// Built once on first call as a function-local static and shared by every form; its eight entries
// start with the automatic one.
const QList<TColor> &colors()
{
    static const QList<TColor> list = {
        {QStringLiteral(u"自动"), QString()},          {QStringLiteral(u"黑色"), QStringLiteral("000000")},
        {QStringLiteral(u"深蓝"), QStringLiteral("1F3864")}, {QStringLiteral(u"蓝色"), QStringLiteral("0070C0")},
        {QStringLiteral(u"深红"), QStringLiteral("C00000")}, {QStringLiteral(u"红色"), QStringLiteral("FF0000")},
        {QStringLiteral(u"深绿"), QStringLiteral("00602B")}, {QStringLiteral(u"灰色"), QStringLiteral("595959")},
    };
    return list;
}

} // namespace

// The fixed bid fonts come first in their given order, then each Simplified Chinese family from
// the font database that is not already listed, so a fixed font that is also installed appears
// once.
QStringList TStyleFontForm::EastAsianFonts()
{
    QStringList fonts = {QStringLiteral(u"宋体"), QStringLiteral(u"黑体"), QStringLiteral(u"仿宋"), QStringLiteral(u"楷体"),
                         QStringLiteral(u"微软雅黑"), QStringLiteral(u"华文中宋"), QStringLiteral(u"方正小标宋简体"),
                         QStringLiteral(u"仿宋_GB2312"), QStringLiteral(u"楷体_GB2312")};
    for (const QString &family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (!fonts.contains(family))
            fonts << family;
    return fonts;
}

// A fixed list with no font database lookup; because the combo is editable, any other family can
// still be typed or loaded.
QStringList TStyleFontForm::WesternFonts()
{
    return {QStringLiteral("Times New Roman"), QStringLiteral("Arial"), QStringLiteral("Calibri"), QStringLiteral("Cambria"),
            QStringLiteral("Courier New"), QStringLiteral("Tahoma"), QStringLiteral("Verdana")};
}

// The title adds the style's "StyleName" field; the font and size combos are editable so a stored
// name or size missing from the lists still shows as text.
TStyleFontForm::TStyleFontForm(TFormatDialog &d, QWidget *parent)
    : TFormatDialogForm(d, QStringLiteral(u"字体 - ") + d.Text(QStringLiteral("StyleName")), parent)
{
    setObjectName(QStringLiteral("StyleFontForm"));
    auto *form = new QFormLayout;
    m_cbEastAsia = new QComboBox(this);
    m_cbEastAsia->setObjectName(QStringLiteral("cbEastAsia"));
    m_cbEastAsia->setEditable(true);
    m_cbEastAsia->addItems(EastAsianFonts());
    m_cbEastAsia->setCurrentText(d.Text(QStringLiteral("FontEastAsia")));
    form->addRow(QStringLiteral(u"中文字体(&T)："), m_cbEastAsia);
    m_cbAscii = new QComboBox(this);
    m_cbAscii->setObjectName(QStringLiteral("cbAscii"));
    m_cbAscii->setEditable(true);
    m_cbAscii->addItems(WesternFonts());
    m_cbAscii->setCurrentText(d.Text(QStringLiteral("FontAscii")));
    form->addRow(QStringLiteral(u"西文字体(&F)："), m_cbAscii);
    m_cbSize = new QComboBox(this);
    m_cbSize->setObjectName(QStringLiteral("cbSize"));
    m_cbSize->setEditable(true);
    // Each size item carries its points as data; the stored points are turned into a size name by
    // FormatChoices::FontSizeName and set as the combo text.
    for (const auto &size : FormatChoices::FontSizes())
        m_cbSize->addItem(size.name, size.points);
    m_cbSize->setCurrentText(FormatChoices::FontSizeName(d.Real(QStringLiteral("Points"))));
    form->addRow(QStringLiteral(u"字号(&S)："), m_cbSize);
    m_cbColor = new QComboBox(this);
    m_cbColor->setObjectName(QStringLiteral("cbColor"));
    for (const TColor &c : colors())
        m_cbColor->addItem(c.name, c.hex);
    const QString color = d.Text(QStringLiteral("Color"));
    // Colours are matched by hex in item data; a stored colour not in the table gets an extra
    // "其他（#…）" item, which is then selected and written back unchanged. For example, with eight
    // table entries, an unknown colour is appended at index 8.
    int at = m_cbColor->findData(color);
    if (at < 0) {
        m_cbColor->addItem(QStringLiteral(u"其他（#%1）").arg(color), color);
        at = m_cbColor->count() - 1;
    }
    m_cbColor->setCurrentIndex(at);
    form->addRow(QStringLiteral(u"字体颜色(&C)："), m_cbColor);
    body()->addLayout(form);

    auto *effects = new QHBoxLayout;
    m_chkBold = new QCheckBox(QStringLiteral(u"加粗(&B)"), this);
    m_chkBold->setObjectName(QStringLiteral("chkBold"));
    // Int fields become check states, so any nonzero stored value checks the box.
    m_chkBold->setChecked(d.Int(QStringLiteral("Bold")));
    m_chkItalic = new QCheckBox(QStringLiteral(u"倾斜(&I)"), this);
    m_chkItalic->setObjectName(QStringLiteral("chkItalic"));
    m_chkItalic->setChecked(d.Int(QStringLiteral("Italic")));
    m_chkUnderline = new QCheckBox(QStringLiteral(u"下划线(&U)"), this);
    m_chkUnderline->setObjectName(QStringLiteral("chkUnderline"));
    m_chkUnderline->setChecked(d.Int(QStringLiteral("Underline")));
    effects->addWidget(m_chkBold);
    effects->addWidget(m_chkItalic);
    effects->addWidget(m_chkUnderline);
    effects->addStretch();
    body()->addLayout(effects);

    auto *preview = new QGroupBox(QStringLiteral(u"预览"), this);
    auto *pl = new QVBoxLayout(preview);
    m_lblSample = new QLabel(QStringLiteral(u"第一章 施工组织设计 Construction 2026"), preview);
    m_lblSample->setObjectName(QStringLiteral("lblSample"));
    m_lblSample->setAlignment(Qt::AlignCenter);
    m_lblSample->setMinimumSize(360, 70);
    m_lblSample->setStyleSheet(QStringLiteral("background: white;"));
    pl->addWidget(m_lblSample);
    body()->addWidget(preview);

    // The connections come after every initial value is set, so filling the controls fires no
    // updates; the explicit call below draws the first sample.
    for (QComboBox *cb : {m_cbEastAsia, m_cbAscii, m_cbSize, m_cbColor})
        connect(cb, &QComboBox::currentTextChanged, this, &TStyleFontForm::updateSample);
    for (QCheckBox *chk : {m_chkBold, m_chkItalic, m_chkUnderline})
        connect(chk, &QCheckBox::toggled, this, &TStyleFontForm::updateSample);
    updateSample();
}

// The trimmed text is first matched against the size names, so a named size wins; otherwise it is
// parsed as a number, and text that is neither gives 0. For example, "10.5" gives 10.5 and "abc"
// gives 0.
double TStyleFontForm::points() const
{
    const QString text = m_cbSize->currentText().trimmed();
    for (const auto &size : FormatChoices::FontSizes())
        if (size.name == text)
            return size.points;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

void TStyleFontForm::updateSample()
{
    QFont font(m_cbEastAsia->currentText());
    // The Western family is listed first and the Chinese family second, so Latin text takes the
    // Western font and Chinese characters fall back to the Chinese one.
    font.setFamilies({m_cbAscii->currentText(), m_cbEastAsia->currentText()});
    const double pt = points();
    // The preview is capped at 36 pt so large sizes fit the label, and 0 (unreadable text) shows
    // at 12 pt; for example, 72 previews at 36. The saved value is not capped.
    font.setPointSizeF(pt > 0 ? std::min(pt, 36.0) : 12);
    font.setBold(m_chkBold->isChecked());
    font.setItalic(m_chkItalic->isChecked());
    font.setUnderline(m_chkUnderline->isChecked());
    m_lblSample->setFont(font);
    const QString hex = m_cbColor->currentData().toString();
    // The whole stylesheet is replaced each time, so the white background is restated along with
    // the colour.
    m_lblSample->setStyleSheet(QStringLiteral("background: white; color: #%1;").arg(hex.isEmpty() ? QStringLiteral("000000") : hex));
}

// What is written comes from the controls as they stand: trimmed font names, the parsed points (0
// when the size text is unreadable), the flags as 0 or 1, and the colour's hex from item data.
void TStyleFontForm::writeFields(TFormatDialog &d)
{
    d.SetField(QStringLiteral("FontEastAsia"), m_cbEastAsia->currentText().trimmed());
    d.SetField(QStringLiteral("FontAscii"), m_cbAscii->currentText().trimmed());
    d.SetField(QStringLiteral("Points"), points());
    d.SetField(QStringLiteral("Bold"), m_chkBold->isChecked() ? 1 : 0);
    d.SetField(QStringLiteral("Italic"), m_chkItalic->isChecked() ? 1 : 0);
    d.SetField(QStringLiteral("Underline"), m_chkUnderline->isChecked() ? 1 : 0);
    d.SetField(QStringLiteral("Color"), m_cbColor->currentData().toString());
}
