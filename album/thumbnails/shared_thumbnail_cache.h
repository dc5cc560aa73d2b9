// album/thumbnails/shared_thumbnail_cache.h
//
// The desktop's shared thumbnail cache, as file managers and image viewers keep it
// (<cache>/thumbnails: normal 128, large 256, x-large 512 and xx-large 1024 pixels, one PNG
// per picture named by the MD5 of its file:// URI, with the picture's URI and time stamp in
// text chunks). The folder grids take a thumbnail from it instead of decoding the picture when
// its URI, modification time and size still match, and put there the thumbnails they make, so
// a folder seen by another program opens at once here and the other way round. Albums keep
// their own stored thumbnails and never use it.
//
// A file that no reader could decode is noted under fail/glimmora-<version>/ and not tried
// again until its modification time changes (or a version of the readers comes that may read
// it). The cache folder is <GLIMMORA_HOME>/cache when that is set (tests), else
// $XDG_CACHE_HOME, else ~/.cache; the thumbnails folders are made with mode 0700, the files
// 0600, each written beside its place and renamed over it.
#pragma once

#include "platform/imaging/kit.h"

#include <string>

// The file:// URI of an absolute path, escaped as the desktop's libraries escape it (only
// letters, digits and !$&'()*+,-./:=@_~ stay as they are).
std::string SharedThumbnailUri(const std::string& path);
// 32 lower-case hexadecimal digits.
std::string Md5Hex(const std::string& bytes);
// <cache>/thumbnails, whether it exists or not.
std::string SharedThumbnailFolder();

class CSharedThumbnailCache {
public:
    // The size class that serves a grid cell of cx x cy: the smallest that covers its longer
    // side (xx-large above 512).
    CSharedThumbnailCache(LONG cx, LONG cy);

    // The longest side of this class's thumbnails, and its folder's name.
    LONG Pixels() const { return m_pixels; }
    const char* FolderName() const { return m_folder; }

    enum Lookup {
        kMiss, // nothing valid: decode the picture
        kHit, // *bitmap is the thumbnail (free it with FreeThumbnailBitmap)
        kFailed, // a failure noted for this very file: do not try again
    };
    // The thumbnail of path from this class's folder or a larger one, checked against the
    // file as it is now.
    Lookup Find(const std::string& path, KitBitmap** bitmap) const;
    // Writes the thumbnail of path made from picture (fitted into Pixels(); picture itself is
    // not changed); width and height are the picture's whole size. FALSE when it could not
    // be written (nothing is left half-written).
    BOOL Store(const std::string& path, const KitBitmap* picture, LONG width, LONG height) const;
    // Notes that path could not be decoded as it is now.
    BOOL StoreFailure(const std::string& path) const;

    // The file a thumbnail of path has in a size folder ("normal" ...), or in the failure
    // folder when folder is null.
    static std::string ThumbnailPath(const std::string& path, const char* folder);

private:
    const char* m_folder;
    LONG m_pixels;
};
