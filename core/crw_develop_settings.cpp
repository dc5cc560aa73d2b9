// core/crw_develop_settings.cpp
//
// Defaults and stream form of CrwDevelopSettings. Stream layout (little-endian):
//
//   DWORD version 0x10009 (read, not checked)   DWORD apply mask
//   WORD linear, false colour filter, light source
//   DWORD position X, position Y, colour temperature
//   DWORD n = custom block size (0: none), then n bytes
//   WORD photo effect; WORDs contrast, colour depth, enhance, edge level, edge frequency, gamma
//   96 bytes tone curves
//   WORDs colour matrix, false resolution filter, digital gain, hue, colour space
#include "core/crw_develop_settings.h"

#include "core/archive_values.h"
#include "platform/afx/archive.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"
#include "platform/win32/kernel/byte_order.h"

#include <algorithm>
#include <cstring>

namespace {

using glimmora::ReadDword;
using glimmora::ReadWord;

// Reads exactly `size` bytes or throws; large sizes are read in steps so that a length
// field claiming more than the stream holds fails before much memory is taken.
void ReadExactly(CArchive& ar, std::vector<BYTE>& out, DWORD size)
{
    constexpr DWORD kStep = 64 * 1024;
    out.clear();
    DWORD done = 0;
    while (done < size) {
        const DWORD step = std::min(kStep, size - done);
        out.resize(static_cast<size_t>(done) + step);
        if (ar.Read(out.data() + done, step) != step)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        done += step;
    }
}

} // namespace

CrwDevelopSettings::CrwDevelopSettings()
{
    SetCrwDevelopDefaults(this);
}

void SetCrwDevelopDefaults(CrwDevelopSettings* s)
{
    if (s == nullptr)
        return;
    s->m_dwApplyMask = 0;
    s->m_wLinear = 0;
    s->m_wFalseColorFilter = 1;
    s->m_wLightSource = 255;
    s->m_dwPositionX = 0;
    s->m_dwPositionY = 0;
    s->m_dwColorTemperature = 6400;
    s->FreeCustomBlock();
    s->m_wPhotoEffect = 255;
    s->m_nContrast = 255;
    s->m_nColorDepth = 255;
    s->m_nEnhance = 255;
    s->m_wEdgeLevel = 255;
    s->m_wEdgeFrequency = 255;
    s->m_nGamma = 255;
    // Straight tone curves: three curves at WORD offsets 0, 8 and 16, each through
    // (0x3333, 0x3333) ... (0xCCCC, 0xCCCC); the rest of the table stays zero.
    std::memset(s->m_ToneCurves, 0, sizeof(s->m_ToneCurves));
    for (int curve = 0; curve < 3; ++curve) {
        for (int point = 0; point < 4; ++point) {
            const WORD v = static_cast<WORD>(0x3333 * (point + 1));
            BYTE* at = s->m_ToneCurves + (curve * 8 + point * 2) * 2;
            byte_order::StoreLE16(at, v);
            byte_order::StoreLE16(at + 2, v);
        }
    }
    s->m_wColorMatrix = 0;
    s->m_wFalseResolutionFilter = 0;
    s->m_nDigitalGain = 0;
    s->m_nHue = 255;
    s->m_wColorSpace = 255;
}

BOOL CrwDevelopSettings::SetCustomBlock(const BYTE* data, size_t size)
{
    if (data == nullptr || size < kCrwCustomBlockHeader)
        return FALSE;
    const size_t declared
        = static_cast<size_t>(byte_order::LoadLE32(data + 4)) + kCrwCustomBlockHeader;
    if (declared > size)
        return FALSE;
    m_CustomBlock.assign(data, data + declared);
    return TRUE;
}

void CrwDevelopSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kCrwSettingsVersion << m_dwApplyMask;
        ar << m_wLinear << m_wFalseColorFilter << m_wLightSource;
        ar << m_dwPositionX << m_dwPositionY << m_dwColorTemperature;
        ar << CustomBlockSize();
        if (HasCustomBlock())
            ar.Write(m_CustomBlock.data(), CustomBlockSize());
        ar << m_wPhotoEffect;
        ar << static_cast<WORD>(m_nContrast) << static_cast<WORD>(m_nColorDepth)
           << static_cast<WORD>(m_nEnhance) << m_wEdgeLevel << m_wEdgeFrequency
           << static_cast<WORD>(m_nGamma);
        ar.Write(m_ToneCurves, sizeof(m_ToneCurves));
        ar << m_wColorMatrix << m_wFalseResolutionFilter << static_cast<WORD>(m_nDigitalGain)
           << static_cast<WORD>(m_nHue) << m_wColorSpace;
        return;
    }

    // Read into a copy so that a damaged stream leaves this record whole.
    CrwDevelopSettings r(*this);
    ReadDword(ar); // version: every version so far has this layout
    r.m_dwApplyMask = ReadDword(ar);
    r.m_wLinear = ReadWord(ar);
    r.m_wFalseColorFilter = ReadWord(ar);
    r.m_wLightSource = ReadWord(ar);
    r.m_dwPositionX = ReadDword(ar);
    r.m_dwPositionY = ReadDword(ar);
    r.m_dwColorTemperature = ReadDword(ar);
    const DWORD blockSize = ReadDword(ar);
    r.FreeCustomBlock();
    if (blockSize != 0) {
        std::vector<BYTE> block;
        ReadExactly(ar, block, blockSize);
        // The block's own length field must agree with the size that framed it.
        if (blockSize < kCrwCustomBlockHeader
            || static_cast<size_t>(byte_order::LoadLE32(block.data() + 4)) + kCrwCustomBlockHeader
                != blockSize)
            AfxThrowArchiveException(CArchiveException::generic);
        r.m_CustomBlock = std::move(block);
    }
    r.m_wPhotoEffect = ReadWord(ar);
    r.m_nContrast = static_cast<SHORT>(ReadWord(ar));
    r.m_nColorDepth = static_cast<SHORT>(ReadWord(ar));
    r.m_nEnhance = static_cast<SHORT>(ReadWord(ar));
    r.m_wEdgeLevel = ReadWord(ar);
    r.m_wEdgeFrequency = ReadWord(ar);
    r.m_nGamma = static_cast<SHORT>(ReadWord(ar));
    if (ar.Read(r.m_ToneCurves, sizeof(r.m_ToneCurves)) != sizeof(r.m_ToneCurves))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    r.m_wColorMatrix = ReadWord(ar);
    r.m_wFalseResolutionFilter = ReadWord(ar);
    r.m_nDigitalGain = static_cast<SHORT>(ReadWord(ar));
    r.m_nHue = static_cast<SHORT>(ReadWord(ar));
    r.m_wColorSpace = ReadWord(ar);
    *this = std::move(r);
}

namespace {
// The record's stored form: the one place that names every field that counts.
std::vector<BYTE> StoredForm(const CrwDevelopSettings& settings)
{
    CrwDevelopSettings copy = settings; // storing does not change it; Serialize is not const
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        copy.Serialize(ar);
        ar.Close();
    }
    const auto size = static_cast<size_t>(file.GetLength());
    std::vector<BYTE> bytes(size);
    file.SeekToBegin();
    if (size)
        file.Read(bytes.data(), static_cast<UINT>(size));
    return bytes;
}
} // namespace

BOOL CompareCanonSettings(const CrwDevelopSettings& a, const CrwDevelopSettings& b)
{
    return StoredForm(a) == StoredForm(b);
}
