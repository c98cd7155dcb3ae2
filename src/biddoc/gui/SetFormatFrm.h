#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFormat;
class TWordApplication;
class TWordDocument;

// Where the style dialog holds the template it edits: a private word
// processor with the one template open in it.
class TStyleHost
{
public:
    TStyleHost();
    ~TStyleHost();
    // Opens the template; the previous one is closed first. Raises on error.
    std::shared_ptr<TWordDocument> Open(const QString &path);
    void Close();
    bool IsModified() const;
    void SaveAs(const QString &path);
    std::shared_ptr<TWordDocument> Document() const { return m_document; }

    // Makes the host of a style dialog (tests replace it to make the host fail).
    using TFactory = std::function<std::unique_ptr<TStyleHost>()>;
    static void SetFactory(TFactory factory);
    static std::unique_ptr<TStyleHost> Create();

private:
    std::unique_ptr<TWordApplication> m_app;
    std::shared_ptr<TWordDocument> m_document;
};

// The style dialog "设置标书生成样式": chooses one of the bid styles of the
// style library and edits it: headings and table of contents, header and
// footer, body text, page setup and page numbers.
class TSetFormatForm : public QDialog
{
    Q_OBJECT

public:
    // `exePath`: the program folder (ExePath), whose "标书样式库" holds the styles.
    explicit TSetFormatForm(const QString &exePath, QWidget *parent = nullptr);
    ~TSetFormatForm() override;

    // Shows the dialog modally; false when it could not be opened (the message was shown).
    static bool Execute(const QString &exePath, QWidget *parent);

    QString StyleFolder() const { return m_styleFolder; }
    QString StyleFile() const { return m_styleFile; }
    TFormat *Format() const { return m_format.get(); }
    // False when the dialog could not be made (it closes at once).
    bool IsUsable() const { return m_host != nullptr; }

    // Loads a style by its name (as choosing it in the list does).
    void ChooseStyle(const QString &name);
    void accept() override;
    void RestoreSystemStyle();

private:
    void buildControls();
    void loadStyle(const QString &file);
    void writeLoadedStyle();
    void fillControls();
    void updateEnabling();
    // Runs a command on the loaded style; an error is shown and ends it.
    void run(const std::function<void()> &work);
    void saveTemplate();
    void editStyle(int styleId, int dialogNumber, bool saveFormat, bool saveFile);

    QString m_styleFolder, m_styleFile;
    std::unique_ptr<TStyleHost> m_host;
    std::unique_ptr<TFormat> m_format;
    bool m_filling = false;

    QComboBox *m_cbStyle;
    QPushButton *m_btnRestore;
    QTabWidget *m_pcSettings;
    // 标题和目录
    QComboBox *m_cbHeading;
    QPushButton *m_btnHeadingFont, *m_btnHeadingPara, *m_btnNumbering;
    QCheckBox *m_chkMakeTOC;
    QLabel *m_lblTOCLevels;
    QSpinBox *m_spTOCLevels;
    // 页眉页脚
    QCheckBox *m_chkHeader, *m_chkFooter;
    QLabel *m_lblHeaderText, *m_lblHeaderAlign, *m_lblFooterText, *m_lblFooterAlign;
    QLineEdit *m_edHeader, *m_edFooter;
    QComboBox *m_cbHeaderAlign, *m_cbFooterAlign;
    QPushButton *m_btnHeaderFont, *m_btnFooterFont;
    // 页面版式
    QPushButton *m_btnBodyFont, *m_btnBodyPara, *m_btnPageSetup, *m_btnPageNumbers;
    QCheckBox *m_chkPageNumbers;
};
