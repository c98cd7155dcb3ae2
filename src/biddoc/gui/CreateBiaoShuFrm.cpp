/*
 * Runs bid generation inside a dialog. It builds two pages of controls, keeps their enabled states
 * and the cover preview in step, gathers them into a TBidDocOptions and runs a TBidDocGenerator
 * while the dialog stays open. The generator's callbacks drive the progress bar and pump the event
 * loop, so "退出", the close box and Escape can ask for an abort during the run. m_generating blocks
 * a second run and sends every way of closing through that question. When the dialog ends, Result
 * packs the outcome, the output path, the project root node and the generator for the caller.
 */
#include "CreateBiaoShuFrm.h"

#include "SetFormatFrm.h"

#include "TModalPanel.h"

#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "library/TBidNode.h"
#include "platform/core/Prompt.h"
#include "platform/office/OfficeService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Placeholder texts shown in the preview for a cover field left blank, indexed like m_coverEdits;
// CoverCaptions are the labels beside those edits.
const char16_t *const CoverLabels[6] = {u"工程名称", u"工程名称", u"标书名称", u"编制范围", u"编制单位", u"编制日期"};
const char16_t *const CoverCaptions[6] = {u"工程名称（一）：", u"工程名称（二）：", u"标书名称：",
                                          u"编制范围：",     u"编制单位：",     u"编制日期："};

// Adds one radio button per caption, with ids 0, 1, 2… in caption order, and checks the first, so
// checkedId() is never -1 for these groups. The captions must not be empty.
QButtonGroup *radioGroup(QWidget *owner, QBoxLayout *layout, const QStringList &captions)
{
    auto *group = new QButtonGroup(owner);
    for (qsizetype i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions.at(i));
        group->addButton(b, int(i));
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

} // namespace

TFrmCreateBiaoShu::TFrmCreateBiaoShu(TBidNode *selected, QWidget *parent)
    : QDialog(parent), m_selected(selected), m_generator(std::make_shared<TBidDocGenerator>())
{
    setWindowTitle(QStringLiteral(u"生成标书"));
    setObjectName(QStringLiteral("FrmCreateBiaoShu"));
    m_tabs = new QTabWidget;
    m_tabs->addTab(BuildGeneratePage(), QStringLiteral(u"生成"));
    m_coverPage = BuildCoverPage();

    m_btnGenerate = new QPushButton(QStringLiteral(u"生成标书"));
    m_btnExit = new QPushButton(QStringLiteral(u"退出"));
    m_btnGenerate->setDefault(true);
    connect(m_btnGenerate, &QPushButton::clicked, this, &TFrmCreateBiaoShu::Generate);
    connect(m_btnExit, &QPushButton::clicked, this, &TFrmCreateBiaoShu::ExitClicked);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnGenerate);
    buttons->addWidget(m_btnExit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    // The folder ends with '/' so a style file name can be appended; with no system info it is
    // just "/".
    m_styleFolder = (BidSysInfo() ? BidSysInfo()->StyleLibPath() : QString()) + u'/';
    // Both run only after the two pages exist, because they touch the cover page's controls as
    // well as the generate page's.
    UpdateEnabling();
    UpdateCoverPreview();
    if (!QFileInfo(m_styleFolder).isDir())
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"标书样式库目录不存在"), TMsgIcon::Warning);
}

TFrmCreateBiaoShu::~TFrmCreateBiaoShu() = default;

QWidget *TFrmCreateBiaoShu::BuildGeneratePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *coverBox = new QGroupBox(QStringLiteral(u"确定封面"));
    auto *coverLayout = new QVBoxLayout(coverBox);
    // The button ids are the cover choices: UpdateEnabling compares them with
    // TBidDocOptions::TemplateCover, and CollectOptions passes them on as CoverChoice.
    m_cover = radioGroup(this, coverLayout,
                         {QStringLiteral(u"生成空白封面"), QStringLiteral(u"使用目录树上第一个资源文件"),
                          QStringLiteral(u"使用封面模板")});
    connect(m_cover, &QButtonGroup::idToggled, this, [this](int, bool) { UpdateEnabling(); });
    layout->addWidget(coverBox);

    auto *orientBox = new QGroupBox(QStringLiteral(u"确定合并图片换页时的纸张方向"));
    auto *orientLayout = new QHBoxLayout(orientBox);
    m_orientation = radioGroup(this, orientLayout, {QStringLiteral(u"纵向"), QStringLiteral(u"横向")});
    orientLayout->addStretch();
    layout->addWidget(orientBox);

    auto *styleBox = new QGroupBox(QStringLiteral(u"格式"));
    auto *styleLayout = new QGridLayout(styleBox);
    m_useStyle = new QCheckBox(QStringLiteral(u"使用格式模板"));
    m_useStyle->setChecked(true);
    m_styleLabel = new QLabel(QStringLiteral(u"选择格式模板"));
    m_styles = new QComboBox;
    for (int i = 1; i <= 4; ++i)
        m_styles->addItem(QStringLiteral(u"系统样式%1").arg(i));
    m_btnStyle = new QPushButton(QStringLiteral(u"设置"));
    connect(m_btnStyle, &QPushButton::clicked, this, [this] {
        try {
            TSetFormatForm::Execute(BidSysInfo() ? BidSysInfo()->ExePath() : QString(), this);
        } catch (const std::exception &e) {
            ShowMessage(QStringLiteral(u"错误"), QString::fromUtf8(e.what()), TMsgIcon::Error);
        }
    });
    m_force = new QCheckBox(QStringLiteral(u"强制按格式模板统一格式"));
    styleLayout->addWidget(m_useStyle, 0, 0, 1, 3);
    styleLayout->addWidget(m_styleLabel, 1, 0);
    styleLayout->addWidget(m_styles, 1, 1);
    styleLayout->addWidget(m_btnStyle, 1, 2);
    styleLayout->addWidget(m_force, 2, 0, 1, 3);
    connect(m_useStyle, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    layout->addWidget(styleBox);

    auto *pathBox = new QGroupBox(QStringLiteral(u"存放"));
    auto *pathLayout = new QGridLayout(pathBox);
    m_useSavePath = new QCheckBox(QStringLiteral(u"指定存放路径："));
    m_savePath = new QLineEdit;
    m_btnBrowse = new QPushButton(QStringLiteral("..."));
    m_btnBrowse->setFixedWidth(32);
    auto *hint = new QLabel(QStringLiteral(u"（指定了存放路径，系统就不会将生成的标书插入数据库，对大的标书，推荐用该设置）"));
    hint->setWordWrap(true);
    // A wrapped label is given the height of one line by the layout: room for three.
    hint->setMinimumHeight(hint->fontMetrics().lineSpacing() * 3);
    pathLayout->addWidget(m_useSavePath, 0, 0);
    pathLayout->addWidget(m_savePath, 0, 1);
    pathLayout->addWidget(m_btnBrowse, 0, 2);
    pathLayout->addWidget(hint, 1, 0, 1, 3);
    connect(m_useSavePath, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_btnBrowse, &QPushButton::clicked, this, &TFrmCreateBiaoShu::ChooseSavePath);

    // LibreOffice lays the document out: real page numbers in the contents, and a PDF.
    m_finish = new QCheckBox(QStringLiteral(u"用LibreOffice排版，更新目录页码"));
    m_pdf = new QCheckBox(QStringLiteral(u"同时在标书旁保存PDF文件"));
    // Without an office installation both boxes stay hidden and "finish" stays unchecked;
    // CollectOptions also forces Finish off in that case.
    const bool office = TOfficeService::Shared().IsInstalled();
    m_finish->setVisible(office);
    m_pdf->setVisible(office);
    m_finish->setChecked(office);
    pathLayout->addWidget(m_finish, 2, 0, 1, 3);
    pathLayout->addWidget(m_pdf, 3, 0, 1, 3);
    connect(m_finish, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    layout->addWidget(pathBox);

    m_saving = new QLabel(QStringLiteral(u"正在保存生成的标书，请等待..."));
    m_progress = new QProgressBar;
    m_saving->hide();
    m_progress->hide();
    layout->addWidget(m_progress);
    layout->addWidget(m_saving);
    layout->addStretch();
    return page;
}

QWidget *TFrmCreateBiaoShu::BuildCoverPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    auto *typeLayout = new QVBoxLayout;
    m_coverType = radioGroup(this, typeLayout,
                             {QStringLiteral(u"封面模板类型1"), QStringLiteral(u"封面模板类型2"),
                              QStringLiteral(u"封面模板类型3"), QStringLiteral(u"封面模板类型4")});
    auto *typeBox = new QGroupBox(QStringLiteral(u"封面模板"));
    typeBox->setLayout(typeLayout);
    left->addWidget(typeBox);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (int i = 0; i < 6; ++i) {
        m_coverEdits[i] = new QLineEdit;
        m_coverEdits[i]->setMinimumWidth(220);
        m_coverLabels[i] = new QLabel(QString::fromUtf16(CoverCaptions[i]));
        form->addRow(m_coverLabels[i], m_coverEdits[i]);
        connect(m_coverEdits[i], &QLineEdit::textChanged, this, &TFrmCreateBiaoShu::UpdateCoverPreview);
        // Enter moves on to the next field.
        connect(m_coverEdits[i], &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    }
    left->addLayout(form);
    layout->addLayout(left, 1);
    m_preview = new TModalPanel;
    layout->addWidget(m_preview, 0, Qt::AlignTop);
    // Only the newly checked button reacts. idToggled also fires for the button being unchecked,
    // and handling both would refresh twice.
    connect(m_coverType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            UpdateEnabling();
            UpdateCoverPreview();
        }
    });
    return page;
}

void TFrmCreateBiaoShu::UpdateEnabling()
{
    // The cover page is a tab only while the template cover is chosen. It is created once in the
    // constructor and moved in and out of the tab widget here.
    const bool template_ = m_cover->checkedId() == TBidDocOptions::TemplateCover;
    const int coverIndex = m_tabs->indexOf(m_coverPage);
    if (template_ && coverIndex < 0)
        m_tabs->addTab(m_coverPage, QStringLiteral(u"封面模板"));
    else if (!template_ && coverIndex >= 0)
        m_tabs->removeTab(coverIndex);
    const bool style = m_useStyle->isChecked();
    m_styleLabel->setEnabled(style);
    m_styles->setEnabled(style);
    m_btnStyle->setEnabled(style);
    m_force->setEnabled(style);
    const bool path = m_useSavePath->isChecked();
    m_savePath->setEnabled(path);
    m_btnBrowse->setEnabled(path);
    // A PDF is offered only when LibreOffice finishes the document and a save path is given,
    // because the PDF's path is derived from that save path.
    m_pdf->setEnabled(m_finish->isChecked() && path);
    const bool second = m_coverType->checkedId() >= 2; // types 3 and 4
    m_coverEdits[TModalPanel::ProjectName2]->setEnabled(second);
    m_coverLabels[TModalPanel::ProjectName2]->setEnabled(second);
}

void TFrmCreateBiaoShu::UpdateCoverPreview()
{
    // Button ids 0..3 become template types 1..4.
    const int type = m_coverType->checkedId() + 1;
    m_preview->SetModalType(type);
    for (int i = 0; i < 6; ++i) {
        const QString text = m_coverEdits[i]->text().trimmed();
        QString shown = text.isEmpty() ? QString::fromUtf16(CoverLabels[i]) : text;
        // Types 1 and 2 have no second project name, so its preview text stays blank even when
        // something is typed.
        if (i == TModalPanel::ProjectName2 && type <= 2)
            shown.clear();
        m_preview->SetText(TModalPanel::Text(i), shown);
    }
}

void TFrmCreateBiaoShu::ChooseSavePath()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"输入文件名");
    request.filter = QStringLiteral(u"Word文档(*.docx)");
    request.defaultSuffix = QStringLiteral("docx");
    request.proposedName = m_savePath->text();
    const QString path = Prompt().saveFile(request);
    if (!path.isEmpty())
        m_savePath->setText(path);
}

TBidDocOptions TFrmCreateBiaoShu::CollectOptions() const
{
    TBidDocOptions o;
    o.CoverChoice = m_cover->checkedId();
    o.CoverType = m_coverType->checkedId() + 1;
    o.ProjectName1 = m_coverEdits[0]->text().trimmed();
    o.ProjectName2 = m_coverEdits[1]->text().trimmed();
    o.BidName = m_coverEdits[2]->text().trimmed();
    o.Scope = m_coverEdits[3]->text().trimmed();
    o.Company = m_coverEdits[4]->text().trimmed();
    o.Date = m_coverEdits[5]->text().trimmed();
    o.Orientation = m_orientation->checkedId();
    o.UseStyle = m_useStyle->isChecked();
    o.StyleName = m_styles->currentText();
    o.StyleFolder = m_styleFolder;
    o.ForceStyle = m_force->isChecked();
    o.SavePathWanted = m_useSavePath->isChecked();
    // SavePath stays empty unless the box is checked, whatever the edit holds. Generate relies on
    // an empty SavePath meaning the output went to the temporary folder.
    if (o.SavePathWanted)
        o.SavePath = m_savePath->text().trimmed();
    o.Finish = TOfficeService::Shared().IsInstalled() && m_finish->isChecked();
    // The PDF sits beside the document and keeps its complete base name: "D:/bids/a.v2.docx" gives
    // "D:/bids/a.v2.pdf".
    if (o.Finish && m_pdf->isChecked() && !o.SavePath.isEmpty())
        o.PdfPath = QFileInfo(o.SavePath).absolutePath() + u'/' + QFileInfo(o.SavePath).completeBaseName()
            + QStringLiteral(".pdf");
    return o;
}

void TFrmCreateBiaoShu::Generate()
{
    // Pump lets events through during a run, so a second click or Enter must not start a nested
    // generation.
    if (m_generating)
        return;
    TBidDocGenerator &gen = *m_generator;
    gen.Options = CollectOptions();
    if (!TOfficeService::Shared().IsInstalled())
        gen.Options.Finish = false;
    gen.ProgressStart = [this](int maximum) {
        // A range of 0..0 would turn the bar into a busy indicator, so there is at least one step:
        // a run with no nodes shows 0 of 1.
        m_progress->setRange(0, std::max(1, maximum));
        m_progress->setValue(0);
        m_progress->show();
    };
    gen.ProgressStep = [this] { m_progress->setValue(m_progress->value() + 1); };
    // Once merging ends, the bar gives way to the "saving" label; processEvents paints that change
    // before the generator carries on.
    gen.MergeDone = [this] {
        m_progress->hide();
        m_saving->show();
        QCoreApplication::processEvents();
    };
    gen.Pump = [] { QCoreApplication::processEvents(); };

    m_generating = true;
    m_tabs->setCurrentIndex(0);
    // For the whole run the tabs and the Generate button are locked and "退出" becomes the abort
    // button. All of this is undone after the run, whether it succeeded, failed or threw.
    m_tabs->setEnabled(false);
    m_btnGenerate->setEnabled(false);
    m_btnExit->setText(QStringLiteral(u"终止生成..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    // Any exception counts as a failure, so the cursor, buttons and labels below are still
    // restored.
    try {
        ok = gen.Generate(m_selected);
    } catch (...) {
        ok = false;
    }
    QApplication::restoreOverrideCursor();
    m_generating = false;
    m_success = ok;
    m_progress->hide();
    m_saving->hide();
    m_tabs->setEnabled(true);
    m_btnGenerate->setEnabled(true);
    m_btnExit->setText(QStringLiteral(u"退出"));
    if (!ok && !gen.OutputPath().isEmpty() && gen.Options.SavePath.isEmpty())
        gen.RemoveTemporaries(); // a partial document in the temporary folder goes
    // Only a success closes the dialog. On failure the dialog stays open, and when the chosen save
    // folder does not exist the focus goes to the path edit so it can be corrected.
    if (ok)
        accept();
    else if (gen.Options.SavePathWanted && !QFileInfo(QFileInfo(gen.Options.SavePath).absolutePath()).isDir())
        m_savePath->setFocus();
}

void TFrmCreateBiaoShu::ExitClicked()
{
    if (!m_generating) {
        QDialog::reject();
        return;
    }
    // Aborting only sets a flag for the generator. The run ends later on its own, and Generate
    // then restores the controls.
    if (AskYesNo(QStringLiteral(u"注意"), QStringLiteral(u"正在生成标书，是否确定要终止生成过程？"))) {
        m_generator->AbortRequested = true;
        m_btnExit->setText(QStringLiteral(u"退出"));
    }
}

void TFrmCreateBiaoShu::closeEvent(QCloseEvent *event)
{
    // The window cannot close mid-run: the close is refused and turned into the abort question.
    if (m_generating) {
        event->ignore();
        ExitClicked();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmCreateBiaoShu::reject()
{
    // Escape acts as "退出".
    if (m_generating) {
        ExitClicked();
        return;
    }
    QDialog::reject();
}

TBidDocRun TFrmCreateBiaoShu::Result() const
{
    TBidDocRun run;
    run.Success = m_success;
    run.SavePathGiven = m_generator->Options.SavePathWanted;
    run.OutputPath = m_generator->OutputPath();
    TBidNode *project = m_selected;
    // The project is the root of the selected node's tree, found by walking Parent() upward.
    while (project && project->Parent())
        project = project->Parent();
    run.ProjectNode = project;
    run.Generator = m_generator;
    return run;
}

TBidDocRun TFrmCreateBiaoShu::Run(TBidNode *selected, QWidget *parent)
{
    // Result is read after exec returns, while the dialog object still exists on the stack.
    TFrmCreateBiaoShu dialog(selected, parent);
    dialog.exec();
    return dialog.Result();
}
