// player/engine/player_settings.h
//
// The player's remembered choices. Player-wide values (the full-screen toolbar, its
// transparency, the caption transparency, the output aspect) and, per show, the playback
// options live in the registry store; a show is known by its settings id (its `created`
// time), so its options follow it across openings and restarts. The screen-saver build keeps
// four values per show in the INI store instead ("delay", "captions", "sound",
// "transitions").
#pragma once

#include "player/engine/show_settings.h"

// The name of a show's options value: the settings id as 16 lower-case hexadecimal digits.
CString ShowSettingsName(ULONGLONG settingsId);

// Loads over settings (after S_GENERAL has been read): each value found replaces its field.
// In INI mode a section without a delay is written from the show's own values instead.
void LoadPlayerSettings(ShowSettings& settings, BOOL iniMode);
// Stores the player-wide values and, with a settings id, the show's options (registry only).
void SavePlayerSettings(const ShowSettings& settings, BOOL iniMode);
