#pragma once

#include <QString>

#include <functional>

// Where the LibreOffice service finds its programs and keeps its files, and
// how long it waits. Empty texts mean the defaults.
struct TOfficeOptions
{
    // The LibreOffice program: $TENDRIX_SOFFICE, else "soffice" (or "libreoffice") on the PATH.
    QString soffice;
    // Python with python3-uno: /usr/bin/python3 when present, else "python3" on the PATH.
    QString python;
    // The bridge script: share/tendrix/office/tendrix_office_bridge.py.
    QString bridgeScript;
    // Cache of converted legacy files: <user cache>/tendrix/office.
    QString cacheDir;
    // Time for LibreOffice to start and accept the bridge.
    int startTimeoutMs = 90000;
    // Time for one conversion, and for finishing a document (index update, PDF).
    int convertTimeoutMs = 120000;
    int finishTimeoutMs = 300000;
    // Time for a running LibreOffice to answer before a job; one that does not
    // (it hung or died while idle) is ended and started again.
    int pingTimeoutMs = 10000;
    // Converted files kept in the cache (the oldest go first).
    int cacheEntries = 300;
    // Called with LibreOffice's process group when it is ready for a job and
    // the job is about to be sent (tests make it hang or crash there).
    std::function<void(qint64 processGroup)> beforeJob;
};
