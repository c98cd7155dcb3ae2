/*
 * Dialog for the personnel register with two pages. The first is a read-only browsing grid
 * filtered by department. The second is an edit page with line edits, a department box, a photo
 * and a work-history grid for the current person. m_people holds the person ids of the filtered
 * grid rows and m_index the current row, from which CurrentPerson derives the id. FillPeople,
 * ShowPerson and FillHistory refresh the widgets from the data module, in that order. Edits are
 * written by PostPerson, called from each field's editingFinished, the department box, page
 * switches, navigation and closing, while m_filling keeps refreshes from posting.
 */
#include "SetRYInfoFrm.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"
#include "platform/word/ImageInfo.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The history line's row id is set on every cell of that line, so any edited cell identifies the
// line.
constexpr int RowRole = Qt::UserRole;
// The text last stored in a history cell, put back when a year cell gets a value that is not a
// whole number.
constexpr int ValueRole = Qt::UserRole + 1;
// A photo bigger than this is not taken (a CV photo is some hundred kilobytes).
constexpr qint64 MaxPhotoBytes = qint64(16) << 20;
// The box the photo is shown in.
const QSize PhotoBox(150, 180);

QString Text(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// Whole numbers only, after trimming: " 42 " gives 42, while "" or "4a" give a null QVariant, so
// empty fields are stored as null rather than 0.
QVariant IntOrNull(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? QVariant(v) : QVariant();
}

QToolBar *TextBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

} // namespace

TSetRYInfoForm::TSetRYInfoForm(TRYDataModule &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral(u"设置企业人员信息"));
    setObjectName(QStringLiteral("SetRYInfoForm"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages);

    // 人员信息浏览
    auto *browse = new QWidget(m_pages);
    auto *browseLayout = new QVBoxLayout(browse);
    QToolBar *browseBar = TextBar(browse);
    QAction *browseDelete = browseBar->addAction(QStringLiteral(u"删除"));
    browseDelete->setObjectName(QStringLiteral("actBrowseDelete"));
    browseBar->addSeparator();
    browseBar->addWidget(new QLabel(QStringLiteral(u"部门分类："), browseBar));
    m_filter = new QComboBox(browseBar);
    m_filter->setObjectName(QStringLiteral("cbDepartmentSort"));
    m_filter->setMinimumWidth(150);
    browseBar->addWidget(m_filter);
    QAction *refresh = browseBar->addAction(QStringLiteral(u"刷新"));
    refresh->setObjectName(QStringLiteral("actRefresh"));
    browseLayout->addWidget(browseBar);
    m_browse = new QTableWidget(0, 5, browse);
    m_browse->setObjectName(QStringLiteral("dbgPersonnel"));
    m_browse->setHorizontalHeaderLabels({QStringLiteral(u"姓名"), QStringLiteral(u"职务"), QStringLiteral(u"职称"),
                                         QStringLiteral(u"年龄"), QStringLiteral(u"所属部门")});
    m_browse->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_browse->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_browse->setSelectionMode(QAbstractItemView::SingleSelection);
    m_browse->horizontalHeader()->setStretchLastSection(true);
    browseLayout->addWidget(m_browse);
    m_pages->addTab(browse, QStringLiteral(u"人员信息浏览"));

    // 设置人员信息
    auto *edit = new QWidget(m_pages);
    auto *editLayout = new QVBoxLayout(edit);
    QToolBar *editBar = TextBar(edit);
    QAction *add = editBar->addAction(QStringLiteral(u"增加"));
    add->setObjectName(QStringLiteral("actAdd"));
    QAction *del = editBar->addAction(QStringLiteral(u"删除"));
    del->setObjectName(QStringLiteral("actDelete"));
    m_prior = editBar->addAction(QStringLiteral(u"上一条"));
    m_prior->setObjectName(QStringLiteral("actPrior"));
    m_next = editBar->addAction(QStringLiteral(u"下一条"));
    m_next->setObjectName(QStringLiteral("actNext"));
    editLayout->addWidget(editBar);

    auto *top = new QHBoxLayout;
    auto *grid = new QGridLayout;
    // Every field made here posts the person when its editing finishes; the object name is how
    // Field finds it later.
    const auto lineEdit = [this, edit](const char *name, QValidator *validator, int width) {
        auto *e = new QLineEdit(edit);
        e->setObjectName(QString::fromLatin1(name));
        if (validator)
            e->setValidator(validator);
        if (width)
            e->setMaximumWidth(width);
        connect(e, &QLineEdit::editingFinished, this, &TSetRYInfoForm::PostPerson);
        return e;
    };
    // Age and the graduation year accept -32768 to 32767; month and study length accept 0 to
    // 65535, the ranges of 16-bit signed and unsigned integers.
    auto *small = new QIntValidator(-32768, 32767, this);
    auto *unsignedSmall = new QIntValidator(0, 65535, this);
    grid->addWidget(new QLabel(QStringLiteral(u"姓名："), edit), 0, 0);
    grid->addWidget(lineEdit("edtName", nullptr, 0), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral(u"年龄："), edit), 0, 2);
    grid->addWidget(lineEdit("edtAge", small, 80), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral(u"专业："), edit), 1, 0);
    grid->addWidget(lineEdit("edtZY", nullptr, 0), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral(u"职称："), edit), 1, 2);
    grid->addWidget(lineEdit("edtZC", nullptr, 0), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral(u"职务："), edit), 2, 0);
    grid->addWidget(lineEdit("edtZW", nullptr, 0), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral(u"部门："), edit), 2, 2);
    m_department = new QComboBox(edit);
    m_department->setObjectName(QStringLiteral("cbDepartment"));
    grid->addWidget(m_department, 2, 3);
    auto *study = new QHBoxLayout;
    study->addWidget(lineEdit("edtBYYear", small, 60));
    study->addWidget(new QLabel(QStringLiteral(u"年"), edit));
    study->addWidget(lineEdit("edtBYMonth", unsignedSmall, 40));
    study->addWidget(new QLabel(QStringLiteral(u"月毕业于"), edit));
    study->addWidget(lineEdit("edtBYSchool", nullptr, 0));
    study->addWidget(new QLabel(QStringLiteral(u"学校"), edit));
    study->addWidget(lineEdit("edtBYDepartment", nullptr, 0));
    study->addWidget(new QLabel(QStringLiteral(u"系（科），学制"), edit));
    study->addWidget(lineEdit("edtXZ", unsignedSmall, 40));
    study->addWidget(new QLabel(QStringLiteral(u"年"), edit));
    grid->addLayout(study, 3, 0, 1, 4);
    top->addLayout(grid, 1);

    auto *photoBox = new QVBoxLayout;
    auto *photoHead = new QHBoxLayout;
    photoHead->addWidget(new QLabel(QStringLiteral(u"照片："), edit));
    auto *load = new QPushButton(QStringLiteral(u"…"), edit);
    load->setObjectName(QStringLiteral("btnLoadPhoto"));
    load->setMaximumWidth(30);
    auto *clear = new QPushButton(QStringLiteral(u"○"), edit);
    clear->setObjectName(QStringLiteral("btnClearPhoto"));
    clear->setMaximumWidth(30);
    photoHead->addWidget(load);
    photoHead->addWidget(clear);
    photoHead->addStretch();
    photoBox->addLayout(photoHead);
    // The label sits in a fixed PhotoBox-sized scroll area that does not resize it; ShowPerson
    // sizes the label to the pixmap.
    auto *scroll = new QScrollArea(edit);
    scroll->setFixedSize(PhotoBox);
    m_photo = new QLabel(scroll);
    m_photo->setObjectName(QStringLiteral("imgPhoto"));
    m_photo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(m_photo);
    scroll->setWidgetResizable(false);
    photoBox->addWidget(scroll);
    top->addLayout(photoBox);
    editLayout->addLayout(top);

    auto *historyHead = new QHBoxLayout;
    historyHead->addWidget(new QLabel(QStringLiteral(u"  经历："), edit));
    QToolBar *historyBar = TextBar(edit);
    QAction *addLine = historyBar->addAction(QStringLiteral(u"增加"));
    addLine->setObjectName(QStringLiteral("actAddHistory"));
    QAction *deleteLine = historyBar->addAction(QStringLiteral(u"删除"));
    deleteLine->setObjectName(QStringLiteral("actDeleteHistory"));
    historyHead->addWidget(historyBar);
    historyHead->addStretch();
    editLayout->addLayout(historyHead);
    m_history = new QTableWidget(0, 5, edit);
    m_history->setObjectName(QStringLiteral("dbgHistory"));
    m_history->setHorizontalHeaderLabels({QStringLiteral(u"起始年"), QStringLiteral(u"终止年"), QStringLiteral(u"工程项目名称"),
                                          QStringLiteral(u"担任何职"), QStringLiteral(u"备注")});
    m_history->horizontalHeader()->resizeSection(2, 220);
    m_history->horizontalHeader()->setStretchLastSection(true);
    editLayout->addWidget(m_history);
    m_pages->addTab(edit, QStringLiteral(u"设置人员信息"));
    resize(860, 600);

    connect(browseDelete, &QAction::triggered, this, &TSetRYInfoForm::DeletePerson);
    // Refresh reapplies the current filter, which reloads the grid and makes its first person
    // current.
    connect(refresh, &QAction::triggered, this, [this] { SetDepartmentFilter(m_filter->currentIndex()); });
    connect(m_filter, &QComboBox::activated, this, &TSetRYInfoForm::SetDepartmentFilter);
    // Choosing a browse row makes that person current; it is ignored while the grid is being
    // filled and for rows outside m_people.
    connect(m_browse, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_filling || row < 0 || row >= m_people.size())
            return;
        m_index = row;
        ShowPerson();
    });
    connect(add, &QAction::triggered, this, &TSetRYInfoForm::AddPerson);
    connect(del, &QAction::triggered, this, &TSetRYInfoForm::DeletePerson);
    connect(m_prior, &QAction::triggered, this, &TSetRYInfoForm::Prior);
    connect(m_next, &QAction::triggered, this, &TSetRYInfoForm::Next);
    // activated fires only for user choices, so setting the box in ShowPerson does not post.
    connect(m_department, &QComboBox::activated, this, &TSetRYInfoForm::PostPerson);
    connect(load, &QPushButton::clicked, this, &TSetRYInfoForm::LoadPhoto);
    connect(clear, &QPushButton::clicked, this, &TSetRYInfoForm::ClearPhoto);
    connect(addLine, &QAction::triggered, this, &TSetRYInfoForm::AddHistory);
    connect(deleteLine, &QAction::triggered, this, &TSetRYInfoForm::DeleteHistory);
    connect(m_history, &QTableWidget::itemChanged, this, &TSetRYInfoForm::HistoryChanged);
    // The reload passes the current person so the same person stays current after the page change.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        // Leaving a page writes what is pending there; errors are ignored.
        try {
            PostPerson();
        } catch (const TBidError &) {
        }
        FillPeople(CurrentPerson());
    });

    // The filter is filled first because FillPeople reads its current entry.
    FillFilter();
    FillPeople(0);
    m_pages->setCurrentIndex(0);
}

QLineEdit *TSetRYInfoForm::Field(const char *name) const
{
    // Looks the line edit up by object name; every name passed to it in this file is created in
    // the constructor.
    return findChild<QLineEdit *>(QString::fromLatin1(name));
}

int TSetRYInfoForm::CurrentPerson() const
{
    // Returns 0 when no row is current, which every caller treats as no person.
    return m_index >= 0 && m_index < m_people.size() ? m_people[m_index] : 0;
}

void TSetRYInfoForm::FillFilter()
{
    m_filter->clear();
    // Entry 0 of each box holds an invalid QVariant, meaning all departments in the filter and no
    // department in the edit box.
    m_filter->addItem(QStringLiteral(u"全部"), QVariant());
    m_department->clear();
    m_department->addItem(QString(), QVariant());
    TNameTable departments = m_data.Departments();
    for (const TNameTable::TRow &d : departments.Load()) {
        m_filter->addItem(d.name, d.id);
        m_department->addItem(d.name, d.id);
    }
    m_filter->setCurrentIndex(0);
}

void TSetRYInfoForm::SetDepartmentFilter(int index)
{
    // Reached both from the filter's activated signal and from 刷新, so the index is only set when
    // it differs; the list always restarts at its first person.
    if (index != m_filter->currentIndex())
        m_filter->setCurrentIndex(index);
    FillPeople(0);
}

// keepPid chooses the row that becomes current; if that person is not in the filtered list the
// first row is used, and -1 when the list is empty.
void TSetRYInfoForm::FillPeople(int keepPid)
{
    m_filling = true;
    const QVariant department = m_filter->currentIndex() > 0 ? m_filter->currentData() : QVariant();
    const auto people = m_data.People(department.isValid() ? std::optional<int>(department.toInt()) : std::nullopt);
    m_people.clear();
    // Setting the count to 0 first drops all old items before the new rows are made.
    m_browse->setRowCount(0);
    m_browse->setRowCount(int(people.size()));
    m_index = people.isEmpty() ? -1 : 0;
    for (int r = 0; r < people.size(); ++r) {
        const TRYDataModule::TPerson &p = people[r];
        m_people.append(p.PID);
        if (p.PID == keepPid)
            m_index = r;
        const QStringList texts = {p.Name, p.ZW, p.ZC, Text(p.Age), p.BMName};
        for (int c = 0; c < texts.size(); ++c)
            m_browse->setItem(r, c, new QTableWidgetItem(texts[c]));
    }
    // m_filling is still set here, so the currentCellChanged handler does not show the person a
    // second time.
    if (m_index >= 0)
        m_browse->setCurrentCell(m_index, 0);
    // Both end flags are cleared on every refill, so 上一条 and 下一条 start out enabled whenever the
    // list has people.
    m_bof = m_eof = false;
    m_filling = false;
    ShowPerson();
}

void TSetRYInfoForm::ShowPerson()
{
    m_filling = true;
    // With no current person p is empty: every field is cleared and then disabled below.
    const std::optional<TRYDataModule::TPerson> p = CurrentPerson() ? m_data.Person(CurrentPerson()) : std::nullopt;
    const auto set = [this](const char *name, const QString &text) { Field(name)->setText(text); };
    set("edtName", p ? p->Name : QString());
    set("edtAge", p ? Text(p->Age) : QString());
    set("edtZY", p ? p->ZY : QString());
    set("edtZC", p ? p->ZC : QString());
    set("edtZW", p ? p->ZW : QString());
    set("edtBYYear", p ? Text(p->BYYear) : QString());
    set("edtBYMonth", p ? Text(p->BYMonth) : QString());
    set("edtBYSchool", p ? p->BYSchool : QString());
    set("edtBYDepartment", p ? p->BYDepartment : QString());
    set("edtXZ", p ? Text(p->XZ) : QString());
    // findData gives -1 when the department is not in the box, which std::max turns into the blank
    // entry.
    const int department = p && p->BMID.isValid() && !p->BMID.isNull() ? m_department->findData(p->BMID.toInt()) : 0;
    m_department->setCurrentIndex(std::max(0, department));
    QPixmap photo;
    if (p && p->HasPicture)
        photo.loadFromData(m_data.Picture(p->PID));
    // Shown whole in its box: a bigger photo is scaled down, proportions kept, never stretched.
    const QSize box = PhotoBox - QSize(4, 4);
    // Example: a 600×800 photo exceeds the 146×176 box and is scaled to 132×176, while a 100×120
    // photo is shown at its own size.
    if (!photo.isNull() && (photo.width() > box.width() || photo.height() > box.height()))
        photo = photo.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_photo->setPixmap(photo);
    m_photo->resize(photo.isNull() ? QSize(0, 0) : photo.size());
    // All line edits on the dialog are enabled only while a person is shown.
    for (QWidget *w : findChildren<QLineEdit *>())
        w->setEnabled(p.has_value());
    m_department->setEnabled(p.has_value());
    m_filling = false;
    // m_filling is cleared before the history is filled, because FillHistory sets and clears it
    // itself.
    FillHistory();
    UpdateMoves();
}

void TSetRYInfoForm::UpdateMoves()
{
    // Each move is enabled unless its end flag is set; both are disabled on an empty list.
    const bool any = !m_people.isEmpty();
    m_prior->setEnabled(any && !m_bof);
    m_next->setEnabled(any && !m_eof);
}

void TSetRYInfoForm::PostPerson()
{
    // Nothing is written while a refresh fills the fields or when no person is current.
    if (m_filling || !CurrentPerson())
        return;
    // The stored record is read first, so members without a field on this page, such as PID, keep
    // their stored values.
    std::optional<TRYDataModule::TPerson> p = m_data.Person(CurrentPerson());
    if (!p)
        return;
    p->Name = Field("edtName")->text();
    p->Age = IntOrNull(Field("edtAge")->text());
    p->ZY = Field("edtZY")->text();
    p->ZC = Field("edtZC")->text();
    p->ZW = Field("edtZW")->text();
    p->BYYear = IntOrNull(Field("edtBYYear")->text());
    p->BYMonth = IntOrNull(Field("edtBYMonth")->text());
    p->BYSchool = Field("edtBYSchool")->text();
    p->BYDepartment = Field("edtBYDepartment")->text();
    p->XZ = IntOrNull(Field("edtXZ")->text());
    // Entry 0 is the blank entry and stores a null department.
    p->BMID = m_department->currentIndex() > 0 ? m_department->currentData() : QVariant();
    m_data.UpdatePerson(*p);
    // The browsing grid shows the row as written.
    if (m_index >= 0 && m_index < m_browse->rowCount()) {
        // The record is read again, so the grid shows the stored values rather than the raw field
        // texts.
        const auto q = *m_data.Person(p->PID);
        const QStringList texts = {q.Name, q.ZW, q.ZC, Text(q.Age), q.BMName};
        for (int c = 0; c < texts.size(); ++c)
            if (QTableWidgetItem *item = m_browse->item(m_index, c))
                item->setText(texts[c]);
    }
}

void TSetRYInfoForm::AddPerson()
{
    // Pending edits of the current person are written before a new person is added.
    PostPerson();
    // The new person gets the filtered department, or none while the filter is 全部.
    const QVariant department = m_filter->currentIndex() > 0 ? m_filter->currentData() : QVariant();
    const int pid = m_data.AddPerson(department.isValid() ? std::optional<int>(department.toInt()) : std::nullopt);
    // Signals are blocked so switching to the edit page does not run the page-change handler;
    // FillPeople below makes the new person current.
    m_pages->blockSignals(true);
    m_pages->setCurrentIndex(1);
    m_pages->blockSignals(false);
    FillPeople(pid);
    Field("edtName")->setFocus();
    Field("edtName")->selectAll();
}

void TSetRYInfoForm::DeletePerson()
{
    if (!CurrentPerson())
        return;
    if (!AskYesNo(QStringLiteral(u"询问"), QStringLiteral(u"您确定删除选中项吗？")))
        return;
    // Example: deleting index 2 of 5 keeps the person at index 3; deleting index 4 of 5 goes to
    // index 3; deleting the only person passes 0, so the first row of the reloaded list is used.
    const int next = m_index + 1 < m_people.size() ? m_people[m_index + 1] : m_index > 0 ? m_people[m_index - 1] : 0;
    try {
        m_data.DeletePerson(CurrentPerson());
    } catch (const TBidError &) {
        // Rolled back as a whole.
    }
    // FillPeople runs whether or not the delete threw.
    FillPeople(next);
}

void TSetRYInfoForm::Prior()
{
    PostPerson();
    // At the first row the index stays and m_bof is set, which disables 上一条 until another move
    // clears it.
    if (m_index <= 0) {
        m_bof = true;
    } else {
        --m_index;
        m_bof = false;
    }
    m_eof = false;
    m_filling = true;
    // m_filling keeps the grid's currentCellChanged handler from showing the person a second time.
    m_browse->setCurrentCell(m_index, 0);
    m_filling = false;
    const bool bof = m_bof;
    ShowPerson();
    m_bof = bof;
    UpdateMoves();
}

void TSetRYInfoForm::Next()
{
    PostPerson();
    // At the last row the index stays and m_eof is set, which disables 下一条 until another move
    // clears it.
    if (m_index + 1 >= m_people.size()) {
        m_eof = true;
    } else {
        ++m_index;
        m_eof = false;
    }
    m_bof = false;
    m_filling = true;
    m_browse->setCurrentCell(m_index, 0);
    m_filling = false;
    ShowPerson();
}

void TSetRYInfoForm::LoadPhoto()
{
    const int pid = CurrentPerson();
    if (!pid)
        return;
    TFileDialogRequest request;
    request.caption = QStringLiteral(u"选择照片");
    request.filter = QStringLiteral(u"图片文件(*.jpg *.jpeg *.png *.bmp);;所有文件(*)");
    const QStringList files = Prompt().openFiles(request, false);
    if (files.isEmpty())
        return;
    // Only a picture the documents can hold (JPEG, PNG, BMP) that can be shown is taken.
    QByteArray bytes;
    QFile file(files.first());
    // The size is checked before opening, so a file over MaxPhotoBytes, 16 × 1048576 bytes, is
    // never read.
    bool good = file.size() <= MaxPhotoBytes && file.open(QIODevice::ReadOnly);
    if (good) {
        bytes = file.readAll();
        // The format is probed from the bytes rather than the file name, and the data must also
        // decode as an image.
        const QString kind = TImageInfo::probe(bytes).extension;
        good = (kind == u"jpeg" || kind == u"jpg" || kind == u"png" || kind == u"bmp") && !QImage::fromData(bytes).isNull();
    }
    if (!good) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"您的照片可能有问题"), TMsgIcon::Warning);
        return;
    }
    try {
        // Fields are posted before the picture is stored; a TBidError from either gives the same
        // message.
        PostPerson();
        m_data.SetPicture(pid, bytes);
    } catch (const TBidError &) {
        ShowMessage(QStringLiteral(u"提示"), QStringLiteral(u"您的照片可能有问题"), TMsgIcon::Warning);
    }
    // ShowPerson reloads the photo from the data module, so the box shows what is stored.
    ShowPerson();
}

void TSetRYInfoForm::ClearPhoto()
{
    if (!CurrentPerson())
        return;
    m_data.SetPicture(CurrentPerson(), {});
    ShowPerson();
}

void TSetRYInfoForm::FillHistory()
{
    // m_filling covers the setItem calls so HistoryChanged does not write the loaded lines back.
    m_filling = true;
    // The lines of the current person only; none while nobody is current.
    const auto lines = m_data.History(CurrentPerson() ? std::optional<int>(CurrentPerson()) : std::nullopt);
    m_history->setRowCount(0);
    m_history->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const TRYDataModule::THistoryLine &l = lines[r];
        const QStringList texts = {Text(l.SYear), Text(l.EYear), l.PrjName, l.PrjZW, l.BZ};
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            item->setData(RowRole, l.RowId);
            item->setData(ValueRole, texts[c]);
            m_history->setItem(r, c, item);
        }
    }
    m_filling = false;
}

void TSetRYInfoForm::HistoryChanged(QTableWidgetItem *item)
{
    if (m_filling)
        return;
    const int row = item->row();
    // Only the two year columns are checked: non-empty text that is not a whole number is refused
    // and the last stored text put back, while an empty year is stored as null.
    if (item->column() < 2 && !item->text().trimmed().isEmpty() && !IntOrNull(item->text()).isValid()) {
        ShowMessage(QString(), QStringLiteral(u"您输入的为非法值"), TMsgIcon::None);
        m_filling = true;
        item->setText(item->data(ValueRole).toString());
        m_filling = false;
        return;
    }
    TRYDataModule::THistoryLine l;
    // Every cell of a line carries the same row id, so the edited cell is enough to find the line.
    l.RowId = item->data(RowRole).toLongLong();
    l.PID = CurrentPerson();
    // The whole line is written from all five cells, not only the changed one; a missing cell
    // counts as empty.
    const auto text = [this, row](int c) { return m_history->item(row, c) ? m_history->item(row, c)->text() : QString(); };
    l.SYear = IntOrNull(text(0));
    l.EYear = IntOrNull(text(1));
    l.PrjName = text(2);
    l.PrjZW = text(3);
    l.BZ = text(4);
    m_data.UpdateHistory(l);
    // Only the edited cell records its new stored text.
    item->setData(ValueRole, item->text());
}

void TSetRYInfoForm::AddHistory()
{
    if (!CurrentPerson())
        return;
    // The person's pending fields are written before the history line is added.
    PostPerson();
    m_data.AddHistory(CurrentPerson());
    FillHistory();
    // After the reload the last row is made current and its first cell opened for editing.
    const int last = m_history->rowCount() - 1;
    m_history->setCurrentCell(last, 0);
    m_history->editItem(m_history->item(last, 0));
}

void TSetRYInfoForm::DeleteHistory()
{
    const int row = m_history->currentRow();
    // Nothing is deleted when no row is current or the row has no first cell.
    if (row < 0 || !m_history->item(row, 0))
        return;
    m_data.DeleteHistory(m_history->item(row, 0)->data(RowRole).toLongLong());
    FillHistory();
}

void TSetRYInfoForm::done(int result)
{
    // Closing writes what is pending; errors are ignored.
    m_history->setCurrentItem(nullptr);
    try {
        PostPerson();
    } catch (const TBidError &) {
    }
    QDialog::done(result);
}
