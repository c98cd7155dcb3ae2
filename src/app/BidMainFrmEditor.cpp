// The main window's editor area: the editor pages and the commands that act
// on node files and on the document shown in the editor.
#include "BidMainFrm.h"

#include "BidActions.h"
#include "BidApplication.h"
#include "BidMainCommands.h"

#include "editing/BidEditor.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidTree.h"
#include "platform/db/Database.h"
#include "platform/db/ServerConnection.h"
#include "platform/container/BidContainer.h"
#include "platform/core/BidError.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QTime>

void TBidMainForm::CreateEditor()
{
    // The editor goes into the editor panel's layout. The picture menu below is attached to the
    // editor's image box, so the editor must exist first.
    m_editor = new TBidEditor(m_pnlEditor);
    m_pnlEditor->layout()->addWidget(m_editor);

    m_pmPicture = new QMenu(this);
    m_pmPicture->setObjectName(QStringLiteral("pmPicture"));
    QAction *saveAs = m_pmPicture->addAction(QStringLiteral(u"另存为"));
    // "Save as" only triggers actSaveAsPic, so it shares that action's handler, its error display
    // and its command update.
    connect(saveAs, &QAction::triggered, this, [this] { Actions()["actSaveAsPic"]->trigger(); });
    TBidImageBox *image = m_editor->ImageBox();
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this, [this, image](const QPoint &pos) {
        // The menu appears only over a loaded picture. A right click on an empty image box does
        // nothing.
        if (image->hasPicture())
            m_pmPicture->popup(image->mapToGlobal(pos));
    });
}

void TBidMainForm::WireEditorCommands()
{
    TBidActions &a = Actions();
    // Commands that act on the selected box go through RunOnSelectedBox. The editor commands below
    // use their own wrapper.
    const auto wireBox = [this, &a](const char *name, std::function<void(TBidDataBox &)> work) {
        m_commands->SetWired(QString::fromLatin1(name));
        connect(a[name], &QAction::triggered, this, [this, work = std::move(work)] { RunOnSelectedBox(work); });
    };
    wireBox("actHangup", [](TBidDataBox &box) { box.Hangup(); });
    // The new Word or Excel file is attached under the box's selected node.
    wireBox("actNewWordFile", [](TBidDataBox &box) { box.NewResourceFile(box.Tree()->Selected(), fkWord); });
    wireBox("actNewExcelFile", [](TBidDataBox &box) { box.NewResourceFile(box.Tree()->Selected(), fkExcel); });
    wireBox("actNodeInfo", [](TBidDataBox &box) { box.NodeInfo(); });

    const auto wire = [this, &a](const char *name, std::function<void()> work) {
        m_commands->SetWired(QString::fromLatin1(name));
        // The handler shows a TBidError as a dialog and updates the commands whether the work
        // succeeded or not.
        connect(a[name], &QAction::triggered, this, [this, work = std::move(work)] {
            try {
                work();
            } catch (const TBidError &e) {
                TBidApplication::ShowError(e.message());
            }
            UpdateCommands();
        });
    };
    // These handlers use m_editor without checking it, so CreateEditor must have run before any of
    // them fires.
    wire("actSaveAsPic", [this] { m_editor->SavePictureAs(); });
    wire("actOleToolbar", [this] {
        // This and the next two commands act only on the active container. Without one they do
        // nothing.
        if (TBidContainer *container = m_editor->ActiveContainer())
            container->ToggleToolbars();
    });
    wire("actPageSetup", [this] {
        if (TBidContainer *container = m_editor->ActiveContainer())
            container->PageSetup();
    });
    wire("actPrintSet", [this] {
        if (TBidContainer *container = m_editor->ActiveContainer())
            container->PrintPrompt();
    });
}

void TBidMainForm::SaveBoxCommand()
{
    auto *box = qobject_cast<TBidDataBox *>(SelectedBox());
    // The editor's edited box is used only when nothing at all is selected. A selected box that is
    // not a data box leads to the status message.
    if (!box && !SelectedBox() && m_editor)
        box = m_editor->EditedBox();
    if (!box) {
        statusBar()->showMessage(QStringLiteral(u"请先选中要保存的标书箱。"), 8000);
        return;
    }
    const QString name = box->Caption();
    // The write-back count is read before saving. A higher count afterwards shows that documents
    // were written back during the save.
    const int written = m_editor ? m_editor->WrittenBackCount() : 0;
    bool saved = false;
    try {
        // A lost connection can be retried. The text is the message used when the user gives up.
        Db::RetryOnConnectionLoss([&] { saved = box->SaveBox(); },
                                  QStringLiteral(u"标书箱“%1”没有保存。").arg(name));
    } catch (const TBidError &e) {
        // A lost connection the user chose not to retry was told already.
        const auto *db = dynamic_cast<const Db::TDbError *>(&e);
        // Any error other than a lost or unreachable database is shown here. In every case the
        // status bar still reports that nothing was saved.
        if (!db || (db->failure() != Db::TDbFailure::Lost && db->failure() != Db::TDbFailure::Unreachable))
            TBidApplication::ShowError(e.message());
        statusBar()->showMessage(QStringLiteral(u"标书箱“%1”没有保存。").arg(name), 15000);
        UpdateCommands();
        return;
    }
    const bool documentWritten = m_editor && m_editor->WrittenBackCount() > written;
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    QString text;
    // A save that wrote nothing to the box but wrote one document back still counts as saved. For
    // example, SaveBox returns false while the count goes from 3 to 4.
    if (saved || documentWritten)
        text = QStringLiteral(u"%1 已保存标书箱“%2”").arg(time, name);
    else if (!box->MayChange())
        text = QStringLiteral(u"%1 系统标书库只有系统管理员才能保存，标书箱“%2”没有保存").arg(time, name);
    else
        text = QStringLiteral(u"%1 标书箱“%2”没有需要保存的修改").arg(time, name);
    statusBar()->showMessage(text, 15000);
    UpdateCommands();
}

void TBidMainForm::UpdateEditorCommands()
{
    if (m_editor)
        m_editor->UpdateCaptions();
    TBidContainer *container = m_editor ? m_editor->ActiveContainer() : nullptr;
    // An active container exists and reports itself active; the three container commands depend on
    // both.
    const bool active = container && container->IsActive();
    m_commands->SetEnabled("actOleToolbar", active);
    m_commands->SetEnabled("actPageSetup", active);
    m_commands->SetEnabled("actPrintSet", active);
    // Saving a picture needs the picture page in front and a picture in the image box.
    m_commands->SetEnabled("actSaveAsPic", m_editor && m_editor->currentWidget() == m_editor->PicturePage()
                                                && m_editor->ImageBox()->hasPicture());
}
