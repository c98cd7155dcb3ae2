#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>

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
