// platform/imaging/kit_file_source.h
//
// One image file opened once for every question asked of it. The descriptor stays open while
// the source lives, and what was read is kept: a prefix from the start of the file, grown
// only by bytes not read yet, and whole blocks further on that a seeking reader asked for.
// So the signature, the information, the stamp and the pixels of one file cost one open and
// one read of each byte. The path entry points of kit_file.h make a source for each call;
// a caller that asks several things of one file makes it once and uses the forms below.
//
// A source belongs to one thread at a time (no lock): it is a load's private state.
#pragma once

#include "platform/imaging/kit_file.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class KitFileSource {
public:
    KitFileSource() = default;
    ~KitFileSource();
    KitFileSource(KitFileSource&& other) noexcept;
    KitFileSource& operator=(KitFileSource&& other) noexcept;
    KitFileSource(const KitFileSource&) = delete;
    KitFileSource& operator=(const KitFileSource&) = delete;

    // KIT_SUCCESS, or the kit's code for a missing, unreadable or non-regular file; on failure
    // nothing is left open. A source that was open is closed first.
    int Open(const char* path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // Bytes of the file when it was opened.
    ULONGLONG Size() const { return m_size; }

    // Makes at least count bytes from the start readable in memory (count 0: the whole file;
    // fewer at its end), reading only what was not read before. KIT_SUCCESS or
    // KIT_ERROR_FILE_READ; KIT_ERROR_NO_MEMORY for more than the kit holds in one block.
    int Ensure(size_t count);
    const BYTE* Data() const { return m_prefix.data(); }
    size_t Available() const { return m_prefix.size(); }
    bool IsWhole() const { return m_prefix.size() >= m_size; }
    // Hands over the bytes read from the start, so that a caller keeping them holds the only
    // copy; the source is left with none of them.
    std::vector<BYTE> TakeData() { return std::exchange(m_prefix, {}); }

    // count bytes at offset into buffer, from memory where read before. Returns the bytes
    // copied (fewer at the end of the file) or -1 after a failed read.
    long long ReadAt(ULONGLONG offset, void* buffer, size_t count);
    // count bytes at offset into buffer straight from the file, nothing kept: for a decoder
    // that reads the file once from front to back in small pieces, where keeping them would
    // only copy the whole file into memory. Returns the bytes read (fewer at the end of the
    // file, or where it has shrunk since it was opened) or -1 after a failed read.
    long long ReadThrough(ULONGLONG offset, void* buffer, size_t count);

private:
    static constexpr size_t kBlock = size_t(64) << 10;

    // [from, to) of the file appended to the prefix (from is its present end).
    bool AppendToPrefix(ULONGLONG to);
    const std::vector<BYTE>* Block(ULONGLONG index);

    std::string m_path;
    int m_fd = -1;
    ULONGLONG m_size = 0;
    std::vector<BYTE> m_prefix; // bytes [0, size) of the file
    std::map<ULONGLONG, std::vector<BYTE>> m_blocks; // whole blocks past the prefix, by index
};

// --- The kit's file entry points over a source -------------------------------------------------
// As KitFileInformation, KitLoadFile and KitLoadStamp (kit_file.h), reading through the source.
int KitFileInformationSource(
    KitFileSource& source, KitFileInfo* info, const KitLoadOptions* options);
int KitLoadSource(KitFileSource& source, KitBitmap* bitmap, int bitsPerPixel, int order,
    KitLoadCallback callback, void* userData, const KitLoadOptions* options, KitFileInfo* info);
int KitLoadStampSource(KitFileSource& source, KitBitmap* bitmap, int bitsPerPixel, int order);

// The kit reader whose signature the bytes carry, as a format code of its family (KIT_FMT_JFIF,
// KIT_FMT_PNG, KIT_FMT_BMP, KIT_FMT_TIF, KIT_FMT_PCX, KIT_FMT_WIN_ICO, KIT_FMT_PNM), or 0.
// TGA has no signature and is never named here.
int KitSniffFormat(const BYTE* data, size_t size);
