// tendrix-cli docx split IN OUTDIR: splits a document at its headings the way
// "拆分Word文档..." does, writes each heading's text as a document of its own
// into OUTDIR and lists the tree of headings.
#include "CliCommand.h"

#include "biddoc/SplitDocFile.h"
#include "import/EditionMarker.h"
#include "library/TBidSingleTree.h"
#include "platform/core/BidError.h"
#include "platform/core/CommonProc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// A file name made of a caption: characters a folder cannot hold become "_",
// and it stays short.
QString SafeName(const QString &caption)
{
    QString name = caption.left(40);
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    // Leading dots are dropped so that a piece never becomes a hidden file or a name made only of
    // dots.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    name = name.trimmed();
    // A caption of only dots or spaces ends empty and falls back to "正文"; equal captions give
    // equal names here, but storeBody puts a running number in front of each name, so the files
    // stay apart.
    return name.isEmpty() ? QStringLiteral(u"正文") : name;
}

int split(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Exit codes: 2 for wrong usage, 1 for any failure below, 0 after the tree is printed.
    if (args.size() != 2) {
        err << "usage: tendrix-cli docx split IN.docx OUTDIR\n";
        return 2;
    }
    const QString in = args[0];
    const QDir outDir(args[1]);
    if (!QFileInfo(in).isFile()) {
        err << QStringLiteral(u"文件不存在：") << in << '\n';
        return 1;
    }
    // A folder holding anything, hidden entries included, is refused; a folder that does not exist
    // yet is accepted and made by mkpath next.
    if (outDir.exists() && !outDir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        err << QStringLiteral(u"输出文件夹不是空的，为了不覆盖其中的文件，请换一个文件夹：") << outDir.path() << '\n';
        return 1;
    }
    if (!QDir().mkpath(outDir.path())) {
        err << QStringLiteral(u"输出文件夹不能建立：") << outDir.path() << '\n';
        return 1;
    }

    // A document carrying an edition marker is split from a copy with the marker stripped; without
    // a marker, `stripped` stays empty and the input itself is split.
    const QString stripped = ReadEditionMarker(in).isEmpty() ? QString() : StripEditionMarker(in);
    // The guard runs on every return and on a throw from the split, so the stripped copy is
    // removed and unregistered whatever the outcome.
    const auto removeStripped = qScopeGuard([&] {
        if (!stripped.isEmpty()) {
            QFile::remove(stripped);
            CommonProc::UnregisterTempFile(stripped);
        }
    });

    TBidSingleTree tree;
    DocSplit::TSplitTarget target;
    target.tree = &tree;
    int pieces = 0;
    // Called once per heading's text with that text in the file `body`. Pieces are numbered from 1
    // and padded to three digits, so the 7th heading "概述" is written as "007-概述.docx". The number
    // is also what the callback returns.
    target.storeBody = [&](const QString &body, const QString &caption) {
        const int id = ++pieces;
        const QString file = outDir.filePath(QStringLiteral("%1-%2.docx").arg(id, 3, 10, QChar(u'0')).arg(SafeName(caption)));
        QFile source(body);
        if (!source.open(QIODevice::ReadOnly))
            throw TBidError(QStringLiteral(u"无法读取文件：") + body);
        CommonProc::WriteFileAtomically(file, source.readAll());
        return id;
    };
    // False means no heading was found; the output folder made above stays, empty.
    if (!DocSplit::SplitInto(target, stripped.isEmpty() ? in : stripped, nullptr)) {
        err << QStringLiteral(u"文档中没有标题（大纲级别为1至9级的段落），没有拆分出节点：") << in << '\n';
        return 1;
    }
    CliPrintTree(tree, out);
    return 0;
}

const TCliRegistration registration({
    {QStringLiteral("docx"), QStringLiteral("split")},
    QStringLiteral("IN OUTDIR"),
    QStringLiteral("split a document at its headings: one document per heading's text in OUTDIR, and the tree of headings"),
    split,
});

} // namespace
