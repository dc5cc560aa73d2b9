// player/engine/player_helpers.cpp
//
// File times and sizes as text, and trimming. The dates come from the core's locale-aware
// formatter, so the player and the album program show the same dates.
#include "player/engine/player_helpers.h"

#include "core/display_texts.h"

#include <cstring>

// Turns file times and byte counts into display text and trims characters off one end of a text.
// The three functions keep no state, and each writes its result into the caller's CString.
void FormatFileTime(const FILETIME* time, DWORD flags, CString& text)
{
    if (!time)
        return;
    const DWORD local = (flags & PFT_LOCAL) ? FTT_LOCAL : 0;
    if (flags & (PFT_SHORTDATE | PFT_LONGDATE)) {
        const DWORD kind = (flags & PFT_LONGDATE) ? (FTT_DATE | FTT_LONGDATE) : FTT_DATE;
        CString date = FormatFileTimeText(*time, kind | local);
        // Leaving here skips the time too, so a failed date never ends up as a lone clock time.
        if (date.IsEmpty())
            return;
        text = date;
    }
    if (flags & PFT_TIME) {
        CString clock = FormatFileTimeText(
            *time, FTT_TIME | local | ((flags & PFT_SECONDS) ? FTT_SECONDS : 0));
        if (clock.IsEmpty())
            return;
        // Without a date flag, text still holds what the caller passed in, and the time goes
        // behind it.
        if (!text.IsEmpty())
            text += ' ';
        text += clock;
    }
}

void FormatFileSize(ULONGLONG count, BYTE exact, CString& text)
{
    // The unit is chosen before rounding: 1536 gives "1.5 KB", and 1048575 still gives "1024.0
    // KB".
    if (exact)
        text.Format("%llu", static_cast<unsigned long long>(count));
    else if (count < 1024)
        text.Format("%u bytes", static_cast<unsigned>(count));
    else if (count < 1048576)
        text.Format("%.1f KB", static_cast<double>(count) / 1024.0);
    else
        text.Format("%.1f MB", static_cast<double>(count) / 1048576.0);
}

void TrimChars(CString& text, BOOL fromStart, LPCSTR set)
{
    if (!set || !*set)
        return;
    if (fromStart)
        text.TrimLeft(set);
    else
        text.TrimRight(set);
}
