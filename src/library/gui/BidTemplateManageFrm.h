#pragma once

#include "library/TBidNodeHandle.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBidNode;
class TBidTemplateBox;
class TBidTreeView;

// The template manager "模板箱": a mirror of the template box showing its
// categories and templates only, with buttons to add, delete, move and
// rename them. Every change made with the buttons applies to the template
// box at once, whichever button closes the dialog. Its modes manage the
// templates, choose one, or name a new template for nodes to be saved in.
class TBidTemplateManageForm : public QDialog
{
    Q_OBJECT

public:
    enum class TMode { Manage, Choose, AddTemplate };

    TBidTemplateManageForm(TBidTemplateBox *templates, TMode mode, QWidget *parent = nullptr);
    ~TBidTemplateManageForm() override;

    // "模板管理器...".
    static void ManageTemplates(QWidget *parent = nullptr);
    // The template the user chose, or null.
    static TBidNode *ChooseTemplate(QWidget *parent = nullptr);
    // "存为标书模板..." for one node and for several nodes; true when a copy was saved.
    static bool AddAsTemplate(TBidNode *node, QWidget *parent = nullptr);
    static bool AddNodesAsTemplate(const QList<TBidNode *> &nodes, QWidget *parent = nullptr);

    // The mirror and its node's counterpart in the template box.
    TBidTemplateBox *Mirror() const { return m_mirror.get(); }
    TBidTreeView *MirrorView() const { return m_view; }
    TBidNode *RealNode(const TBidNode *mirrorNode) const;
    // After "确定": the template box's node for the selected mirror node.
    TBidNode *SelectedRealNode() const;
    // The category of the selected mirror node in the template box.
    TBidNode *SelectedRealCategory() const;

    QPushButton *NewButton() const { return btnNew; }
    QPushButton *DeleteButton() const { return btnDelete; }
    QPushButton *UpButton() const { return btnUp; }
    QPushButton *DownButton() const { return btnDown; }
    QPushButton *RenameButton() const { return btnRename; }
    QPushButton *OkButton() const { return btnOK; }
    QPushButton *CancelButton() const { return btnCancel; }
    QLineEdit *NameEdit() const { return edtName; }
    QRadioButton *AsTemplateButton() const { return rbTemplate; }
    QRadioButton *AsChildButton() const { return rbChild; }
    QLabel *NameLabel() const { return lblName; }

    // The test "确定" runs before closing: a message when it fails (the dialog stays).
    std::function<bool()> OkCheck;

private:
    void LoadMirror();
    void UpdateButtons();
    void NewCategory();
    void DeleteSelected();
    void Move(bool up);
    void Rename();
    void EditEnded(TBidNode *node, const QString &text);
    void TryAccept();
    void ApplyManageLayout();

    TBidTemplateBox *m_templates;
    std::unique_ptr<TBidTemplateBox> m_mirror;
    QHash<const TBidNode *, TBidNodeHandle> m_refs;
    TBidTreeView *m_view;
    QPushButton *btnNew;
    QPushButton *btnDelete;
    QPushButton *btnUp;
    QPushButton *btnDown;
    QPushButton *btnRename;
    QLabel *lblName;
    QLineEdit *edtName;
    QRadioButton *rbTemplate;
    QRadioButton *rbChild;
    QPushButton *btnOK;
    QPushButton *btnCancel;
};
