/*
 * Builds the paragraph form for one style, converting between the stored fields and the controls
 * in both directions. The stored outline level 1–10 maps to combo index 0–9. The signed
 * "FirstLine" splits into an indent kind plus a size. The line rule index decides whether
 * "LineSpacing" comes from the spin box. Two change handlers suggest a value when a kind is
 * chosen, and updateEnabling enables a spin box only while its value is used. writeFields reverses
 * each conversion.
 */
#include "StyleParagraphFrm.h"

#include "biddoc/FormatDialogs.h"
#include "biddoc/TFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <cmath>

namespace {

// Each spin box has range 0..max and two decimals; QDoubleSpinBox clamps setValue into that range,
// so a stored negative indent shows as 0.
QDoubleSpinBox *spin(QWidget *parent, const char *name, double max, double step, const QString &suffix)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setDecimals(2);
    s->setSingleStep(step);
    s->setSuffix(suffix);
    return s;
}

} // namespace

TStyleParagraphForm::TStyleParagraphForm(TFormatDialog &d, QWidget *parent)
    : TFormatDialogForm(d, QStringLiteral(u"段落 - ") + d.Text(QStringLiteral("StyleName")), parent)
{
    setObjectName(QStringLiteral("StyleParagraphForm"));
    auto *general = new QGroupBox(QStringLiteral(u"常规"), this);
    auto *g = new QGridLayout(general);
    m_cbAlignment = new QComboBox(general);
    m_cbAlignment->setObjectName(QStringLiteral("cbAlignment"));
    m_cbAlignment->addItems(TFormat::AlignmentNames());
    m_cbAlignment->setCurrentIndex(d.Int(QStringLiteral("Alignment")));
    g->addWidget(new QLabel(QStringLiteral(u"对齐方式："), general), 0, 0);
    g->addWidget(m_cbAlignment, 0, 1);
    m_cbOutline = new QComboBox(general);
    m_cbOutline->setObjectName(QStringLiteral("cbOutline"));
    // There are nine numbered levels and then body text at index 9, so a stored level of 10 means
    // body text.
    for (int level = 1; level <= 9; ++level)
        m_cbOutline->addItem(QStringLiteral(u"%1 级").arg(level));
    m_cbOutline->addItem(QStringLiteral(u"正文文本"));
    // The stored level is clamped to 1..10 and then shifted to an index. For example, 0 becomes
    // level 1 at index 0, and 12 becomes body text at index 9.
    m_cbOutline->setCurrentIndex(std::clamp(d.Int(QStringLiteral("OutlineLevel")), 1, 10) - 1);
    g->addWidget(new QLabel(QStringLiteral(u"大纲级别："), general), 0, 2);
    g->addWidget(m_cbOutline, 0, 3);
    body()->addWidget(general);

    auto *indent = new QGroupBox(QStringLiteral(u"缩进"), this);
    auto *gi = new QGridLayout(indent);
    m_spLeft = spin(indent, "spLeft", 50, 0.5, QStringLiteral(u" 字符"));
    m_spLeft->setValue(d.Real(QStringLiteral("LeftIndent")));
    m_spRight = spin(indent, "spRight", 50, 0.5, QStringLiteral(u" 字符"));
    m_spRight->setValue(d.Real(QStringLiteral("RightIndent")));
    m_cbSpecial = new QComboBox(indent);
    m_cbSpecial->setObjectName(QStringLiteral("cbSpecial"));
    m_cbSpecial->addItems({QStringLiteral(u"（无）"), QStringLiteral(u"首行缩进"), QStringLiteral(u"悬挂缩进")});
    m_spSpecial = spin(indent, "spSpecial", 50, 0.5, QStringLiteral(u" 字符"));
    // The sign of FirstLine picks the kind: positive is a first-line indent, negative is hanging
    // and zero is none, while the spin box shows the magnitude. For example, -2 selects 悬挂缩进 with
    // 2.
    const double first = d.Real(QStringLiteral("FirstLine"));
    m_cbSpecial->setCurrentIndex(first > 0 ? 1 : first < 0 ? 2 : 0);
    m_spSpecial->setValue(std::abs(first));
    gi->addWidget(new QLabel(QStringLiteral(u"左侧："), indent), 0, 0);
    gi->addWidget(m_spLeft, 0, 1);
    gi->addWidget(new QLabel(QStringLiteral(u"特殊格式："), indent), 0, 2);
    gi->addWidget(m_cbSpecial, 0, 3);
    gi->addWidget(new QLabel(QStringLiteral(u"右侧："), indent), 1, 0);
    gi->addWidget(m_spRight, 1, 1);
    gi->addWidget(new QLabel(QStringLiteral(u"缩进值："), indent), 1, 2);
    gi->addWidget(m_spSpecial, 1, 3);
    body()->addWidget(indent);

    auto *spacing = new QGroupBox(QStringLiteral(u"间距"), this);
    auto *gs = new QGridLayout(spacing);
    m_spBefore = spin(spacing, "spBefore", 1584, 0.5, QStringLiteral(u" 磅"));
    m_spBefore->setValue(d.Real(QStringLiteral("SpaceBefore")));
    m_spAfter = spin(spacing, "spAfter", 1584, 0.5, QStringLiteral(u" 磅"));
    m_spAfter->setValue(d.Real(QStringLiteral("SpaceAfter")));
    m_cbLineRule = new QComboBox(spacing);
    m_cbLineRule->setObjectName(QStringLiteral("cbLineRule"));
    m_cbLineRule->addItems({QStringLiteral(u"单倍行距"), QStringLiteral(u"1.5 倍行距"), QStringLiteral(u"2 倍行距"),
                            QStringLiteral(u"最小值"), QStringLiteral(u"固定值"), QStringLiteral(u"多倍行距")});
    m_cbLineRule->setCurrentIndex(d.Int(QStringLiteral("LineRule")));
    // This spin box has no suffix because its unit changes with the rule; the label beside it
    // shows the unit.
    m_spLine = spin(spacing, "spLine", 1584, 0.5, QString());
    m_spLine->setValue(d.Real(QStringLiteral("LineSpacing")));
    m_lblLineUnit = new QLabel(spacing);
    gs->addWidget(new QLabel(QStringLiteral(u"段前："), spacing), 0, 0);
    gs->addWidget(m_spBefore, 0, 1);
    gs->addWidget(new QLabel(QStringLiteral(u"行距："), spacing), 0, 2);
    gs->addWidget(m_cbLineRule, 0, 3);
    gs->addWidget(new QLabel(QStringLiteral(u"段后："), spacing), 1, 0);
    gs->addWidget(m_spAfter, 1, 1);
    gs->addWidget(new QLabel(QStringLiteral(u"设置值："), spacing), 1, 2);
    gs->addWidget(m_spLine, 1, 3);
    gs->addWidget(m_lblLineUnit, 1, 4);
    body()->addWidget(spacing);

    m_chkKeepNext = new QCheckBox(QStringLiteral(u"与下段同页(&X)"), this);
    m_chkKeepNext->setObjectName(QStringLiteral("chkKeepNext"));
    m_chkKeepNext->setChecked(d.Int(QStringLiteral("KeepWithNext")));
    m_chkPageBreak = new QCheckBox(QStringLiteral(u"段前分页(&P)"), this);
    m_chkPageBreak->setObjectName(QStringLiteral("chkPageBreak"));
    m_chkPageBreak->setChecked(d.Int(QStringLiteral("PageBreakBefore")));
    auto *flow = new QHBoxLayout;
    flow->addWidget(m_chkKeepNext);
    flow->addWidget(m_chkPageBreak);
    flow->addStretch();
    body()->addLayout(flow);

    // Choosing 最小值 or 固定值 (3, 4) while the value is under 6 suggests 22 pt, and choosing 多倍行距 (5)
    // while it is over 10 suggests 1.25. For example, 1.5 with 固定值 becomes 22, while 30 with 固定值
    // stays 30.
    connect(m_cbLineRule, &QComboBox::currentIndexChanged, this, [this] {
        // A rule in points or lines proposes a value of its kind.
        const int rule = m_cbLineRule->currentIndex();
        if ((rule == 3 || rule == 4) && m_spLine->value() < 6)
            m_spLine->setValue(22);
        else if (rule == 5 && m_spLine->value() > 10)
            m_spLine->setValue(1.25);
        updateEnabling();
    });
    // Picking first-line or hanging while the size is 0 suggests 2 characters, so the chosen kind
    // has an effect at once.
    connect(m_cbSpecial, &QComboBox::currentIndexChanged, this, [this] {
        if (m_cbSpecial->currentIndex() > 0 && m_spSpecial->value() == 0)
            m_spSpecial->setValue(2);
        updateEnabling();
    });
    // The initial setCurrentIndex calls ran before the handlers were connected, so this call
    // matches the enabling to the loaded values.
    updateEnabling();
}

// Rules 0–2 fix the spacing themselves, so the value box is disabled and shows no unit; rules 3
// and 4 use 磅 and rule 5 uses 倍.
void TStyleParagraphForm::updateEnabling()
{
    const int rule = m_cbLineRule->currentIndex();
    m_spLine->setEnabled(rule >= 3);
    m_lblLineUnit->setText(rule == 5 ? QStringLiteral(u"倍") : rule >= 3 ? QStringLiteral(u"磅") : QString());
    m_spSpecial->setEnabled(m_cbSpecial->currentIndex() > 0);
}

void TStyleParagraphForm::writeFields(TFormatDialog &d)
{
    d.SetField(QStringLiteral("Alignment"), m_cbAlignment->currentIndex());
    d.SetField(QStringLiteral("OutlineLevel"), m_cbOutline->currentIndex() + 1);
    d.SetField(QStringLiteral("LeftIndent"), m_spLeft->value());
    d.SetField(QStringLiteral("RightIndent"), m_spRight->value());
    const int special = m_cbSpecial->currentIndex();
    // The indent kind is reversed here: none writes 0 whatever the spin box shows, first-line
    // writes the value and hanging writes it negated.
    d.SetField(QStringLiteral("FirstLine"), special == 0 ? 0.0 : special == 1 ? m_spSpecial->value() : -m_spSpecial->value());
    d.SetField(QStringLiteral("SpaceBefore"), m_spBefore->value());
    d.SetField(QStringLiteral("SpaceAfter"), m_spAfter->value());
    const int rule = m_cbLineRule->currentIndex();
    d.SetField(QStringLiteral("LineRule"), rule);
    // For rules 0–2 the written spacing is that rule's multiple, ignoring the spin box; for
    // example, rule 1 writes 1.5. Other rules write the spin box value.
    static const double autoLines[] = {1, 1.5, 2};
    d.SetField(QStringLiteral("LineSpacing"), rule <= 2 ? autoLines[rule] : m_spLine->value());
    d.SetField(QStringLiteral("KeepWithNext"), m_chkKeepNext->isChecked() ? 1 : 0);
    d.SetField(QStringLiteral("PageBreakBefore"), m_chkPageBreak->isChecked() ? 1 : 0);
}
