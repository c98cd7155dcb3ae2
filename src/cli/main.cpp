// tendrix-cli: the administrators' companion of Tendrix, without widgets.
#include "CliCommand.h"

#include "platform/core/BidError.h"

#include <QCoreApplication>

// A function-local static is built on its first call, so the list exists whenever a command
// registers itself during static initialisation, whatever the order in which the files are
// initialised.
QList<TCliCommand> &CliCommands()
{
    static QList<TCliCommand> commands;
    return commands;
}

// The commands that begin with `words` (all of them for none).
static void printUsage(QTextStream &out, const QStringList &words = {})
{
    out << "usage: tendrix-cli " << (words.isEmpty() ? QStringLiteral("COMMAND") : words.join(u' ') + QStringLiteral(" SUBCOMMAND"))
        << " [ARGS...]\n\ncommands:\n";
    QList<TCliCommand> commands;
    // A command is listed when its words begin with `words`; with no words, every command matches.
    for (const TCliCommand &c : CliCommands())
        if (c.words.mid(0, words.size()) == words)
            commands.append(c);
    // Word lists compare element by element, so commands sharing leading words end up next to each
    // other.
    std::sort(commands.begin(), commands.end(),
              [](const TCliCommand &a, const TCliCommand &b) { return a.words < b.words; });
    for (const TCliCommand &c : commands)
        out << "  " << c.words.join(u' ') << ' ' << c.usage << "\n      " << c.summary << '\n';
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tendrix-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    const TCliCommand *best = nullptr;
    for (const TCliCommand &c : CliCommands()) {
        // The longest matching word list wins, so a command with more words is preferred over one
        // whose words are a prefix of them.
        if (args.mid(0, c.words.size()) == c.words && (!best || c.words.size() > best->words.size()))
            best = &c;
    }
    if (!best) {
        const bool help = args.isEmpty() || args.first() == u"help" || args.first() == u"--help";
        // The longest leading words that begin commands ("docx"): what can follow them is shown.
        QStringList group;
        // Without help, k runs from the number of arguments down to 1 and stops at the first k
        // whose leading arguments are a strict prefix of some command's words. With help, k starts
        // at 0, the loop never runs, and the group stays empty, so every command is listed.
        for (qsizetype k = help ? 0 : args.size(); k > 0 && group.isEmpty(); --k)
            for (const TCliCommand &c : CliCommands())
                if (c.words.size() > k && c.words.mid(0, k) == args.mid(0, k)) {
                    group = args.mid(0, k);
                    break;
                }
        // When all the arguments form a group, as with "tendrix-cli docx", the group's list goes
        // to stdout with exit 0; otherwise the command is unknown, and the nearest group's list
        // (or the full list) goes to stderr with exit 2.
        if (!help && group.size() == args.size()) {
            printUsage(out, group);
            return 0;
        }
        if (!help)
            err << "tendrix-cli: unknown command: " << args.join(u' ') << "\n\n";
        printUsage(help ? out : err, group);
        return help ? 0 : 2;
    }
    try {
        const int code = best->run(args.mid(best->words.size()), out, err);
        out.flush();
        err.flush();
        return code;
    } catch (const TBidError &e) {
        // Standard output is flushed before the error is written, so what the command printed
        // comes before its error message.
        out.flush();
        err << e.message() << '\n';
        return 1;
    } catch (const std::exception &e) {
        out.flush();
        // what() is read as UTF-8 here, whereas the editor reads it in the local 8-bit encoding.
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
