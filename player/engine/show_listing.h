// player/engine/show_listing.h
//
// Opening a show's content: S_GENERAL into ShowSettings, every T_ENTITY record with the item
// path the player reads its picture from, and the music list. The package is outside data:
//   - a stream is read only up to the bytes the container holds (its declared length too);
//   - the background picture and the transition list are bounded like every stream, and a
//     transition list that ends early or claims more entries than it holds is refused;
//   - a table claiming more records than its container could hold is refused before any
//     record is read, and never sized from its count;
//   - stored paths and folder names that climb out of the show's folder ("..", absolute or
//     drive-rooted paths) are refused, except in a show that links its files at their
//     stored paths, where full paths are what it stores.
// A refusal gives E_FAIL and a message a person can act on; nothing is half-filled then.
#pragma once

#include "player/engine/show_database.h"
#include "player/engine/show_settings.h"
#include "player/engine/transition_manager.h"

#include <functional>
#include <string>
#include <vector>

struct ShowItem {
    EntityInfo entity;
    CString itemPath; // kdx:db:<stored>?<id>, or a file on disk
    CString soundItemPath; // empty when the slide has no sound of its own
    std::vector<BYTE> transition; // the slide's own stored transition (F_TRANSITION), or none
};

struct ShowContent {
    ShowSettings settings;
    std::vector<ShowItem> items;
    std::vector<CString> music; // item paths of the background music, in playing order
    std::vector<BYTE> texture; // the background picture's file (S_TEXTURE), or none
    DWORD transitionOrder = kOrderList; // as the show's transition list asks
    std::vector<TransitionEntry> transitions; // the show's list, in key order
};

// The most bytes a slide's own transition may take (seven words and a small property set).
inline constexpr size_t kMaxItemTransitionBytes = 64 * 1024;

// The least a stored record takes in a container; a count above bytes / this is a lie.
inline constexpr ULONGLONG kMinRecordBytes = 16;

// Reads a stream value (an IPageStream reference) whole; FALSE, with a message, when it
// holds more than limit bytes or claims to.
BOOL ReadStreamBytes(IUnknown* stream, DWORD declared, ULONGLONG limit, std::vector<BYTE>& bytes,
    std::string& message);

// Every record of the table in cursor order through visit; E_FAIL with a message for a count
// the container cannot hold (containerBytes / kMinRecordBytes) or a cursor that stops short.
HRESULT WalkTable(IShowTable* table, ULONGLONG containerBytes,
    const std::function<HRESULT(IShowTable*)>& visit, std::string& message);

// The show at showPath (a player copy: containerOffset into the program file), already open
// in database.
HRESULT LoadShowContent(IShowDatabase* database, LPCSTR showPath, DWORD containerOffset,
    ShowContent& content, std::string& message);
