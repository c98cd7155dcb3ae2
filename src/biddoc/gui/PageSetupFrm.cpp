/*
 * Edits a TFormatDialog's page geometry: paper size, orientation, margins, gutter and its side,
 * header and footer distances, and mirror margins, all in millimetres. The constructor loads the
 * fields into spin boxes and matches the size against FormatChoices::Papers to select a paper or
 * "自定义大小". Choosing a paper sets width and height for the current orientation, and switching
 * orientation swaps them when they disagree. Every geometry change goes through updatePreview,
 * which copies the values into TPagePreview's public fields and repaints a scaled drawing.
 * writeFields stores everything back when the base form asks for it.
 */
#include "PageSetupFrm.h"

#include "biddoc/FormatDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

// A page drawn to scale with its margins and gutter.
class TPagePreview : public QWidget
{
public:
    // Keeps enough room for a legible page drawing inside the preview box.
    explicit TPagePreview(QWidget *parent) : QWidget(parent) { setMinimumSize(170, 200); }
    // These are in the same millimetre units as the spin boxes, and only their ratios matter
    // because paintEvent rescales. The defaults draw a 210 × 297 page until updatePreview
    // overwrites them.
    double width = 210, height = 297, top = 25, bottom = 25, left = 30, right = 25, gutter = 0;
    // When true, the gutter runs along the top edge instead of the left edge.
    bool gutterTop = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        // Pixels per millimetre is the smaller of the two fits, leaving 10 px on each side. For
        // example, a 170×200 widget and a 210×297 page give min(150/210, 180/297) ≈ 0.606, so the
        // page is drawn about 127×180.
        const double scale = std::min((this->QWidget::width() - 20) / width, (this->QWidget::height() - 20) / height);
        // The scaled page is centred in the widget.
        const QRectF page((this->QWidget::width() - width * scale) / 2, (this->QWidget::height() - height * scale) / 2,
                          width * scale, height * scale);
        // The shadow is offset by 3 px and painted first so that the white page covers all of it
        // except the bottom-right edge.
        p.fillRect(page.translated(3, 3), QColor(150, 150, 150));
        p.fillRect(page, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(page);
        // The gutter adds to the left margin or the top margin, never to both. The other offset
        // stays 0.
        const double gl = gutterTop ? 0 : gutter, gt = gutterTop ? gutter : 0;
        if (gutter > 0) {
            // A hatched strip, gutter*scale wide (or tall when on top), marks the binding area at
            // the page edge.
            const QRectF g = gutterTop ? QRectF(page.left(), page.top(), page.width(), gt * scale)
                                       : QRectF(page.left(), page.top(), gl * scale, page.height());
            p.fillRect(g, QBrush(QColor(200, 200, 200), Qt::BDiagPattern));
        }
        // The text area is inset by the margins plus the gutter. For example, left 30 and gutter
        // 10 put the text 40 mm from the left edge.
        const QRectF text(page.left() + (left + gl) * scale, page.top() + (top + gt) * scale,
                          page.width() - (left + right + gl) * scale, page.height() - (top + bottom + gt) * scale);
        // Margins larger than the page leave no text area, so only the blank page frame is drawn.
        if (text.width() <= 0 || text.height() <= 0)
            return;
        p.setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
        p.drawRect(text);
        p.setPen(QColor(180, 180, 180));
        // Grey lines every 6 px, inset by 3 px, suggest lines of text inside the dashed frame.
        for (double y = text.top() + 6; y < text.bottom() - 2; y += 6)
            p.drawLine(QPointF(text.left() + 3, y), QPointF(text.right() - 3, y));
    }
};

namespace {

// The range is set before the value because QDoubleSpinBox clamps setValue to its current range,
// and the default maximum would cut values such as 297.
QDoubleSpinBox *mmSpin(QWidget *parent, const char *name, double min, double max, double value)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setDecimals(1);
    s->setSingleStep(1);
    s->setSuffix(QStringLiteral(u" 毫米"));
    s->setValue(value);
    return s;
}

} // namespace

TPageSetupForm::TPageSetupForm(TFormatDialog &d, QWidget *parent) : TFormatDialogForm(d, QStringLiteral(u"页面设置"), parent)
{
    setObjectName(QStringLiteral("PageSetupForm"));
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;

    auto *paper = new QGroupBox(QStringLiteral(u"纸张"), this);
    auto *gp = new QGridLayout(paper);
    m_cbPaper = new QComboBox(paper);
    m_cbPaper->setObjectName(QStringLiteral("cbPaper"));
    for (const auto &p : FormatChoices::Papers())
        m_cbPaper->addItem(QStringLiteral(u"%1（%2 × %3 毫米）").arg(p.name).arg(p.widthMm).arg(p.heightMm));
    m_cbPaper->addItem(QStringLiteral(u"自定义大小"));
    const double w = d.Real(QStringLiteral("PageWidth")), h = d.Real(QStringLiteral("PageHeight"));
    // Width and height are limited to 50–1000 mm, so the preview never divides by a zero page
    // size. A loaded value outside that range is clamped by the spin box.
    m_spWidth = mmSpin(paper, "spWidth", 50, 1000, w);
    m_spHeight = mmSpin(paper, "spHeight", 50, 1000, h);
    m_rbPortrait = new QRadioButton(QStringLiteral(u"纵向(&P)"), paper);
    m_rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    m_rbLandscape = new QRadioButton(QStringLiteral(u"横向(&S)"), paper);
    m_rbLandscape->setObjectName(QStringLiteral("rbLandscape"));
    (d.Int(QStringLiteral("Orientation")) == 1 ? m_rbLandscape : m_rbPortrait)->setChecked(true);
    gp->addWidget(new QLabel(QStringLiteral(u"纸张大小："), paper), 0, 0);
    gp->addWidget(m_cbPaper, 0, 1, 1, 3);
    gp->addWidget(new QLabel(QStringLiteral(u"宽度："), paper), 1, 0);
    gp->addWidget(m_spWidth, 1, 1);
    gp->addWidget(new QLabel(QStringLiteral(u"高度："), paper), 1, 2);
    gp->addWidget(m_spHeight, 1, 3);
    gp->addWidget(new QLabel(QStringLiteral(u"方向："), paper), 2, 0);
    gp->addWidget(m_rbPortrait, 2, 1);
    gp->addWidget(m_rbLandscape, 2, 2);
    left->addWidget(paper);

    auto *margins = new QGroupBox(QStringLiteral(u"页边距"), this);
    auto *gm = new QGridLayout(margins);
    // Margins may be 0–500 mm. The gutter and the header and footer distances below may be 0–200
    // mm.
    m_spTop = mmSpin(margins, "spTop", 0, 500, d.Real(QStringLiteral("TopMargin")));
    m_spBottom = mmSpin(margins, "spBottom", 0, 500, d.Real(QStringLiteral("BottomMargin")));
    m_spLeft = mmSpin(margins, "spLeft", 0, 500, d.Real(QStringLiteral("LeftMargin")));
    m_spRight = mmSpin(margins, "spRight", 0, 500, d.Real(QStringLiteral("RightMargin")));
    m_spGutter = mmSpin(margins, "spGutter", 0, 200, d.Real(QStringLiteral("Gutter")));
    m_cbGutterPos = new QComboBox(margins);
    m_cbGutterPos->setObjectName(QStringLiteral("cbGutterPos"));
    m_cbGutterPos->addItems({QStringLiteral(u"左"), QStringLiteral(u"上")});
    // GutterPos 0 means left and 1 means top; updatePreview treats index 1 as top.
    m_cbGutterPos->setCurrentIndex(d.Int(QStringLiteral("GutterPos")));
    m_chkMirror = new QCheckBox(QStringLiteral(u"对称页边距（双面打印）(&M)"), margins);
    m_chkMirror->setObjectName(QStringLiteral("chkMirror"));
    // Any nonzero MirrorMargins counts as checked. The flag is stored but not drawn in the
    // preview.
    m_chkMirror->setChecked(d.Int(QStringLiteral("MirrorMargins")));
    gm->addWidget(new QLabel(QStringLiteral(u"上："), margins), 0, 0);
    gm->addWidget(m_spTop, 0, 1);
    gm->addWidget(new QLabel(QStringLiteral(u"下："), margins), 0, 2);
    gm->addWidget(m_spBottom, 0, 3);
    gm->addWidget(new QLabel(QStringLiteral(u"左："), margins), 1, 0);
    gm->addWidget(m_spLeft, 1, 1);
    gm->addWidget(new QLabel(QStringLiteral(u"右："), margins), 1, 2);
    gm->addWidget(m_spRight, 1, 3);
    gm->addWidget(new QLabel(QStringLiteral(u"装订线："), margins), 2, 0);
    gm->addWidget(m_spGutter, 2, 1);
    gm->addWidget(new QLabel(QStringLiteral(u"装订线位置："), margins), 2, 2);
    gm->addWidget(m_cbGutterPos, 2, 3);
    gm->addWidget(m_chkMirror, 3, 0, 1, 4);
    left->addWidget(margins);

    auto *distances = new QGroupBox(QStringLiteral(u"距边界"), this);
    auto *gd = new QGridLayout(distances);
    m_spHeader = mmSpin(distances, "spHeader", 0, 200, d.Real(QStringLiteral("HeaderDistance")));
    m_spFooter = mmSpin(distances, "spFooter", 0, 200, d.Real(QStringLiteral("FooterDistance")));
    gd->addWidget(new QLabel(QStringLiteral(u"页眉："), distances), 0, 0);
    gd->addWidget(m_spHeader, 0, 1);
    gd->addWidget(new QLabel(QStringLiteral(u"页脚："), distances), 0, 2);
    gd->addWidget(m_spFooter, 0, 3);
    left->addWidget(distances);
    row->addLayout(left);

    auto *previewBox = new QGroupBox(QStringLiteral(u"预览"), this);
    auto *pv = new QVBoxLayout(previewBox);
    m_preview = new TPagePreview(previewBox);
    pv->addWidget(m_preview);
    row->addWidget(previewBox);
    body()->addLayout(row);

    // The paper list shows the size given, or "自定义大小".
    m_filling = true;
    // Matching ignores orientation by comparing short and long sides, so a loaded 297 × 210
    // landscape page still matches a 210 × 297 entry.
    const double shortSide = std::min(w, h), longSide = std::max(w, h);
    // Defaults to the last item, "自定义大小", when no paper matches.
    int paperIndex = m_cbPaper->count() - 1;
    for (int i = 0; i < FormatChoices::Papers().size(); ++i) {
        const auto &p = FormatChoices::Papers().at(i);
        // Sides must agree within 1 mm. Later matches overwrite earlier ones, so the last matching
        // paper in the list wins.
        if (std::abs(p.widthMm - shortSide) < 1 && std::abs(p.heightMm - longSide) < 1)
            paperIndex = i;
    }
    m_cbPaper->setCurrentIndex(paperIndex);
    m_filling = false;

    // Connected only after the initial selection, so loading the form never replaces the stored
    // width and height with a paper's nominal size.
    connect(m_cbPaper, &QComboBox::currentIndexChanged, this, &TPageSetupForm::paperChosen);
    // Checking either radio button unchecks the other, so this toggled handler runs for both
    // directions.
    connect(m_rbLandscape, &QRadioButton::toggled, this, [this] {
        // Turning the page swaps its sides.
        const double a = m_spWidth->value(), b = m_spHeight->value();
        const bool landscape = m_rbLandscape->isChecked();
        // The sides are swapped only when they contradict the orientation. For example, 210 × 297
        // turned landscape becomes 297 × 210, and a square page never changes.
        if ((landscape && a < b) || (!landscape && a > b)) {
            m_spWidth->setValue(b);
            m_spHeight->setValue(a);
        }
        updatePreview();
    });
    // Every size spin box repaints the preview, including the header and footer distances,
    // although the drawing does not show them.
    for (QDoubleSpinBox *s : {m_spWidth, m_spHeight, m_spTop, m_spBottom, m_spLeft, m_spRight, m_spGutter, m_spHeader, m_spFooter})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TPageSetupForm::updatePreview);
    // The mirror checkbox is not connected because the preview ignores it.
    connect(m_cbGutterPos, &QComboBox::currentIndexChanged, this, &TPageSetupForm::updatePreview);
    // Syncs the preview with the loaded values once.
    updatePreview();
}

// Copies the chosen paper's size into the spin boxes, oriented by the landscape button.
void TPageSetupForm::paperChosen()
{
    // Ignored while the constructor selects the initial paper.
    if (m_filling)
        return;
    const int i = m_cbPaper->currentIndex();
    // Both -1 and the trailing "自定义大小" item (index == Papers().size()) leave the sizes as they
    // are.
    if (i < 0 || i >= FormatChoices::Papers().size())
        return;
    const auto &p = FormatChoices::Papers().at(i);
    const bool landscape = m_rbLandscape->isChecked();
    // Landscape puts the paper's long side across. For example, 210 × 297 sets width 297 and
    // height 210.
    m_spWidth->setValue(landscape ? p.heightMm : p.widthMm);
    m_spHeight->setValue(landscape ? p.widthMm : p.heightMm);
}

// Copies every geometry value into the preview widget; update() then schedules a single repaint.
void TPageSetupForm::updatePreview()
{
    m_preview->width = m_spWidth->value();
    m_preview->height = m_spHeight->value();
    m_preview->top = m_spTop->value();
    m_preview->bottom = m_spBottom->value();
    m_preview->left = m_spLeft->value();
    m_preview->right = m_spRight->value();
    m_preview->gutter = m_spGutter->value();
    m_preview->gutterTop = m_cbGutterPos->currentIndex() == 1;
    m_preview->update();
}

void TPageSetupForm::writeFields(TFormatDialog &d)
{
    d.SetField(QStringLiteral("PageWidth"), m_spWidth->value());
    d.SetField(QStringLiteral("PageHeight"), m_spHeight->value());
    // Orientation is stored as 1 for landscape and 0 for portrait, the same test the constructor
    // reads.
    d.SetField(QStringLiteral("Orientation"), m_rbLandscape->isChecked() ? 1 : 0);
    d.SetField(QStringLiteral("TopMargin"), m_spTop->value());
    d.SetField(QStringLiteral("BottomMargin"), m_spBottom->value());
    d.SetField(QStringLiteral("LeftMargin"), m_spLeft->value());
    d.SetField(QStringLiteral("RightMargin"), m_spRight->value());
    d.SetField(QStringLiteral("Gutter"), m_spGutter->value());
    d.SetField(QStringLiteral("GutterPos"), m_cbGutterPos->currentIndex());
    d.SetField(QStringLiteral("HeaderDistance"), m_spHeader->value());
    d.SetField(QStringLiteral("FooterDistance"), m_spFooter->value());
    d.SetField(QStringLiteral("MirrorMargins"), m_chkMirror->isChecked() ? 1 : 0);
}
