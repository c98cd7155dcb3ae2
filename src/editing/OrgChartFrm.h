#pragma once

#include "OrgChart.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "组织机构图": edits a chart — its boxes in a tree (add, remove, move), the
// post and person of each box, the layout and the caption — with a preview.
class TOrgChartForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOrgChartForm(const TOrgChart &chart, QWidget *parent = nullptr);

    TOrgChart Chart() const;

    // The editing commands, also for tests.
    void AddChild();
    void AddSibling();
    void RemoveCurrent();
    void MoveCurrent(int step);
    QTreeWidget *Boxes() const { return m_boxes; }
    QLineEdit *PostEdit() const { return m_post; }
    QLineEdit *PersonEdit() const { return m_person; }
    QComboBox *LayoutBox() const { return m_layout; }
    QLineEdit *CaptionEdit() const { return m_caption; }

private:
    void Fill(QTreeWidgetItem *item, const TOrgChartBox &box);
    TOrgChartBox Read(const QTreeWidgetItem *item) const;
    void ShowCurrent();
    void UpdatePreview();
    void UpdateButtons();

    QTreeWidget *m_boxes;
    QLineEdit *m_post;
    QLineEdit *m_person;
    QLineEdit *m_caption;
    QComboBox *m_layout;
    QLabel *m_preview;
    QPushButton *m_addChild;
    QPushButton *m_addSibling;
    QPushButton *m_remove;
    QPushButton *m_up;
    QPushButton *m_down;
    bool m_filling = false;
};
