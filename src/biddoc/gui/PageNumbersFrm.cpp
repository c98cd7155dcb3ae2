/*
 * Two forms edit a TFormatDialog's fields: TPageNumbersForm sets where the page number sits (Type,
 * Position, FirstPage), and TPageNumberFormatForm sets how it is written (NumFormat,
 * PgNumberingStyle, ChapterNumber, Level, Separator). Each constructor reads its fields with Int
 * into control indexes, and each writeFields stores the current indexes back under the same names.
 * The placement form takes its sample text from the static Sample, which reads the fields of the
 * dialog's Companion rather than any open controls. So the sample shows the companion's stored
 * values, and it is refreshed after the format form closes.
 */
#include "PageNumbersFrm.h"

#include "biddoc/FormatDialogs.h"

#include "platform/word/ListNumbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TPageNumbersForm::TPageNumbersForm(TFormatDialog &d, QWidget *parent) : TFormatDialogForm(d, QStringLiteral(u"页码"), parent)
{
    setObjectName(QStringLiteral("PageNumbersForm"));
    auto *form = new QFormLayout;
    m_cbType = new QComboBox(this);
    m_cbType->setObjectName(QStringLiteral("cbType"));
    m_cbType->addItems({QStringLiteral(u"页面顶端（页眉）"), QStringLiteral(u"页面底端（页脚）")});
    // The index is the field value itself: 0 is the header (top) and 1 is the footer (bottom);
    // updateSample reads it in the same order.
    m_cbType->setCurrentIndex(d.Int(QStringLiteral("Type")));
    form->addRow(QStringLiteral(u"位置(&P)："), m_cbType);
    m_cbPosition = new QComboBox(this);
    m_cbPosition->setObjectName(QStringLiteral("cbPosition"));
    m_cbPosition->addItems({QStringLiteral(u"左侧"), QStringLiteral(u"居中"), QStringLiteral(u"右侧")});
    m_cbPosition->setCurrentIndex(d.Int(QStringLiteral("Position")));
    form->addRow(QStringLiteral(u"对齐方式(&A)："), m_cbPosition);
    m_chkFirstPage = new QCheckBox(QStringLiteral(u"首页显示页码(&S)"), this);
    m_chkFirstPage->setObjectName(QStringLiteral("chkFirstPage"));
    // Any nonzero FirstPage value counts as checked; writeFields normalises it back to 0 or 1.
    m_chkFirstPage->setChecked(d.Int(QStringLiteral("FirstPage")));
    form->addRow(QString(), m_chkFirstPage);
    body()->addLayout(form);

    auto *preview = new QGroupBox(QStringLiteral(u"预览"), this);
    auto *pl = new QVBoxLayout(preview);
    m_lblSample = new QLabel(preview);
    m_lblSample->setObjectName(QStringLiteral("lblSample"));
    m_lblSample->setMinimumSize(260, 90);
    m_lblSample->setStyleSheet(QStringLiteral("background: white; border: 1px solid gray; padding: 4px;"));
    pl->addWidget(m_lblSample);
    body()->addWidget(preview);

    auto *formatButton = new QPushButton(QStringLiteral(u"格式(&F)..."), this);
    formatButton->setObjectName(QStringLiteral("btnFormat"));
    auto *row = new QHBoxLayout;
    row->addWidget(formatButton);
    row->addStretch();
    body()->addLayout(row);
    // Without a Companion the button does nothing. With one, the format form runs modally on the
    // companion's fields, and the sample is rebuilt afterwards from what they now hold.
    connect(formatButton, &QPushButton::clicked, this, [this] {
        if (TFormatDialog *format = dialog().Companion()) {
            TPageNumberFormatForm form(*format, this);
            form.exec();
            updateSample();
        }
    });
    // Both combos change where the sample text is aligned, so either change rebuilds it; the
    // first-page checkbox has no effect on the sample.
    for (QComboBox *cb : {m_cbType, m_cbPosition})
        connect(cb, &QComboBox::currentIndexChanged, this, &TPageNumbersForm::updateSample);
    // Runs once so the label shows the number before the user changes anything.
    updateSample();
}

void TPageNumbersForm::updateSample()
{
    // With no companion there are no format fields to read, so the plain figure "1" stands in.
    const QString number = dialog().Companion() ? TPageNumberFormatForm::Sample(*dialog().Companion()) : QStringLiteral("1");
    // Index 0 aligns left, 1 centres, and any other index, including -1, aligns right.
    const Qt::Alignment h = m_cbPosition->currentIndex() == 0 ? Qt::AlignLeft
                          : m_cbPosition->currentIndex() == 1 ? Qt::AlignHCenter
                                                              : Qt::AlignRight;
    // The number is pushed to the label's top edge for a header (index 0) and to its bottom edge
    // otherwise, mimicking its place on the page.
    m_lblSample->setAlignment(h | (m_cbType->currentIndex() == 0 ? Qt::AlignTop : Qt::AlignBottom));
    m_lblSample->setText(number);
}

void TPageNumbersForm::writeFields(TFormatDialog &d)
{
    d.SetField(QStringLiteral("Type"), m_cbType->currentIndex());
    d.SetField(QStringLiteral("Position"), m_cbPosition->currentIndex());
    d.SetField(QStringLiteral("FirstPage"), m_chkFirstPage->isChecked() ? 1 : 0);
}

// ---------------------------------------------------------------------------

TPageNumberFormatForm::TPageNumberFormatForm(TFormatDialog &d, QWidget *parent)
    : TFormatDialogForm(d, QStringLiteral(u"页码格式"), parent)
{
    setObjectName(QStringLiteral("PageNumberFormatForm"));
    auto *form = new QFormLayout;
    m_cbFormat = new QComboBox(this);
    m_cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // The items follow the order of PageNumberFormats, so the stored NumFormat is an index into
    // that list, and Sample relies on this.
    for (const auto &f : FormatChoices::PageNumberFormats())
        m_cbFormat->addItem(f.label);
    m_cbFormat->setCurrentIndex(d.Int(QStringLiteral("NumFormat")));
    form->addRow(QStringLiteral(u"数字格式(&F)："), m_cbFormat);
    m_cbPattern = new QComboBox(this);
    m_cbPattern->setObjectName(QStringLiteral("cbPattern"));
    m_cbPattern->addItems(FormatChoices::PageNumberPatterns());
    // The stored index is what Sample's switch interprets: 1, 2 and 3 pick a wording, and anything
    // else gives the bare number.
    m_cbPattern->setCurrentIndex(d.Int(QStringLiteral("PgNumberingStyle")));
    form->addRow(QStringLiteral(u"页码样式(&Y)："), m_cbPattern);
    body()->addLayout(form);

    auto *chapter = new QGroupBox(QStringLiteral(u"章节号"), this);
    auto *cf = new QFormLayout(chapter);
    m_chkChapter = new QCheckBox(QStringLiteral(u"包含章节号(&N)"), chapter);
    m_chkChapter->setObjectName(QStringLiteral("chkChapter"));
    m_chkChapter->setChecked(d.Int(QStringLiteral("ChapterNumber")));
    cf->addRow(m_chkChapter);
    m_cbLevel = new QComboBox(chapter);
    m_cbLevel->setObjectName(QStringLiteral("cbLevel"));
    for (int level = 1; level <= 9; ++level)
        m_cbLevel->addItem(QStringLiteral(u"标题 %1").arg(level));
    // Level is stored 1-based and clamped before the shift, so Level 0 selects "标题 1" (index 0)
    // and Level 12 selects "标题 9" (index 8).
    m_cbLevel->setCurrentIndex(std::clamp(d.Int(QStringLiteral("Level")), 1, 9) - 1);
    cf->addRow(QStringLiteral(u"章节起始样式(&P)："), m_cbLevel);
    m_cbSeparator = new QComboBox(chapter);
    m_cbSeparator->setObjectName(QStringLiteral("cbSeparator"));
    m_cbSeparator->addItems(FormatChoices::ChapterSeparators());
    m_cbSeparator->setCurrentIndex(d.Int(QStringLiteral("Separator")));
    cf->addRow(QStringLiteral(u"使用分隔符(&E)："), m_cbSeparator);
    body()->addWidget(chapter);
    body()->addWidget(new QLabel(QStringLiteral(u"生成标书时，目录页与正文的页码各自从 1 开始。"), this));

    // The level and separator matter only when the chapter number is included, so they are enabled
    // with the checkbox.
    connect(m_chkChapter, &QCheckBox::toggled, this, &TPageNumberFormatForm::updateEnabling);
    updateEnabling();
}

void TPageNumberFormatForm::updateEnabling()
{
    m_cbLevel->setEnabled(m_chkChapter->isChecked());
    m_cbSeparator->setEnabled(m_chkChapter->isChecked());
}

QString TPageNumberFormatForm::Sample(const TFormatDialog &f)
{
    const auto &formats = FormatChoices::PageNumberFormats();
    // Clamping guards against a stored index beyond the list: with five formats, a stored 7 reads
    // entry 4.
    const int index = std::clamp(f.Int(QStringLiteral("NumFormat")), 0, int(formats.size()) - 1);
    const QString numFmt = QString::fromLatin1(formats.at(index).numFmt);
    // numberInDash is written out here as "- 1 -"; every other format renders page 1 through
    // TListNumbers::format.
    QString number = numFmt == u"numberInDash" ? QStringLiteral("- 1 -") : TListNumbers::format(1, numFmt);
    // The chapter part is always "1" plus the separator. For example, Separator 1 with Arabic
    // figures gives "1" + "." + "1" = "1.1".
    if (f.Int(QStringLiteral("ChapterNumber"))) {
        static const QString separators[] = {QStringLiteral("-"), QStringLiteral("."), QStringLiteral(":"),
                                             QStringLiteral(u"—"), QStringLiteral(u"–")};
        // The index is the cbSeparator index stored by writeFields, clamped to the five entries of
        // this table.
        number = QStringLiteral("1") + separators[std::clamp(f.Int(QStringLiteral("Separator")), 0, 4)] + number;
    }
    // The number is wrapped per pattern: style 2 with "1.1" gives "第1.1页 共N页", and style 3 gives
    // "1.1/N".
    switch (f.Int(QStringLiteral("PgNumberingStyle"))) {
    case 1: return QStringLiteral(u"第%1页").arg(number);
    case 2: return QStringLiteral(u"第%1页 共N页").arg(number);
    case 3: return number + QStringLiteral("/N");
    default: return number;
    }
}

void TPageNumberFormatForm::writeFields(TFormatDialog &d)
{
    d.SetField(QStringLiteral("NumFormat"), m_cbFormat->currentIndex());
    d.SetField(QStringLiteral("PgNumberingStyle"), m_cbPattern->currentIndex());
    d.SetField(QStringLiteral("ChapterNumber"), m_chkChapter->isChecked() ? 1 : 0);
    // Level is stored 1-based, the inverse of the constructor's -1.
    d.SetField(QStringLiteral("Level"), m_cbLevel->currentIndex() + 1);
    // All fields are written even while the chapter controls are disabled, so their last values
    // survive.
    d.SetField(QStringLiteral("Separator"), m_cbSeparator->currentIndex());
}
