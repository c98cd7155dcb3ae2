#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TBidDataBox;
class TBidNode;

// The node information dialog "节点属性": a node's name, kind, file kind,
// level, its shared / finished / page-break marks and, for a file node, the
// keywords of its file row. In the system library only an administrator
// changes anything (and "共享" is not offered); a locked tree only shows.
class TNodeInfoForm : public QDialog
{
    Q_OBJECT

public:
    TNodeInfoForm(TBidDataBox *box, TBidNode *node, QWidget *parent = nullptr);

    // Shows the dialog for the box's selected node and marks the tree
    // changed afterwards, so that the next save writes the box.
    static void NodeInfo(TBidDataBox *box, QWidget *parent = nullptr);

    QLineEdit *NameEdit() const { return edtName; }
    QLabel *TypeLabel() const { return lblTypeValue; }
    QLabel *FileTypeLabel() const { return lblFileTypeValue; }
    QLabel *LevelLabel() const { return lblLevelValue; }
    QCheckBox *SharedBox() const { return chkShared; }
    QCheckBox *FinishedBox() const { return chkFinished; }
    QCheckBox *PageBreakBox() const { return chkPageBreak; }
    QPlainTextEdit *KeywordsEdit() const { return memKeywords; }
    QPushButton *OkButton() const { return btnOK; }
    // Whether "确定" applies the changes.
    bool ChangesAllowed() const { return m_changesAllowed; }

private:
    void Apply();

    TBidDataBox *m_box;
    TBidNode *m_node;
    bool m_changesAllowed = false;
    QLineEdit *edtName;
    QLabel *lblTypeValue;
    QLabel *lblFileType;
    QLabel *lblFileTypeValue;
    QLabel *lblLevelValue;
    QCheckBox *chkShared;
    QCheckBox *chkFinished;
    QCheckBox *chkPageBreak;
    QLabel *lblKeywords;
    QPlainTextEdit *memKeywords;
    QPushButton *btnOK;
};
