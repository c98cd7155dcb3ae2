/*
 * Supplies the Qt widgets that the calculation dialogs share for editing and choosing TCalcRow
 * data. TCalcFieldEdit binds a line edit to one field of a row held by pointer, parses the typed
 * text with CalcRows::Parse on Return or on focus loss, and writes it back into the row.
 * MakeCalcGrid builds a row-selecting table over a TCalcRowsModel. The library dialog edits such a
 * grid and passes all its rows to its saver once, when it closes. The scheme chooser lists schemes
 * through a lister callback and deletes them through a deleter.
 */
#include "CalcWidgets.h"

#include "platform/core/BidError.h"
#include "platform/core/Prompt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

TCalcFieldEdit::TCalcFieldEdit(const TCalcColumn &column, QWidget *parent) : QLineEdit(parent), m_column(column)
{
    // Number and Integer fields are right-aligned; every other type keeps the default alignment.
    if (column.Type == TCalcType::Number || column.Type == TCalcType::Integer)
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::returnPressed, this, [this] { Commit(); });
}

void TCalcFieldEdit::Bind(TCalcRow *row)
{
    // The row must outlive the binding; Bind(nullptr) empties the edit and makes Commit do
    // nothing.
    m_row = row;
    Refresh();
}

void TCalcFieldEdit::Refresh()
{
    setText(m_row ? CalcRows::Display(m_column, m_row->value(m_column.Field)) : QString());
    // Clearing the modified flag marks the shown text as matching the row.
    setModified(false);
}

bool TCalcFieldEdit::Commit()
{
    // Success is returned at once when nothing is bound, or for a nested call made while Parse
    // runs, such as one from focusOutEvent.
    if (!m_row || m_committing)
        return true;
    const QString shown = CalcRows::Display(m_column, m_row->value(m_column.Field));
    // Text still equal to the stored value's display is not parsed again, so leaving an untouched
    // field writes nothing and emits no Changed.
    if (text() == shown)
        return true;
    m_committing = true;
    QVariant value;
    const bool accepted = CalcRows::Parse(m_column, text(), &value);
    m_committing = false;
    if (!accepted) {
        // The value is refused: the previous one comes back and the edit stays open.
        setText(shown);
        // Deferred to the next event-loop turn, so the refocus and selection apply after the focus
        // change that called Commit from focusOutEvent has finished.
        QTimer::singleShot(0, this, [this] {
            setFocus();
            selectAll();
        });
        return false;
    }
    m_row->insert(m_column.Field, value);
    // The edit then shows the value as Display formats it, and Changed is emitted only after the
    // row already holds the new value.
    setText(CalcRows::Display(m_column, value));
    emit Changed();
    return true;
}

void TCalcFieldEdit::focusOutEvent(QFocusEvent *event)
{
    // The result is ignored here; a refused value is handled inside Commit by restoring the old
    // text and refocusing.
    Commit();
    QLineEdit::focusOutEvent(event);
}

namespace {

// The lighting unit as a pick list of "W/㎡" and "W/Km".
class TUnitDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems({CalcRows::LightUnitText(1), CalcRows::LightUnitText(2)});
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The editor starts on the text the model gives for EditRole, and setModelData writes back
        // the chosen text rather than an index.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

} // namespace

QTableView *MakeCalcGrid(TCalcRowsModel *model, QWidget *parent, bool multiSelect)
{
    auto *grid = new QTableView(parent);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Whole rows are selected, and editing starts on a double-click, the edit key or any typed
    // key.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < model->columnCount(); ++c) {
        // LightUnit columns get the pick-list delegate, owned by the grid. Text columns are 200
        // pixels wide and all others 90.
        if (model->ShownColumn(c).Type == TCalcType::LightUnit)
            grid->setItemDelegateForColumn(c, new TUnitDelegate(grid));
        grid->setColumnWidth(c, model->ShownColumn(c).Type == TCalcType::Text ? 200 : 90);
    }
    return grid;
}

int CurrentGridRow(QTableView *grid)
{
    const QModelIndex i = grid->currentIndex();
    // -1 when the grid has no current cell.
    return i.isValid() ? i.row() : -1;
}

TCalcLibraryDialog::TCalcLibraryDialog(const QString &caption, const QList<TCalcColumn> &columns, const QList<TCalcRow> &rows,
                                       TSaver saver, QWidget *parent)
    : QDialog(parent), m_model(new TCalcRowsModel(columns, {}, this)), m_saver(std::move(saver))
{
    setWindowTitle(caption);
    resize(640, 460);
    m_model->SetRows(rows);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(QStringLiteral(u"增加"), this, &TCalcLibraryDialog::Add);
    bar->addAction(QStringLiteral(u"删除"), this, &TCalcLibraryDialog::Delete);
    bar->addSeparator();
    bar->addAction(QStringLiteral(u"选定"), this, &QDialog::accept);
    bar->addAction(QStringLiteral(u"退出"), this, &QDialog::reject);
    // Multi-selection is what SelectedRows reads; Delete still acts on the current row only.
    m_grid = MakeCalcGrid(m_model, this, true);
    auto *status = new QLabel(QStringLiteral(u"『按 Ctrl 键可进行多选』"), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(status);
}

void TCalcLibraryDialog::Add()
{
    // The new row becomes current and its first cell opens for editing.
    const int row = m_model->Append();
    m_grid->setCurrentIndex(m_model->index(row, 0));
    m_grid->edit(m_model->index(row, 0));
}

void TCalcLibraryDialog::Delete()
{
    // Only the current row is removed, even when several rows are selected; nothing happens when
    // there is no current row.
    const int row = CurrentGridRow(m_grid);
    if (row >= 0)
        m_model->Remove(row);
}

QList<TCalcRow> TCalcLibraryDialog::SelectedRows() const
{
    QList<int> rows;
    // Selected rows are gathered, falling back to the current row, then sorted so the list follows
    // grid order rather than click order. The list is empty when neither exists.
    for (const QModelIndex &i : m_grid->selectionModel()->selectedRows())
        rows.append(i.row());
    if (rows.isEmpty() && m_grid->currentIndex().isValid())
        rows.append(m_grid->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    QList<TCalcRow> list;
    for (int r : rows)
        list.append(m_model->Row(r));
    return list;
}

void TCalcLibraryDialog::done(int result)
{
    // Rows are saved at most once, since m_saved blocks a second done. Nothing is saved when the
    // grid is empty, unchanged or has no saver. A failed save is reported, but the dialog still
    // closes with `result`.
    if (!m_saved && m_model->rowCount() > 0 && m_model->Modified() && m_saver) {
        // An edit still open in the grid is taken first.
        m_grid->setCurrentIndex(QModelIndex());
        try {
            m_saver(m_model->Rows());
            // Runs only when the saver returns, so a failed save leaves the model marked modified.
            m_model->ClearModified();
        } catch (const TBidError &e) {
            ShowMessage(QStringLiteral(u"错误"), QStringLiteral(u"库的修改没有保存：") + e.message(), TMsgIcon::Error);
        }
    }
    m_saved = true;
    QDialog::done(result);
}

TCalcSchemeChooser::TCalcSchemeChooser(const QList<TCalcColumn> &columns, const QStringList &shown, TLister lister,
                                       TDeleter deleter, QWidget *parent)
    : QDialog(parent), m_model(new TCalcRowsModel(columns, shown, this)), m_lister(std::move(lister)), m_deleter(std::move(deleter))
{
    setWindowTitle(QStringLiteral(u"请选择计算方案"));
    resize(460, 360);
    // The model shows only the `shown` columns and can't be edited; its rows come from the lister
    // on every Reload.
    m_model->SetReadOnly(true);
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral(u" 请选择计算方案："), this), 1);
    m_delete = new QPushButton(QStringLiteral(u"删除"), this);
    m_delete->setFlat(true);
    header->addWidget(m_delete);
    m_grid = MakeCalcGrid(m_model, this, false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral(u"确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral(u"取消"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCalcSchemeChooser::Accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, &TCalcSchemeChooser::Accept);
    connect(m_delete, &QPushButton::clicked, this, &TCalcSchemeChooser::Delete);
    Reload();
    // Enabled once, from the rows listed at construction; Delete checks for an empty list itself.
    m_delete->setEnabled(m_model->rowCount() > 0);
}

void TCalcSchemeChooser::Reload()
{
    m_model->SetRows(m_lister());
    // The first scheme becomes current, so OK works without a click.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
}

int TCalcSchemeChooser::ChosenFAID() const
{
    const int row = CurrentGridRow(m_grid);
    // 0 means that no scheme is chosen.
    return row < 0 ? 0 : CalcRows::Integer(m_model->Row(row), QStringLiteral("FAID"));
}

void TCalcSchemeChooser::SelectFAID(int faid)
{
    // Makes the row with that FAID current. With no match the current row stays unchanged, and
    // with duplicate FAIDs the last one wins.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (CalcRows::Integer(m_model->Row(r), QStringLiteral("FAID")) == faid)
            m_grid->setCurrentIndex(m_model->index(r, 0));
}

void TCalcSchemeChooser::Delete()
{
    const int faid = ChosenFAID();
    // Nothing happens without a chosen scheme with a positive FAID, or unless the user answers Ok.
    if (m_model->rowCount() == 0 || faid <= 0)
        return;
    if (Prompt().message(QStringLiteral(u"操作警告"), QStringLiteral(u"确定要删除该计算方案吗？"), TMsgIcon::Information,
                         TMsgButtons::OkCancel)
        != TMsgAnswer::Ok)
        return;
    try {
        // A failed delete is shown, and the list is reloaded anyway, so the grid reflects what the
        // lister returns afterwards.
        m_deleter(faid);
    } catch (const TBidError &e) {
        ShowMessage(QStringLiteral(u"错误"), e.message(), TMsgIcon::Error);
    }
    Reload();
}

void TCalcSchemeChooser::Accept()
{
    // Both the OK button and a double-click arrive here; the dialog closes only when a scheme with
    // a positive FAID is current.
    if (m_model->rowCount() > 0 && ChosenFAID() > 0)
        accept();
}
