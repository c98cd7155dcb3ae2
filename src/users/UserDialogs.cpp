/*
 * Keeps the installed TUserDialogs in a file-local pointer. SetUserDialogs swaps it and returns
 * the previous one so the caller can restore it.
 */
#include "UserDialogs.h"

namespace {
TUserDialogs *g_dialogs = nullptr;
} // namespace

TUserDialogs *UserDialogs()
{
    return g_dialogs;
}

TUserDialogs *SetUserDialogs(TUserDialogs *dialogs)
{
    TUserDialogs *previous = g_dialogs;
    g_dialogs = dialogs;
    return previous;
}
