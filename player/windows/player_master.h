// player/windows/player_master.h
//
// The player program's application object and entry: one player at a time (the named mutex
// "GlimmoraPlayer"), the command line, the choice of show (the one attached to the program
// itself, else the one named on the command line), and the run. On a display the show plays
// full screen in the player's window (player_frame.h); without one the run is headless: the
// show's items are listed, one line each, and then the show is played as a frame would play
// it (headless_play.h), one line per slide shown.
//
// The command line is a list of words (argv), and a switch is a whole word: a show whose
// path merely contains "/install" or "/silent" is played, never taken for a request to
// install or to remove the player.
//
// Exit codes:
//   0           the show was walked, or could not be opened (the reason is on stderr)
//   1           the command line was carried out (help, installation requests) or no show
//               was named
//   0x800700B7  another player runs
//   0x8000FFFF  an unexpected failure
#pragma once

#include "player/engine/show_source.h"

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdio>
#include <string>
#include <vector>

inline constexpr HRESULT kExitAlreadyRunning = static_cast<HRESULT>(0x800700B7u);
inline constexpr HRESULT kExitUnexpected = static_cast<HRESULT>(0x8000FFFFu);
// A show that was refused (missing, damaged, locked, of another version): a script tells it
// from a show that played, as it tells a usage error (1).
inline constexpr HRESULT kExitRefused = 2;

struct PlayerCommandLine {
    CString showPath; // the one word that is not a switch, surrounding quotes removed
    BOOL screensaver = FALSE;
    BOOL install = FALSE;
    BOOL uninstall = FALSE;
    BOOL silent = FALSE;
    BOOL help = FALSE;
    std::string error; // why the words make no command line (two show paths)
};

PlayerCommandLine ParsePlayerCommandLine(const std::vector<std::string>& words);

class CPlayerMaster {
public:
    CPlayerMaster(FILE* out, FILE* err)
        : m_out(out)
        , m_err(err)
    {
    }

    // 0: go on with Start; 1: the command line has been carried out, the program ends.
    int ProcessCommandLine(const std::vector<std::string>& words);
    // S_OK: the show was played (or refused with its reason); 1: there is no show to play.
    HRESULT Start();
    void Shutdown(BOOL destroyMasterWindow);

    const PlayerCommandLine& CommandLine() const { return m_commandLine; }

private:
    // Opens the show and writes its items; FALSE with the reason on the error stream.
    BOOL WalkShow(const CString& path);
    // A show source for the path given (a player copy's own show whatever it is), and the
    // path it plays; null (said on the error stream) when none can be made.
    ComPtr<IShowSource> MakeSource(const CString& givenPath, CString& path);
    // Plays the show in the player's window until it is closed.
    HRESULT PlayInFrame(const CString& path);

    FILE* m_out;
    FILE* m_err;
    PlayerCommandLine m_commandLine;
};

// The program's entry: the whole run, with the exit code as the result.
int PlayerMain(const std::vector<std::string>& words, FILE* out, FILE* err);
