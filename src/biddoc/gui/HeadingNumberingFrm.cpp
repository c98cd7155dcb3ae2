/*
 * Keeps working copies of the nine levels' number formats and numbering styles, read from the
 * dialog's Format1..9 and NumStyle1..9 fields. Choosing a scheme replaces both lists, while the
 * level box, the format edit and the style box each change one level. Every change redraws an HTML
 * preview of nine sample headings. writeFields copies the lists back into the fields when the form
 * is accepted. m_filling marks the moments when the code itself sets the widgets, so their change
 * signals do not write back into the lists.
 */
#include "HeadingNumberingFrm.h"

#include "biddoc/FormatDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

THeadingNumberingForm::THeadingNumberingForm(TFormatDialog &d, QWidget *parent)
    : TFormatDialogForm(d, QStringLiteral(u"标题编号"), parent)
{
    setObjectName(QStringLiteral("HeadingNumberingForm"));
    for (int i = 1; i <= 9; ++i) {
        m_formats << d.Text(QStringLiteral("Format%1").arg(i));
        m_styles << d.Text(QStringLiteral("NumStyle%1").arg(i));
    }
    auto *row = new QHBoxLayout;
    auto *schemes = new QGroupBox(QStringLiteral(u"编号方案"), this);
    auto *sl = new QVBoxLayout(schemes);
    m_lstSchemes = new QListWidget(schemes);
    m_lstSchemes->setObjectName(QStringLiteral("lstSchemes"));
    for (const auto &s : FormatChoices::NumberingSchemes())
        m_lstSchemes->addItem(s.name);
    // A scheme whose nine formats equal the template's is preselected; if none matches, no row is
    // selected. This runs before the signals are connected, so it changes neither list.
    for (int i = 0; i < FormatChoices::NumberingSchemes().size(); ++i)
        if (FormatChoices::NumberingSchemes().at(i).formats == m_formats)
            m_lstSchemes->setCurrentRow(i);
    sl->addWidget(m_lstSchemes);
    row->addWidget(schemes);

    auto *preview = new QGroupBox(QStringLiteral(u"预览"), this);
    auto *pl = new QVBoxLayout(preview);
    m_lblPreview = new QLabel(preview);
    m_lblPreview->setObjectName(QStringLiteral("lblPreview"));
    m_lblPreview->setMinimumSize(260, 220);
    m_lblPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblPreview->setStyleSheet(QStringLiteral("background: white; padding: 6px;"));
    pl->addWidget(m_lblPreview);
    row->addWidget(preview);
    body()->addLayout(row);

    auto *level = new QGroupBox(QStringLiteral(u"自定义级别"), this);
    auto *lf = new QFormLayout(level);
    m_cbLevel = new QComboBox(level);
    m_cbLevel->setObjectName(QStringLiteral("cbLevel"));
    for (int i = 1; i <= 9; ++i)
        m_cbLevel->addItem(QStringLiteral(u"标题 %1").arg(i));
    lf->addRow(QStringLiteral(u"级别(&V)："), m_cbLevel);
    m_edFormat = new QLineEdit(level);
    m_edFormat->setObjectName(QStringLiteral("edFormat"));
    m_edFormat->setToolTip(QStringLiteral(u"%1 到 %9 代表第 1 到第 9 级的编号，例如“第%1章”“%1.%2”“（%3）”"));
    lf->addRow(QStringLiteral(u"编号格式(&O)："), m_edFormat);
    m_cbStyle = new QComboBox(level);
    m_cbStyle->setObjectName(QStringLiteral("cbStyle"));
    for (const auto &f : FormatChoices::HeadingNumberFormats())
        m_cbStyle->addItem(f.label, QString::fromLatin1(f.numFmt));
    lf->addRow(QStringLiteral(u"编号样式(&N)："), m_cbStyle);
    body()->addWidget(level);

    connect(m_lstSchemes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0)
            return;
        const auto &scheme = FormatChoices::NumberingSchemes().at(row);
        m_formats = scheme.formats;
        m_styles = scheme.styles;
        showLevel();
        updatePreview();
    });
    connect(m_cbLevel, &QComboBox::currentIndexChanged, this, &THeadingNumberingForm::showLevel);
    // textEdited fires only for typing, not for the setText in showLevel, so this handler needs no
    // m_filling check.
    connect(m_edFormat, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_formats[m_cbLevel->currentIndex()] = text;
        updatePreview();
    });
    connect(m_cbStyle, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        m_styles[m_cbLevel->currentIndex()] = m_cbStyle->currentData().toString();
        updatePreview();
    });
    showLevel();
    updatePreview();
}

void THeadingNumberingForm::showLevel()
{
    m_filling = true;
    const int i = m_cbLevel->currentIndex();
    m_edFormat->setText(m_formats.at(i));
    // A style not in the list (findData gives -1) shows as the first entry. The list entry itself
    // is replaced only when the user picks a style, because m_filling blocks the handler here.
    m_cbStyle->setCurrentIndex(std::max(0, m_cbStyle->findData(m_styles.at(i))));
    m_filling = false;
}

void THeadingNumberingForm::updatePreview()
{
    static const QString titles[] = {QStringLiteral(u"施工组织设计"), QStringLiteral(u"工程概况"), QStringLiteral(u"工程特点"),
                                     QStringLiteral(u"施工条件"), QStringLiteral(u"现场条件"), QStringLiteral(u"场地"),
                                     QStringLiteral(u"道路"), QStringLiteral(u"水源"), QStringLiteral(u"电源")};
    QString html;
    for (int level = 1; level <= 9; ++level)
        html += QStringLiteral("<div style='margin-left:%1px'>%2 %3</div>")
                    .arg((level - 1) * 12)
                    .arg(FormatChoices::PreviewNumber(m_formats, m_styles, level).toHtmlEscaped(), titles[level - 1]);
    m_lblPreview->setText(html);
}

void THeadingNumberingForm::writeFields(TFormatDialog &d)
{
    for (int i = 0; i < 9; ++i) {
        // List index 0..8 goes to the fields numbered 1..9.
        d.SetField(QStringLiteral("Format%1").arg(i + 1), m_formats.at(i));
        d.SetField(QStringLiteral("NumStyle%1").arg(i + 1), m_styles.at(i));
    }
}
