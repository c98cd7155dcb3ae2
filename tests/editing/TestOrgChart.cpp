// Organisation charts: the chart's data travels in its picture, the chart
// editor's commands, and a chart put into a document, saved, shown by
// LibreOffice and opened again for editing with a double click.
#include "editing/OrgChart.h"
#include "editing/OrgChartCommands.h"
#include "editing/OrgChartFrm.h"
#include "platform/container/BidContainer.h"
#include "platform/container/WordEditor.h"
#include "platform/container/WordPageView.h"
#include "platform/word/OpcPackage.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordSelection.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Pre-order list of posts: a box first, then each child's subtree in order; root "项目经理" with
// children "安全员" (holding "安全巡查组") and "技术负责人" gives those four in that order.
QStringList Posts(const TOrgChartBox &box)
{
    QStringList posts{box.post};
    for (const TOrgChartBox &c : box.children)
        posts << Posts(c);
    return posts;
}

// The pictures of a saved document's package (word/media/...).
QList<QByteArray> MediaOf(const QString &docx)
{
    // A failed open is only recorded; the package is still read from the file.
    QFile file(docx);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    TOpcPackage package;
    package.read(&file);
    QList<QByteArray> media;
    for (const QString &name : package.partNames())
        if (name.startsWith(u"word/media/"))
            media << package.part(name);
    return media;
}

} // namespace

TEST(OrgChart, TheDataTravelsInThePictureAndDamagedDataIsRefused)
{
    TOrgChart chart = TOrgChart::Sample();
    chart.root.person = QStringLiteral(u"张三（一级建造师）");
    chart.layout = TOrgChart::Hanging;
    // The chart is written to PNG and decoded again, so its data must survive the picture format.
    const QImage read = QImage::fromData(chart.png(), "PNG");
    ASSERT_FALSE(read.isNull());
    const std::optional<TOrgChart> back = TOrgChart::fromImage(read);
    ASSERT_TRUE(back);
    // The round trip must keep the JSON and the order of posts unchanged.
    EXPECT_EQ(back->toJson(), chart.toJson());
    EXPECT_EQ(Posts(back->root), Posts(chart.root));
    // Never wider than the text column of an A4 page.
    EXPECT_LE(read.width() / (read.dotsPerMeterX() / 100.0), 15.6);

    // A plain picture with no chart data in it yields no chart.
    EXPECT_FALSE(TOrgChart::fromImage(QImage(10, 10, QImage::Format_RGB32)));
    // Unclosed JSON, an array, a number as root, and a number as a child must all be refused.
    for (const QByteArray &bad : {QByteArray("{"), QByteArray("[]"), QByteArray("{\"root\": 3}"),
                                  QByteArray("{\"root\": {\"children\": [1]}}")})
        EXPECT_FALSE(TOrgChart::fromJson(bad)) << bad.constData();
    // Well-formed JSON nesting 101 boxes below the root, built by matching the 100 openings with
    // 100 closings; it is expected to be refused.
    QByteArray deep = "{\"root\":";
    for (int i = 0; i < 100; ++i)
        deep += "{\"post\":\"x\",\"children\":[";
    deep += "{}";
    for (int i = 0; i < 100; ++i)
        deep += "]}";
    deep += "}";
    EXPECT_FALSE(TOrgChart::fromJson(deep));
}

TEST(OrgChart, TheEditorsCommandsChangeTheChart)
{
    TScriptedPrompt prompt;
    TOrgChart chart;
    chart.root = {QStringLiteral(u"项目经理"), QString(), {{QStringLiteral(u"技术负责人"), QString(), {}}}};
    TOrgChartForm form(chart);
    QTreeWidget *boxes = form.Boxes();
    boxes->setCurrentItem(boxes->topLevelItem(0)->child(0));
    // AddSibling puts "安全员" after the selected "技术负责人"; AddChild then puts "安全巡查组" below it.
    form.AddSibling();
    form.PostEdit()->setText(QStringLiteral(u"安全员"));
    // setText does not emit textEdited, so the signal is emitted by hand to reach the form as if
    // typed.
    emit form.PostEdit()->textEdited(form.PostEdit()->text());
    form.AddChild();
    form.PostEdit()->setText(QStringLiteral(u"安全巡查组"));
    emit form.PostEdit()->textEdited(form.PostEdit()->text());
    boxes->setCurrentItem(boxes->topLevelItem(0)->child(1));
    // Moving child 1 ("安全员") up one place puts it, with its child, before "技术负责人".
    form.MoveCurrent(-1);
    EXPECT_EQ(Posts(form.Chart().root), (QStringList{u"项目经理"_qs, u"安全员"_qs, u"安全巡查组"_qs, u"技术负责人"_qs}));

    // Removing a box with boxes below it asks first.
    prompt.nextAnswer(TMsgAnswer::No);
    form.RemoveCurrent();
    // Answering No keeps all four boxes; Yes removes "安全员" together with "安全巡查组".
    EXPECT_EQ(form.Chart().boxCount(), 4);
    prompt.nextAnswer(TMsgAnswer::Yes);
    form.RemoveCurrent();
    EXPECT_EQ(Posts(form.Chart().root), (QStringList{u"项目经理"_qs, u"技术负责人"_qs}));

    // A box without a post is not accepted.
    boxes->setCurrentItem(boxes->topLevelItem(0)->child(0));
    form.PostEdit()->clear();
    emit form.PostEdit()->textEdited(QString());
    // The reject is queued so that the form closes once events run, after the refusal message.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    emit form.findChild<QDialogButtonBox *>()->accepted();
    EXPECT_EQ(prompt.lastText(), QStringLiteral(u"请填写每个方框的职务或部门名称。"));
}

TEST(OrgChart, PutIntoADocumentShownByLibreOfficeAndOpenedAgainForEditing)
{
    TScriptedPrompt prompt;
    QTemporaryDir dir;
    TWordApplication::SetNormalTemplatePath(qEnvironmentVariable("TENDRIX_SHARE") + QStringLiteral("/Template/Normal.dotx"));
    const QString path = dir.filePath(QStringLiteral(u"组织机构.docx"));
    {
        // The scope closes the document and ends its application before the container loads the
        // file.
        TWordApplication app;
        auto doc = app.Documents().Add();
        app.Selection().TypeText(QStringLiteral(u"项目管理机构如下图所示："));
        doc->SaveAs(path);
        doc->Close();
    }
    TBidContainer container;
    container.resize(1000, 800);
    container.show();
    container.LoadFile(path);
    container.ActivateDocument();
    TWordEditor *editor = container.WordEditor();

    // The chart editor is answered by changing the root's post and accepting.
    auto answer = [](const QString &post) {
        // Queued before the command that opens the modal chart editor, so it runs inside that
        // dialog's event loop; the ASSERT returns only from the lambda.
        QTimer::singleShot(0, [post] {
            auto *form = qobject_cast<TOrgChartForm *>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            form->Boxes()->setCurrentItem(form->Boxes()->topLevelItem(0));
            form->PostEdit()->setText(post);
            emit form->PostEdit()->textEdited(post);
            form->accept();
        });
    };
    answer(QStringLiteral(u"项目经理部"));
    ASSERT_TRUE(OrgChartCommands::InsertNew(editor, &container));
    const QString saved = dir.filePath(QStringLiteral("saved.docx"));
    container.SaveAsDocument(saved);
    QList<QByteArray> media = MediaOf(saved);
    // Exactly one picture is in the saved package, and the chart read from it carries the new root
    // post.
    ASSERT_EQ(media.size(), 1);
    std::optional<TOrgChart> chart = TOrgChart::fromImage(QImage::fromData(media.first()));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->root.post, QStringLiteral(u"项目经理部"));

    // A double click on the picture opens the chart; the edited chart replaces it.
    QTextDocument *doc = editor->textDocument();
    // Asking for the size makes the document lay out, so cursorRect gives real coordinates.
    doc->documentLayout()->documentSize();
    int picture = -1;
    // Scans blocks for an image fragment and stops after the block where one is found.
    for (QTextBlock b = doc->begin(); b.isValid() && picture < 0; b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                picture = it.fragment().position();
    ASSERT_GE(picture, 0);
    QTextCursor at(doc);
    at.setPosition(picture);
    editor->view()->setTextCursor(at);
    const QRect r = editor->view()->cursorRect(at);
    answer(QStringLiteral(u"项目经理（总负责）"));
    int activated = 0;
    QObject::connect(editor, &TWordEditor::pictureActivated, [&](const QImage &image) {
        ++activated;
        EXPECT_TRUE(OrgChartCommands::EditPicture(editor, image, &container));
    });
    // A double click 20 pixels right of the cursor rectangle's centre falls on the picture and
    // should fire pictureActivated exactly once.
    QTest::mouseDClick(editor->view()->viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
    EXPECT_EQ(activated, 1);
    container.SaveAsDocument(saved);
    media = MediaOf(saved);
    ASSERT_GE(media.size(), 1);
    int charts = 0;
    for (const QByteArray &m : media)
        if (std::optional<TOrgChart> c = TOrgChart::fromImage(QImage::fromData(m)); c && c->root.post == QStringLiteral(u"项目经理（总负责）"))
            ++charts;

    // Exactly one picture in the saved package carries the edited post.
    EXPECT_EQ(charts, 1);

    // The LibreOffice part runs only when both soffice and pdfimages are found; otherwise the test
    // ends here.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        return;
    QProcess soffice;
    // A separate user installation in the temporary directory keeps the conversion off any
    // existing profile; the PDF lands in dir named after the input, saved.pdf.
    soffice.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo")),
                                              QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                              QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), saved});
    ASSERT_TRUE(soffice.waitForFinished(180000));
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), dir.filePath(QStringLiteral("saved.pdf"))});
    ASSERT_TRUE(images.waitForFinished(60000));
    // SkipEmptyParts drops the trailing newline's empty entry, so only real output lines are
    // counted.
    const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString(); // the heading lines and one picture
}
