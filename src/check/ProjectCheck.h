#pragma once

#include "CheckTypes.h"

#include <QSet>
#include <QSqlDatabase>

#include <functional>

class TBidNode;
class TUserBidLib;

// Checking a project of the current bid box: its input gathered from the
// libraries, every check run, and the findings the user accepted left out.
// The window's command and tendrix-cli check both run through here.
namespace ProjectCheck {

// The project node of the current user's bid box with this caption, or null.
TBidNode *FindProject(TUserBidLib *lib, const QString &caption);

// What the checks read for `project`: its nodes' text, its generated bid,
// its row, the other projects of the bid box and the archive, and the text
// of the system library. `progress(text)` is told what is being read.
TCheckInput Collect(TBidNode *project, TUserBidLib *lib, const QSqlDatabase &userDb, const QSqlDatabase &sysDb,
                    const std::function<void(const QString &)> &progress = {});

// Every check's findings, in the checks' order.
QList<TCheckFinding> RunAll(const TCheckInput &input);

struct TResult
{
    QList<TCheckFinding> findings; // what is left after the accepted ones
    int accepted = 0;              // findings left out as accepted before
};
// Collects, runs every check and leaves out what was accepted for the project.
TResult CheckProject(TBidNode *project, TUserBidLib *lib, const QSqlDatabase &userDb, const QSqlDatabase &sysDb,
                     const std::function<void(const QString &)> &progress = {});

// The keys of the findings accepted for a project.
QSet<QString> AcceptedKeys(const QSqlDatabase &userDb, int projectId);
// Keeps a finding as accepted for the project. Raises TBidError when the
// library cannot keep it (an old library not yet upgraded, a write failing).
void Accept(const QSqlDatabase &userDb, int projectId, int userId, const TCheckFinding &finding);

} // namespace ProjectCheck
