// core/crw_develop_settings.h
//
// The development parameters of Canon CRW raw pictures: the record, its built-in defaults,
// its stream form (kept with each album item that has settings of its own) and the custom
// white-balance block it owns. The options load and save the process-wide default record
// (core/options.cpp, section "General\CanonLoadParam"); the imaging layer hands a record to
// the raw decoder.
//
// The custom block is {DWORD development type, DWORD length n, n bytes}; its size is n + 8.
// A block is only ever taken when that size fits in the bytes really there.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <vector>

class CArchive;

// Bits of the apply mask: which parameters are handed to the decoder.
enum CrwApplyBit : DWORD {
    kCrwApplyLinear = 0x1,
    kCrwApplyFalseColorFilter = 0x2,
    kCrwApplyWhiteBalance = 0x4,
    kCrwApplyPhotoEffect = 0x8,
    kCrwApplyContrast = 0x10,
    kCrwApplyColorDepth = 0x20,
    kCrwApplyEnhance = 0x40,
    kCrwApplyEdge = 0x80,
    kCrwApplyGamma = 0x100,
    kCrwApplyColorMatrix = 0x200,
    kCrwApplyFalseResolutionFilter = 0x400,
    kCrwApplyDigitalGain = 0x800,
    kCrwApplyHue = 0x1000,
    kCrwApplyColorSpace = 0x2000,
};

inline constexpr size_t kCrwToneCurveBytes = 96;
inline constexpr DWORD kCrwCustomBlockHeader = 8; // development type + length field
inline constexpr DWORD kCrwSettingsVersion = 0x10009;

class CrwDevelopSettings {
public:
    CrwDevelopSettings(); // the built-in defaults
    // Copies are deep: the custom block is copied with the record.
    CrwDevelopSettings(const CrwDevelopSettings&) = default;
    CrwDevelopSettings& operator=(const CrwDevelopSettings&) = default;

    // Stream form: version, mask, the fields in record order, the custom block as a DWORD
    // size (0: none) and its bytes. Throws CArchiveException on a short or damaged stream;
    // the record is then left as it was.
    void Serialize(CArchive& ar);

    // The custom white-balance block, or none.
    bool HasCustomBlock() const { return !m_CustomBlock.empty(); }
    const BYTE* CustomBlock() const
    {
        return m_CustomBlock.empty() ? nullptr : m_CustomBlock.data();
    }
    DWORD CustomBlockSize() const { return static_cast<DWORD>(m_CustomBlock.size()); }
    // Takes a block from `size` stored bytes: FALSE (and the record unchanged) when they are
    // fewer than 8 or fewer than the block's length field + 8. Bytes beyond the block are not
    // taken.
    BOOL SetCustomBlock(const BYTE* data, size_t size);
    void FreeCustomBlock() { m_CustomBlock.clear(); }

    DWORD m_dwApplyMask; // CrwApplyBit set
    WORD m_wLinear; // 1 true, 0 false
    WORD m_wFalseColorFilter; // 1 true, 0 false
    WORD m_wLightSource; // white-balance kind; 0xFFF uses the custom block
    DWORD m_dwPositionX; // white point, with light source 32768
    DWORD m_dwPositionY;
    DWORD m_dwColorTemperature; // Kelvin, with light source 9
    WORD m_wPhotoEffect;
    SHORT m_nContrast;
    SHORT m_nColorDepth;
    SHORT m_nEnhance;
    WORD m_wEdgeLevel;
    WORD m_wEdgeFrequency; // handed over with the edge level
    SHORT m_nGamma; // 1 hands the tone-curve table to the decoder
    BYTE m_ToneCurves[kCrwToneCurveBytes]; // three curves of four (x, y) WORD pairs, LE
    WORD m_wColorMatrix;
    WORD m_wFalseResolutionFilter; // 1 true, 0 false
    SHORT m_nDigitalGain; // -20..20
    SHORT m_nHue;
    WORD m_wColorSpace;

private:
    std::vector<BYTE> m_CustomBlock; // empty: none; else n + 8 bytes
};

// The built-in defaults; frees the custom block. A null record is ignored.
void SetCrwDevelopDefaults(CrwDevelopSettings* settings);

// TRUE when two records would develop a picture alike: every stored field and the custom
// block byte for byte (two records without a block are alike, one with and one without are
// not).
BOOL CompareCanonSettings(const CrwDevelopSettings& a, const CrwDevelopSettings& b);
