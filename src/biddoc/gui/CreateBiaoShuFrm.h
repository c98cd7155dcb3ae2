#pragma once

#include "biddoc/BidDocGenerator.h"
#include "biddoc/TCreateBidDoc.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TModalPanel;

// "生成标书": the cover, the style and where the bid goes on the tab "生成",
// the cover template's texts with a preview on the tab "封面模板". The
// generation runs inside the dialog; "退出" stops it between nodes.
class TFrmCreateBiaoShu : public QDialog
{
    Q_OBJECT

public:
    TFrmCreateBiaoShu(TBidNode *selected, QWidget *parent = nullptr);
    ~TFrmCreateBiaoShu() override;

    // Shows the dialog modally for the selected node; what the run gave.
    static TBidDocRun Run(TBidNode *selected, QWidget *parent);

    // The options the controls hold now.
    TBidDocOptions CollectOptions() const;
    // "生成标书": runs the generation; closes the dialog when it succeeded.
    void Generate();
    void UpdateCoverPreview();
    bool Generating() const { return m_generating; }
    TBidDocRun Result() const;

    // Controls, for the window's users and tests.
    QTabWidget *Tabs() const { return m_tabs; }
    QPushButton *GenerateButton() const { return m_btnGenerate; }
    QPushButton *ExitButton() const { return m_btnExit; }
    QButtonGroup *CoverGroup() const { return m_cover; }
    QButtonGroup *CoverTypeGroup() const { return m_coverType; }
    QButtonGroup *OrientationGroup() const { return m_orientation; }
    QCheckBox *UseStyle() const { return m_useStyle; }
    QComboBox *StyleList() const { return m_styles; }
    QCheckBox *ForceStyle() const { return m_force; }
    QCheckBox *UseSavePath() const { return m_useSavePath; }
    QLineEdit *SavePathEdit() const { return m_savePath; }
    QCheckBox *FinishBox() const { return m_finish; }
    QCheckBox *PdfBox() const { return m_pdf; }
    QLineEdit *CoverEdit(int which) const { return m_coverEdits[which]; }
    TModalPanel *Preview() const { return m_preview; }
    QProgressBar *Progress() const { return m_progress; }
    TBidDocGenerator &Generator() { return *m_generator; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QWidget *BuildGeneratePage();
    QWidget *BuildCoverPage();
    void ExitClicked();
    void ChooseSavePath();
    void UpdateEnabling();

    TBidNode *m_selected;
    QString m_styleFolder;
    std::shared_ptr<TBidDocGenerator> m_generator;
    bool m_generating = false;
    bool m_success = false;

    QTabWidget *m_tabs = nullptr;
    QWidget *m_coverPage = nullptr;
    QButtonGroup *m_cover = nullptr;
    QButtonGroup *m_orientation = nullptr;
    QButtonGroup *m_coverType = nullptr;
    QCheckBox *m_useStyle = nullptr;
    QLabel *m_styleLabel = nullptr;
    QComboBox *m_styles = nullptr;
    QPushButton *m_btnStyle = nullptr;
    QCheckBox *m_force = nullptr;
    QCheckBox *m_useSavePath = nullptr;
    QLineEdit *m_savePath = nullptr;
    QPushButton *m_btnBrowse = nullptr;
    QCheckBox *m_finish = nullptr;
    QCheckBox *m_pdf = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_saving = nullptr;
    QLineEdit *m_coverEdits[6] = {};
    QLabel *m_coverLabels[6] = {};
    TModalPanel *m_preview = nullptr;
    QPushButton *m_btnGenerate = nullptr;
    QPushButton *m_btnExit = nullptr;
};
