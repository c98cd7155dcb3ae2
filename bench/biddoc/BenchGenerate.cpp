// Generating the bid of a 300-node project whose 100 node documents run from
// 2 to 20 pages with headings, tables and pictures: the whole process from
// the library rows to the saved document. Counters: the document's size and
// how much the peak memory grew while generating, as a multiple of it.
#include "base/BidData.h"
#include "base/BidGlobals.h"
#include "base/BidSysInfo.h"
#include "biddoc/BidDocGenerator.h"
#include "library/BidLibGlobals.h"
#include "library/BidNodeKinds.h"
#include "library/TBidDataBox.h"
#include "library/TBidNode.h"
#include "library/TBidProjectBox.h"
#include "library/TBidTree.h"
#include "library/TBidTreeModel.h"
#include "library/TUserBidLib.h"
#include "platform/core/TextCodec.h"
#include "platform/db/InstallationRoot.h"
#include "platform/word/WordApplication.h"
#include "platform/word/WordCollections.h"
#include "platform/word/WordDocument.h"
#include "platform/word/WordFormat.h"
#include "platform/word/WordSelection.h"
#include "platform/word/WordTables.h"
#include "users/BidUserManage.h"
#include "users/UserAccounts.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Returns one /proc/self/status field's value in kB: the text after the field name is trimmed and
// its first space-separated word parsed, so "VmRSS:   512000 kB" gives 512000. It returns 0 when
// the file can't be opened or no line starts with the field, so off Linux every memory counter
// reads 0.
qint64 statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Lets the peak resident size start again from the current one.
void resetPeak()
{
    // Writing 5 to clear_refs resets the kernel's VmHWM to the current resident size, so the peak
    // read after generating belongs to this run alone; if the file can't be opened, nothing is
    // reset.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Encodes an 800×500 picture as a JPEG at quality 80; the same seed always draws the same picture.
QByteArray picture(int seed)
{
    // Grain like a photograph's, so that the JPEG is as large as a site photo's.
    QImage image(800, 500, QImage::Format_RGB32);
    QRandomGenerator grain{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Each pixel gets 0..47 of noise, and seed % 200 shifts the red base. Red therefore
            // runs from 30 + seed % 200 to 23 above that (seed 2 gives 32..55), so pictures of
            // different seeds differ.
            const int n = int(grain.bounded(48));
            line[x] = qRgb(30 + seed % 200 + n / 2, 90 + n, 160 - n / 2);
        }
    }
    QPainter painter(&image);
    painter.drawText(40, 60, QStringLiteral(u"现场照片 %1").arg(seed));
    // Painting is ended before the image is encoded, so the label is in the saved JPEG.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return buffer.data();
}

// A node document of `pages` pages: a heading, text, a table every other page, a picture every fifth.
QByteArray nodeDocument(int index, int pages, const QString &pictureFile)
{
    // Each call builds its document in a new TWordApplication.
    TWordApplication word;
    TWordDocumentPtr doc = word.Documents().Add();
    TWordSelection &sel = word.Selection();
    sel.TypeText(QStringLiteral(u"文件%1内部标题").arg(index));
    // The first typed paragraph becomes the level-1 heading.
    doc->Paragraphs().Last()->SetOutlineLevel(1);
    sel.TypeParagraph();
    // The text under the heading is body text (a new paragraph would keep the level).
    doc->Paragraphs().Last()->SetOutlineLevel(10);
    for (int page = 0; page < pages; ++page) {
        // Sixteen paragraphs per page, each one ended by the \r in its text.
        for (int i = 0; i < 16; ++i)
            sel.TypeText(QStringLiteral(u"第%1页第%2段：施工组织设计中关于混凝土浇筑、养护和质量检验的说明文字，"
                                        u"模板支设与钢筋绑扎应符合规范要求。\r")
                             .arg(page)
                             .arg(i));
        // Pages 0, 2, 4 and so on get a 3-by-4 table. The cursor moves on only after each of the
        // first 11 cells, so it stays in the twelfth, and EndKey then leaves the table for the end
        // of the document.
        if (page % 2 == 0) {
            doc->Tables().Add(sel.Range(), 3, 4);
            for (int c = 0; c < 12; ++c) {
                sel.TypeText(QStringLiteral(u"单元格%1").arg(c));
                if (c < 11)
                    sel.MoveRight(Wd::Cell);
            }
            sel.EndKey(Wd::Story);
        }
        // Pages 0, 5, 10 and 15 get the picture. A 2-page document therefore has one table and one
        // picture, both on page 0, and a 20-page one has ten tables and four pictures.
        if (page % 5 == 0) {
            sel.InlineShapes().AddPicture(pictureFile, false, true, sel.Range());
            sel.EndKey(Wd::Story);
            sel.TypeParagraph();
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The document is saved into memory, and the caller writes the bytes to a file.
    doc->SaveTo(&buffer);
    return buffer.data();
}

void GenerateBidOf300Nodes(benchmark::State &state)
{
    // Everything the run creates lives under this temporary root and is removed with it.
    QTemporaryDir root;
    const QString data = root.path() + QStringLiteral("/Data");
    QDir().mkpath(data);
    const QString share = Db::FindShareDir(QCoreApplication::applicationDirPath());
    // Both library databases are created from the shipped share folder before TBidSysInfo and
    // TBidData open the root.
    for (const QString &name : {QStringLiteral("Bid_SysLib"), QStringLiteral("Bid_UserLib")})
        Db::CreateDatabaseFile(Db::DatabaseFile(data, name), name, share);
    TWordApplication::SetNormalTemplatePath(share + QStringLiteral("/Template/Normal.dotx"));
    TBidSysInfo info(root.path());
    TBidData bidData(info);
    SetBidSysInfo(&info);
    SetBidData(&bidData);
    // An administrator account becomes the logged-in user, and if several are listed the last one
    // wins; its boxes are then selected by its ID.
    for (const TUserRow &user : TUserAccounts(bidData).Users())
        if (user.IsSys) {
            BidUserManage().UserID = user.UserID;
            BidUserManage().IsSys = true;
        }
    bidData.SelectUserBoxes(BidUserManage().UserID);
    {
        TUserBidLib userLib;
        // The library is made global for the generator and is cleared again before userLib goes
        // out of scope.
        SetUserBidLib(&userLib);
        userLib.LoadBoxes();
        TBidProjectBox *box = userLib.ProjectBox();

        // 100 documents of 2..20 pages, 200 titles in chapters and sections.
        const QString pictureFile = root.path() + QStringLiteral("/p.jpg");
        {
            // p.jpg, drawn from seed 1, is used only by the project's own document; the node
            // photos use seeds 2 to 101.
            QFile f(pictureFile);
            f.open(QIODevice::WriteOnly);
            f.write(picture(1));
        }
        QList<int> ids;
        for (int i = 0; i < 100; ++i) {
            // Each document has its own photo, as site photos are.
            const QString photo = root.path() + QStringLiteral("/p%1.jpg").arg(i);
            {
                QFile p(photo);
                p.open(QIODevice::WriteOnly);
                p.write(picture(i + 2));
            }
            const QString path = root.path() + QStringLiteral("/n%1.docx").arg(i);
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // Page counts are 2 + (i·7) % 19, so they run from 2 to 20: document 0 has 2 pages,
            // document 3 has 4, and document 8 has 2 + 56 % 19 = 20.
            f.write(nodeDocument(i, 2 + (i * 7) % 19, photo));
            f.close();
            // The stored files' ids are kept in order, because ids[i] becomes the NodeID of the
            // i-th file node.
            ids.append(TBidDataBox::StoreFile(1, path, QString()));
        }
        const QString projectFile = root.path() + QStringLiteral("/prj.docx");
        {
            QFile f(projectFile);
            f.open(QIODevice::WriteOnly);
            f.write(nodeDocument(0, 1, pictureFile));
        }
        // The project node's own document, one page long.
        const int projectId = TBidDataBox::StoreFile(1, projectFile, QString());
        // Builds one node element of the tree markup; titles get NodeID 0, since they have no
        // file.
        const auto tag = [](const QString &name, int type, int id, const QString &children) {
            return QStringLiteral("<Node name=\"%1\" NodeID=\"%2\" NodeLevel=\"1\" NodeType=\"%3\" FileKind=\"0\" "
                                  "Finished=\"false\" PageBreak=\"false\" Shared=\"false\">%4</Node>")
                .arg(name)
                .arg(id)
                .arg(type)
                .arg(children);
        };
        QString chapters;
        int file = 0;
        // There are 20 chapters of 9 sections each, and only sections 1 to 5 hold a file. So 20 ×
        // 5 = 100 files take their ids in order, and the tree holds the project, 200 titles and
        // 100 file nodes.
        for (int c = 0; c < 20; ++c) {
            QString sections;
            for (int s = 0; s < 9; ++s) {
                QString files;
                if (s < 5)
                    files = tag(QStringLiteral(u"资料%1").arg(file), ntFile, ids.at(file), QString()), ++file;
                sections += tag(QStringLiteral(u"第%1节").arg(s + 1), ntTitle, 0, files);
            }
            chapters += tag(QStringLiteral(u"第%1章").arg(c + 1), ntTitle, 0, sections);
        }
        // The markup is wrapped in a Tree root and encoded to GB18030 before it is loaded.
        box->LoadNodes(TextCodec::toGb18030(QStringLiteral("<Tree>") + tag(QStringLiteral(u"大项目"), ntProject, projectId, chapters)
                                            + QStringLiteral("</Tree>")),
                       nullptr);
        // The box's last top-level node is taken as the project just loaded.
        TBidNode *project = box->Tree()->Model()->LastTop();
        const int nodes = int(TBidDocGenerator::ListNodes(project).size());

        const QString out = root.path() + QStringLiteral("/bid.docx");
        // Growth in kB: the high-water mark after generating, less the resident size before it.
        qint64 growth = 0;
        // The benchmark is registered with Iterations(1), so this body runs once; max keeps the
        // largest value if more runs are set.
        for (auto _ : state) {
            const qint64 before = statusKb("VmRSS:");
            resetPeak();
            TBidDocGenerator gen;
            gen.Options.UseStyle = false;
            gen.Options.SavePathWanted = true;
            gen.Options.SavePath = out;
            if (!gen.Generate(project))
                state.SkipWithError("generation failed");
            // Temporaries are removed inside the loop, so the file measured afterwards is only the
            // generated document.
            gen.RemoveTemporaries(out);
            growth = std::max(growth, statusKb("VmHWM:") - before);
        }
        const double bytes = double(QFileInfo(out).size());
        // What was generated: the merged documents' paragraphs and pictures.
        {
            TWordApplication word;
            // The output is reopened in a separate TWordApplication, outside the timed loop.
            TWordDocumentPtr doc = word.Documents().Open(out);
            state.counters["paragraphs"] = doc->Paragraphs().Count();
            state.counters["pictures"] = doc->Range()->InlineShapes().Count();
            doc->Close(Wd::DoNotSaveChanges);
        }
        state.counters["nodes"] = nodes;
        state.counters["output_MB"] = bytes / 1e6;
        // Converts kB to MB, so 200,000 kB of growth gives 204.8 MB. growth_x_output divides the
        // same bytes by the document's size and is 0 when the output is empty or missing.
        state.counters["peak_growth_MB"] = double(growth) * 1024 / 1e6;
        state.counters["growth_x_output"] = bytes > 0 ? double(growth) * 1024 / bytes : 0;
        // Each global is cleared before the object it points at is destroyed.
        SetUserBidLib(nullptr);
    }
    SetBidData(nullptr);
    SetBidSysInfo(nullptr);
}

BENCHMARK(GenerateBidOf300Nodes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Without a display, the offscreen platform is used, so the benchmark runs headless.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // pictures are drawn with QPainter
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
