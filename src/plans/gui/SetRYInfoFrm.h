#pragma once

#include "plans/RYDM.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

// "设置企业人员信息": the register of people. The first page lists them by
// department; the second edits the current person (data, department, photo)
// and their professional history. Every change is written when its field
// is left; a photo is stored as the picture file's bytes.
class TSetRYInfoForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSetRYInfoForm(TRYDataModule &data, QWidget *parent = nullptr);

    // The current person's PID, 0 when the register (as filtered) is empty.
    int CurrentPerson() const;
    int PersonCount() const { return int(m_people.size()); }

    void AddPerson();
    void DeletePerson();
    void Prior();
    void Next();
    // Asks for a picture file and stores it; "您的照片可能有问题" when it is not one.
    void LoadPhoto();
    void ClearPhoto();
    void AddHistory();
    void DeleteHistory();
    // Writes the fields of the second page into the current person.
    void PostPerson();
    void SetDepartmentFilter(int index);

    QTabWidget *Pages() const { return m_pages; }
    QTableWidget *BrowseGrid() const { return m_browse; }
    QTableWidget *HistoryGrid() const { return m_history; }
    QComboBox *FilterBox() const { return m_filter; }
    QLineEdit *Field(const char *name) const;
    QComboBox *DepartmentBox() const { return m_department; }
    QLabel *Photo() const { return m_photo; }
    QAction *PriorAction() const { return m_prior; }
    QAction *NextAction() const { return m_next; }

    void done(int result) override;

private:
    void FillFilter();
    void FillPeople(int keepPid);
    void ShowPerson();
    void FillHistory();
    void HistoryChanged(QTableWidgetItem *item);
    void UpdateMoves();

    TRYDataModule &m_data;
    QList<int> m_people;
    int m_index = -1;
    bool m_bof = false, m_eof = false;
    bool m_filling = false;
    QTabWidget *m_pages;
    QTableWidget *m_browse;
    QComboBox *m_filter;
    QComboBox *m_department;
    QLabel *m_photo;
    QTableWidget *m_history;
    QAction *m_prior;
    QAction *m_next;
};
