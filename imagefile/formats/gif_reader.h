// imagefile/formats/gif_reader.h
//
// The program's own GIF reader (the kit reads no GIF): the file as a list of blocks, single
// frames decoded by our LZW decoder into packed DIBs in global memory, the animation list of
// an animated file, the file information record, and the comments as metadata.
//
// File layout (GIF87a/89a; only "GIF" is checked): a 13-byte header (signature and version,
// screen width and height, packed byte, background index, aspect), the global colour table,
// then blocks: "!" extensions (label, sub-blocks), "," images (9 descriptor bytes, local
// table, LZW code size, data sub-blocks), ";" the trailer. A sub-block is a length byte and
// that many bytes; a zero length ends the list.
#pragma once

#include "core/image_file_info.h"
#include "imagefile/metadata/exif_fields.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <memory>
#include <string>
#include <vector>

// Parse modes.
inline constexpr int kGifLoadAll = 0; // colour tables and data
inline constexpr int kGifHeaderOnly = 1;
inline constexpr int kGifStructure = 2; // tables and data skipped (information)
inline constexpr int kGifCommentsOnly = 4;

class GifBlock {
public:
    virtual ~GifBlock() = default;
    virtual BYTE GetKind() const = 0; // the introducer: 44 image, 33 extension
};

class GifImageBlock final : public GifBlock {
public:
    BYTE GetKind() const override { return 44; }

    WORD left = 0, top = 0, width = 0, height = 0;
    BYTE flags = 0; // bit 7 local table, bit 6 interlaced, bits 0-2 table size exponent - 1
    std::vector<BYTE> localTable; // 3 x 2^(n+1) bytes, or empty
    BYTE codeSize = 0;
    std::vector<std::string> data; // each sub-block as its length byte and its bytes
};

class GifExtensionBlock final : public GifBlock {
public:
    BYTE GetKind() const override { return 33; }
    // The NETSCAPE application extension's loop count (its low byte), else 0.
    WORD GetLoopCount() const;
    // For a comment (label 254) its text; returns the length (0 for other labels).
    int GetComment(CString& text) const;

    BYTE label = 0; // 249 graphic control, 254 comment, 255 application
    std::vector<std::string> data;
};

class GifFile {
public:
    // > 0 on success; -1 for an empty path, a file that cannot be read, or a failed parse.
    int Open(LPCTSTR path, int mode, int frame);
    // 1 when the header was read in header mode or at least one image block was read, else -1.
    int Read(const BYTE* bytes, size_t size, int mode, int frame);
    void Clear();
    int CountFrames() const;
    // A DIB of frame index (frame 0 composed onto the logical screen), or null.
    HGLOBAL DecodeFrame(int index) const;
    // 1 with the transparent colour (red low) and the graphic-control word when the frame is
    // transparent, else 0.
    int GetFrameTransparency(int index, COLORREF* colour, DWORD* control) const;
    BOOL GetComments(CString& text) const;
    COLORREF GetBackgroundColour() const;

    const BYTE* Header() const { return m_header; }
    WORD ScreenWidth() const { return WORD(m_header[6] | m_header[7] << 8); }
    WORD ScreenHeight() const { return WORD(m_header[8] | m_header[9] << 8); }
    WORD LoopCount() const { return m_loopCount; }
    std::vector<std::unique_ptr<GifBlock>>& Blocks() { return m_blocks; }
    const GifImageBlock* Frame(int index) const;
    // Decodes one image block (frame 0 flag: composed onto the screen).
    HGLOBAL DecodeBlock(const GifImageBlock& block, bool firstFrame) const;
    // The colour table a block uses and its entry count.
    const std::vector<BYTE>& TableOf(const GifImageBlock& block, int* entries) const;

private:
    CString m_path;
    BYTE m_header[13] = {};
    std::vector<BYTE> m_globalTable;
    WORD m_loopCount = 0;
    std::vector<std::unique_ptr<GifBlock>> m_blocks;
};

struct GifAnimationInfo {
    HKITBITMAPLIST animation = nullptr; // two or more frames
    KitBitmap* bitmap = nullptr; // the frame of a one-frame file
    WORD frameCount = 0;
    WORD loopCount = 0;
    COLORREF background = 0;
};

BOOL IsGifFile(LPCTSTR path);
int ReadGifInfo(LPCTSTR path, CImageFileInfo* info);
int ReadGifPageInfo(LPCTSTR path, int page, CImageFileInfo* info);
int ReadGifInfoForLoadPage(LPCTSTR path, CImageFileInfo* info);
// The same of a file read before (a descriptor's bytes): page 0 the file, n its nth frame.
int ReadGifPageInfoBytes(const BYTE* bytes, size_t size, int page, CImageFileInfo* info);
// 1; -8 empty path; -2 null bitmap; -9 the frame cannot be read or decoded.
int LoadGifFrame(LPCTSTR path, int frame, KitBitmap* bitmap);
int LoadGifFrameBytes(const BYTE* bytes, size_t size, int frame, KitBitmap* bitmap);
// The largest GIF file the reader takes.
inline constexpr size_t kMaxGifFileSize = size_t(256) << 20;
// options: the top byte the mode (1: the first frame never transparent; 2: frames that restore
// to the background show the low 24 bits' colour there), the low 24 bits a colour.
int LoadGifAnimation(LPCTSTR path, GifAnimationInfo* info, DWORD options);
HKITBITMAPLIST BuildGifAnimation(GifFile& file, DWORD options);
BOOL SetDibPaletteEntry(HGLOBAL dib, int index, COLORREF colour);
HRESULT ReadGifComments(LPCTSTR path, CMetaTagList& list);
