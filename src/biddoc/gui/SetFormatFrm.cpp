/*
 * Edits the settings of one bid style at a time, each kept as a document in the style folder.
 * TStyleHost opens that document through a TWordApplication, and TFormat loads the settings from
 * it and fills the three tabs. Most controls call TFormat at once through run, which does nothing
 * while no style is loaded and shows any TBidError as a message; some also save the style file
 * immediately through saveTemplate. Switching styles or pressing OK writes the loaded style back
 * first, and a failed write keeps the current state. m_filling stops the change handlers from
 * writing back while fillControls sets the controls.
 */
#include "SetFormatFrm.h"

#include "FormatDialogUi.h"

#include "biddoc/BidStylesUnit.h"
#include "biddoc/FormatDialogs.h"
#include "biddoc/TFormat.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A function-local static holds the factory so that SetFactory can change how Create builds hosts.
// An empty factory means Create builds a plain TStyleHost.
TStyleHost::TFactory &factorySlot()
{
    static TStyleHost::TFactory factory;
    return factory;
}

const QString OpenError = QStringLiteral(u"打开格式文件时出错");

// The level spinner takes the keys 1..9 only, each replacing the whole value.
class TLevelSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    // A digit key 1–9 sets the value outright and selects the text, so typing "1" then "2" gives
    // 2, not 12. The listed navigation and dialog keys keep QSpinBox's handling. Every other key,
    // including Backspace and Delete, is ignored and passed on to the parent, so the text can
    // never be edited into an out-of-range value.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString text = event->text();
        if (text.size() == 1 && text.at(0) >= u'1' && text.at(0) <= u'9') {
            // digitValue turns the character into its number, for example '5' into 5.
            setValue(text.at(0).digitValue());
            selectAll();
            return;
        }
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: QSpinBox::keyPressEvent(event); return;
        default: event->ignore(); return;
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------

TStyleHost::TStyleHost() : m_app(std::make_unique<TWordApplication>()) {}

// Closing here releases the document before m_app is destroyed.
TStyleHost::~TStyleHost() { Close(); }

// Any document already open is closed first, so a host holds at most one. A missing path throws
// OpenError before the application is asked to open it.
std::shared_ptr<TWordDocument> TStyleHost::Open(const QString &path)
{
    Close();
    if (!QFile::exists(path))
        throw TBidError(OpenError);
    m_document = m_app->Documents().Open(path);
    return m_document;
}

void TStyleHost::Close()
{
    // A document that is already closed is not closed again, but the reference is dropped either
    // way.
    if (m_document && !m_document->IsClosed())
        m_document->Close();
    m_document.reset();
}

// False with no document or a closed one; otherwise true when the document reports unsaved
// changes.
bool TStyleHost::IsModified() const { return m_document && !m_document->IsClosed() && !m_document->Saved(); }

void TStyleHost::SaveAs(const QString &path)
{
    // Does nothing when no document is open.
    if (m_document)
        m_document->SaveAs(path);
}

void TStyleHost::SetFactory(TFactory factory) { factorySlot() = std::move(factory); }

// Uses the installed factory when there is one, otherwise a default host.
std::unique_ptr<TStyleHost> TStyleHost::Create()
{
    if (factorySlot())
        return factorySlot()();
    return std::make_unique<TStyleHost>();
}

// ---------------------------------------------------------------------------

TSetFormatForm::TSetFormatForm(const QString &exePath, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetFormatForm"));
    setWindowTitle(QStringLiteral(u"设置标书生成样式"));
    // The format dialogs' UI is installed only when none is installed yet.
    if (!TFormatDialog::Ui())
        BidDocGui::InstallFormatDialogs();
    m_styleFolder = BidStyles::StyleFolder(exePath);
    buildControls();
    // A host is created only when the style folder exists. Without one, m_host stays null and
    // every loadStyle reports OpenError.
    if (QDir(m_styleFolder).exists()) {
        // A factory or constructor that throws counts the same as one that returns null: the host
        // is left empty and the message below is shown.
        try {
            m_host = TStyleHost::Create();
        } catch (const std::exception &) {
            m_host.reset();
        }
        if (!m_host)
            ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"Word包容器应用异常，将关闭本窗口"), TMsgIcon::Error);
    }
    // Settings and restore stay disabled until loadStyle succeeds, because their handlers need a
    // loaded TFormat.
    m_pcSettings->setEnabled(false);
    m_btnRestore->setEnabled(false);
    // The dialog is fixed at the size its layout asks for.
    setFixedSize(sizeHint());
}

TSetFormatForm::~TSetFormatForm()
{
    // The format is released before the host closes the document it was built on.
    m_format.reset();
    if (m_host)
        m_host->Close();
}

// Returns false, without showing the dialog, only when the style folder exists but the form is not
// usable. Otherwise the dialog runs modally and true is returned whether it was accepted or
// cancelled.
bool TSetFormatForm::Execute(const QString &exePath, QWidget *parent)
{
    TSetFormatForm form(exePath, parent);
    if (QDir(form.StyleFolder()).exists() && !form.IsUsable())
        return false;
    form.exec();
    return true;
}

void TSetFormatForm::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral(u"请选择标书样式："), this));
    m_cbStyle = new QComboBox(this);
    m_cbStyle->setObjectName(QStringLiteral("cbStyle"));
    m_cbStyle->addItems(BidStyles::StyleNames());
    // No style is selected at first; a style is loaded only when the user picks one.
    m_cbStyle->setCurrentIndex(-1);
    m_cbStyle->setMinimumWidth(160);
    top->addWidget(m_cbStyle);
    top->addStretch();
    m_btnRestore = new QPushButton(QStringLiteral(u"还原系统样式"), this);
    m_btnRestore->setObjectName(QStringLiteral("btnRestore"));
    top->addWidget(m_btnRestore);
    outer->addLayout(top);

    m_pcSettings = new QTabWidget(this);
    m_pcSettings->setObjectName(QStringLiteral("pcSettings"));
    const auto button = [this](QWidget *parent, const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    // 标题和目录
    auto *headings = new QWidget(m_pcSettings);
    auto *gh = new QGridLayout(headings);
    gh->addWidget(new QLabel(QStringLiteral(u"请选择标题："), headings), 0, 0);
    m_cbHeading = new QComboBox(headings);
    m_cbHeading->setObjectName(QStringLiteral("cbHeading"));
    for (int level = 1; level <= 9; ++level)
        m_cbHeading->addItem(QStringLiteral(u"标题%1").arg(level));
    gh->addWidget(m_cbHeading, 0, 1);
    m_btnHeadingFont = button(headings, QStringLiteral(u"标题字体"), "btnHeadingFont");
    m_btnHeadingPara = button(headings, QStringLiteral(u"标题段落"), "btnHeadingPara");
    m_btnNumbering = button(headings, QStringLiteral(u"标题标号"), "btnNumbering");
    gh->addWidget(m_btnHeadingFont, 1, 0);
    gh->addWidget(m_btnHeadingPara, 1, 1);
    gh->addWidget(m_btnNumbering, 1, 2);
    m_chkMakeTOC = new QCheckBox(QStringLiteral(u"是否生成目录"), headings);
    m_chkMakeTOC->setObjectName(QStringLiteral("chkMakeTOC"));
    gh->addWidget(m_chkMakeTOC, 2, 0);
    m_lblTOCLevels = new QLabel(QStringLiteral(u"请选择生成目录级数："), headings);
    gh->addWidget(m_lblTOCLevels, 3, 0);
    m_spTOCLevels = new TLevelSpinBox(headings);
    m_spTOCLevels->setObjectName(QStringLiteral("spTOCLevels"));
    m_spTOCLevels->setRange(1, 9);
    gh->addWidget(m_spTOCLevels, 3, 1);
    gh->setRowStretch(4, 1);
    m_pcSettings->addTab(headings, QStringLiteral(u"标题和目录"));

    // 页眉页脚
    auto *hf = new QWidget(m_pcSettings);
    auto *gf = new QGridLayout(hf);
    // Builds one header or footer block over three grid rows starting at row: the show checkbox,
    // the text edit, and the alignment combo with the font button in column 3. The reference
    // parameters receive the created widgets.
    const auto side = [&](int row, const QString &show, const char *showName, QCheckBox *&check, QLabel *&textLabel,
                          QLineEdit *&edit, const char *editName, QLabel *&alignLabel, QComboBox *&align,
                          const char *alignName, QPushButton *&font, const QString &fontCaption, const char *fontName) {
        check = new QCheckBox(show, hf);
        check->setObjectName(QString::fromLatin1(showName));
        gf->addWidget(check, row, 0, 1, 2);
        textLabel = new QLabel(QStringLiteral(u"文字："), hf);
        gf->addWidget(textLabel, row + 1, 0);
        edit = new QLineEdit(hf);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setMinimumWidth(260);
        gf->addWidget(edit, row + 1, 1, 1, 3);
        alignLabel = new QLabel(QStringLiteral(u"对齐方式："), hf);
        gf->addWidget(alignLabel, row + 2, 0);
        align = new QComboBox(hf);
        align->setObjectName(QString::fromLatin1(alignName));
        // The order of AlignmentNames sets the index passed to SetHeaderAlign and SetFooterAlign
        // and read back by fillControls.
        align->addItems(TFormat::AlignmentNames());
        gf->addWidget(align, row + 2, 1);
        font = button(hf, fontCaption, fontName);
        gf->addWidget(font, row + 2, 3);
    };
    // Header rows 0–2 and footer rows 3–5 leave row 6 to absorb extra height.
    side(0, QStringLiteral(u"显示页眉"), "chkHeader", m_chkHeader, m_lblHeaderText, m_edHeader, "edHeader", m_lblHeaderAlign,
         m_cbHeaderAlign, "cbHeaderAlign", m_btnHeaderFont, QStringLiteral(u"页眉字体"), "btnHeaderFont");
    side(3, QStringLiteral(u"显示页脚"), "chkFooter", m_chkFooter, m_lblFooterText, m_edFooter, "edFooter", m_lblFooterAlign,
         m_cbFooterAlign, "cbFooterAlign", m_btnFooterFont, QStringLiteral(u"页脚字体"), "btnFooterFont");
    gf->setRowStretch(6, 1);
    m_pcSettings->addTab(hf, QStringLiteral(u"页眉页脚"));

    // 页面版式
    auto *page = new QWidget(m_pcSettings);
    auto *gp = new QGridLayout(page);
    m_btnBodyFont = button(page, QStringLiteral(u"正文字体"), "btnBodyFont");
    m_btnBodyPara = button(page, QStringLiteral(u"正文段落"), "btnBodyPara");
    m_btnPageSetup = button(page, QStringLiteral(u"页面设置"), "btnPageSetup");
    gp->addWidget(m_btnBodyFont, 0, 0);
    gp->addWidget(m_btnBodyPara, 0, 1);
    gp->addWidget(m_btnPageSetup, 0, 2);
    m_chkPageNumbers = new QCheckBox(QStringLiteral(u"是否插入页码"), page);
    m_chkPageNumbers->setObjectName(QStringLiteral("chkPageNumbers"));
    gp->addWidget(m_chkPageNumbers, 1, 0);
    m_btnPageNumbers = button(page, QStringLiteral(u"页码设置"), "btnPageNumbers");
    gp->addWidget(m_btnPageNumbers, 1, 1);
    gp->setRowStretch(2, 1);
    m_pcSettings->addTab(page, QStringLiteral(u"页面版式"));
    outer->addWidget(m_pcSettings);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral(u"确认"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral(u"取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TSetFormatForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSetFormatForm::reject);
    outer->addWidget(buttons);

    // Commands.
    connect(m_cbStyle, &QComboBox::activated, this, [this](int index) { ChooseStyle(m_cbStyle->itemText(index)); });
    connect(m_btnRestore, &QPushButton::clicked, this, &TSetFormatForm::RestoreSystemStyle);
    // Maps the heading selector to a negative style id: 标题1 (index 0) gives -2 and 标题9 (index 8)
    // gives -10.
    const auto headingId = [this] { return -(m_cbHeading->currentIndex() + 2); };
    connect(m_btnHeadingFont, &QPushButton::clicked, this,
            [this, headingId] { editStyle(headingId(), FormatDialog::StyleFont, false, false); });
    connect(m_btnHeadingPara, &QPushButton::clicked, this,
            [this, headingId] { editStyle(headingId(), FormatDialog::StyleParagraph, true, false); });
    connect(m_btnNumbering, &QPushButton::clicked, this, [this] {
        run([this] {
            m_format->ShowDialog(FormatDialog::HeadingNumbering);
            saveTemplate();
        });
    });
    // clicked reacts only to the user, so fillControls' setChecked does not write back into the
    // format.
    connect(m_chkMakeTOC, &QCheckBox::clicked, this, [this](bool on) {
        run([this, on] {
            m_format->SetMakeTOC(on);
            updateEnabling();
            saveTemplate();
        });
    });
    // valueChanged also fires for fillControls' setValue, hence the m_filling guard. An empty text
    // skips the transient state while the box is being edited.
    connect(m_spTOCLevels, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_filling || m_spTOCLevels->text().isEmpty())
            return;
        run([this, value] {
            m_format->SetTOCLevels(value);
            saveTemplate();
        });
    });
    // Header and footer visibility are not written to the file here; writeLoadedStyle writes them
    // on a style switch or on OK.
    connect(m_chkHeader, &QCheckBox::clicked, this, [this](bool on) { run([this, on] { m_format->SetShowHeader(on); updateEnabling(); }); });
    connect(m_chkFooter, &QCheckBox::clicked, this, [this](bool on) { run([this, on] { m_format->SetShowFooter(on); updateEnabling(); }); });
    // textChanged also fires for fillControls' setText, so that case is skipped. The null check is
    // needed because this handler does not go through run.
    connect(m_edHeader, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_filling && m_format)
            m_format->SetHeaderText(text);
    });
    // Commits the final text when editing ends, also when textChanged was suppressed.
    connect(m_edHeader, &QLineEdit::editingFinished, this, [this] {
        if (m_format)
            m_format->SetHeaderText(m_edHeader->text());
    });
    connect(m_edFooter, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_filling && m_format)
            m_format->SetFooterText(text);
    });
    connect(m_edFooter, &QLineEdit::editingFinished, this, [this] {
        if (m_format)
            m_format->SetFooterText(m_edFooter->text());
    });
    connect(m_cbHeaderAlign, &QComboBox::activated, this, [this](int i) { run([this, i] { m_format->SetHeaderAlign(i); }); });
    connect(m_cbFooterAlign, &QComboBox::activated, this, [this](int i) { run([this, i] { m_format->SetFooterAlign(i); }); });
    // The header font, footer font and body buttons pass their fixed ids. Unlike the heading
    // buttons, they save the style file at once.
    connect(m_btnHeaderFont, &QPushButton::clicked, this, [this] { editStyle(-32, FormatDialog::StyleFont, false, true); });
    connect(m_btnFooterFont, &QPushButton::clicked, this, [this] { editStyle(-33, FormatDialog::StyleFont, false, true); });
    connect(m_btnBodyFont, &QPushButton::clicked, this, [this] { editStyle(-1, FormatDialog::StyleFont, false, true); });
    connect(m_btnBodyPara, &QPushButton::clicked, this, [this] { editStyle(-1, FormatDialog::StyleParagraph, false, true); });
    connect(m_btnPageSetup, &QPushButton::clicked, this, [this] {
        run([this] {
            m_format->ShowDialog(FormatDialog::PageSetup);
            saveTemplate();
        });
    });
    connect(m_chkPageNumbers, &QCheckBox::clicked, this, [this](bool on) {
        run([this, on] {
            m_format->SetInsertPageNumbers(on);
            updateEnabling();
        });
    });
    connect(m_btnPageNumbers, &QPushButton::clicked, this, [this] { run([this] { m_format->EditPageNumbers(); }); });
}

// Commands are ignored while no style is loaded. Only TBidError is caught and shown; any other
// exception leaves this method.
void TSetFormatForm::run(const std::function<void()> &work)
{
    if (!m_format)
        return;
    try {
        work();
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
    }
}

// Writes to the style file that is currently loaded. A failure is only reported, and the format
// keeps its changes.
void TSetFormatForm::saveTemplate()
{
    if (!m_format->SaveTemplate(m_styleFile))
        ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"无法保存标书样式文件，请检查文件是否只读或被占用：\n") + m_styleFile,
                    TMsgIcon::Error);
}

// Applies the style, lets the optional Style chooser run, then shows the requested dialog.
// Capturing by reference is fine because run executes the work before returning.
void TSetFormatForm::editStyle(int styleId, int dialogNumber, bool saveFormat, bool saveFile)
{
    run([&] {
        m_format->ApplyStyleAtEnd(styleId);
        if (auto choose = m_format->GetDialog(FormatDialog::Style))
            choose->Execute();
        const bool accepted = m_format->ShowDialog(dialogNumber);
        // Only an accepted paragraph dialog for style -1 sets outline level 10 on that style; the
        // other buttons leave it alone.
        if (styleId == -1 && dialogNumber == FormatDialog::StyleParagraph && accepted)
            m_format->Document()->Styles().Item(-1)->ParagraphFormat().SetOutlineLevel(10);
        if (saveFormat)
            m_format->SaveToDocument();
        if (saveFile)
            saveTemplate();
    });
}

// SaveToDocument runs first so the document holds the current settings. The file is rewritten only
// when the document then reports changes. This relies on m_host, which exists whenever a format
// has been loaded.
void TSetFormatForm::writeLoadedStyle()
{
    if (!m_format)
        return;
    m_format->SaveToDocument();
    if (m_host->IsModified()) {
        try {
            m_host->SaveAs(m_format->FileName());
        } catch (const TBidError &e) {
            // The error is rethrown with the file name so that callers can show it and keep the
            // style loaded.
            throw TBidError(QStringLiteral(u"无法保存标书样式文件，请检查文件是否只读或被占用：\n") + m_format->FileName()
                            + QStringLiteral("\n") + e.message());
        }
    }
}

// An unknown name is ignored. Otherwise the current style is written back before the named style
// replaces it.
void TSetFormatForm::ChooseStyle(const QString &name)
{
    const int index = m_cbStyle->findText(name);
    if (index < 0)
        return;
    m_cbStyle->setCurrentIndex(index);
    try {
        writeLoadedStyle();
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
        return; // the loaded style stays, nothing is lost
    }
    m_format.reset();
    // The style file path is kept so that saveTemplate writes to the newly loaded style.
    m_styleFile = BidStyles::StyleFile(m_styleFolder, name);
    loadStyle(m_styleFile);
}

// Any std::exception during opening or loading leaves no style loaded, closes the document and
// disables the settings.
void TSetFormatForm::loadStyle(const QString &file)
{
    m_format.reset();
    try {
        if (!m_host)
            throw TBidError(OpenError);
        auto document = m_host->Open(file);
        m_format = std::make_unique<TFormat>(document, file);
        m_format->LoadFromDocument();
    } catch (const std::exception &) {
        m_format.reset();
        if (m_host)
            m_host->Close();
        m_pcSettings->setEnabled(false);
        m_btnRestore->setEnabled(false);
        ShowMessage(QStringLiteral(u"错误"), OpenError, TMsgIcon::Error);
        return;
    }
    // The controls are filled only after a successful load, so they never show a half-read style.
    fillControls();
    m_pcSettings->setEnabled(true);
    m_btnRestore->setEnabled(true);
}

void TSetFormatForm::fillControls()
{
    m_filling = true;
    m_chkMakeTOC->setChecked(m_format->MakeTOC());
    // Out-of-range levels are clamped for the spinner, so 0 shows as 1 and 12 as 9.
    m_spTOCLevels->setValue(std::clamp(m_format->TOCLevels(), 1, 9));
    m_chkHeader->setChecked(m_format->ShowHeader());
    m_chkFooter->setChecked(m_format->ShowFooter());
    m_chkPageNumbers->setChecked(m_format->InsertPageNumbers());
    m_edHeader->setText(m_format->HeaderText());
    m_edFooter->setText(m_format->FooterText());
    m_cbHeaderAlign->setCurrentIndex(m_format->HeaderAlign());
    m_cbFooterAlign->setCurrentIndex(m_format->FooterAlign());
    // The heading selector goes back to 标题1 for each loaded style.
    m_cbHeading->setCurrentIndex(0);
    m_filling = false;
    // Runs after m_filling is cleared so that the enabled states follow the freshly set
    // checkboxes.
    updateEnabling();
}

void TSetFormatForm::updateEnabling()
{
    m_lblTOCLevels->setEnabled(m_chkMakeTOC->isChecked());
    m_spTOCLevels->setEnabled(m_chkMakeTOC->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{m_lblHeaderText, m_edHeader, m_lblHeaderAlign, m_cbHeaderAlign, m_btnHeaderFont})
        w->setEnabled(m_chkHeader->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{m_lblFooterText, m_edFooter, m_lblFooterAlign, m_cbFooterAlign, m_btnFooterFont})
        w->setEnabled(m_chkFooter->isChecked());
    m_btnPageNumbers->setEnabled(m_chkPageNumbers->isChecked());
}

void TSetFormatForm::accept()
{
    if (m_format) {
        // The edits' current texts are pushed into the format before it is written, so the last
        // typed text is saved.
        m_format->SetHeaderText(m_edHeader->text());
        m_format->SetFooterText(m_edFooter->text());
        try {
            writeLoadedStyle();
        } catch (const TBidError &e) {
            ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
            // On a failed write the dialog stays open and the message is shown instead.
            return; // the dialog stays open: nothing the user set is lost
        }
    }
    QDialog::accept();
}

void TSetFormatForm::RestoreSystemStyle()
{
    if (!m_format)
        return;
    // A wait cursor covers the file copying and the reload.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The path is read before the format is released, since reading it afterwards would have no
    // format to ask.
    const QString file = m_format->FileName();
    // The format is released and its document closed so that the file can be replaced. Unsaved
    // changes to this style are discarded, not written back.
    m_format.reset();
    m_host->Close();
    // The factory default replaces the style; a failed copy leaves what is there.
    const QString factory = BidStyles::DefaultStyleFile(m_styleFolder);
    if (QFile::exists(factory)) {
        // The default is copied to a staging name next to the style first, so the style file is
        // touched only once the copy exists.
        const QString staging = file + QStringLiteral(".restore");
        // QFile::copy does not overwrite an existing file, so a leftover staging file from an
        // earlier attempt is removed first.
        QFile::remove(staging);
        if (QFile::copy(factory, staging)) {
            // QFile::copy carries over the source's permissions, so the owner write bit is added;
            // otherwise a read-only default would leave a style file that could not be saved
            // later.
            QFile::setPermissions(staging, QFile::permissions(staging) | QFileDevice::WriteOwner);
            QFile::remove(file);
            // If the rename fails, the staging copy is removed so that nothing is left behind.
            if (!QFile::rename(staging, file))
                QFile::remove(staging);
        }
    }
    // The cursor is restored before loadStyle, which may show an error message.
    QApplication::restoreOverrideCursor();
    // Reloads the same path whether or not the restore succeeded, re-enabling the settings on
    // success.
    loadStyle(file);
}
