// slideshow/model/album_slideshow_media.h
//
// What an album's backup, CD package, restore and path repair see inside the album's
// slideshow settings: the background texture and the music list of its stored profile, and
// the playlists in that list. The album keeps the profile as stored bytes and cannot read
// them itself (this layer sits above it), so the main library's start installs this reading
// into the album documents.
#pragma once

// Installs the reading into the album documents (SetAlbumSlideShowMedia); idempotent.
void InstallAlbumSlideShowMedia();
