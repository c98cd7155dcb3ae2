#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>

class TBidSingleTree;

// A subcommand of tendrix-cli. Each Cli*.cpp registers its commands with a
// static TCliRegistration; `words` are the command's leading words
// ("markup check"), `usage` the rest of its synopsis.
struct TCliCommand
{
    QStringList words;
    QString usage;
    QString summary;
    // Gets the arguments after the command words; returns the exit code.
    std::function<int(const QStringList &args, QTextStream &out, QTextStream &err)> run;
};

QList<TCliCommand> &CliCommands();

struct TCliRegistration
{
    explicit TCliRegistration(TCliCommand command) { CliCommands().append(std::move(command)); }
};

// The indentation of a line that lists an element or node `depth` levels
// down: two blanks a level up to CliMaxIndentDepth, then the depth as a
// number, so that the output of a very deep text stays proportional to it.
constexpr int CliMaxIndentDepth = 32;
inline QString CliIndent(int depth)
{
    if (depth <= CliMaxIndentDepth)
        return QString(2 * depth, u' ');
    return QString(2 * CliMaxIndentDepth, u' ') + QStringLiteral(u"[%1] ").arg(depth);
}

// Lists a tree's nodes in tree order, one line each, indented by depth:
// caption [id=… level=… type=… kind=…] and the flags that are set.
void CliPrintTree(const TBidSingleTree &tree, QTextStream &out);
