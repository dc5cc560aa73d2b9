// core/image_file_info.cpp
#include "core/image_file_info.h"

#include "platform/afx/archive.h"

#include <cstdio>
#include <cstring>

// The constructor and SerializeBody both rely on this to set every field, since the members have
// no initialisers of their own. A field added to the class has to be reset here too, or it starts
// out undefined.
void CImageFileInfo::Clear()
{
    format = width = height = bitsPerPixel = 0;
    std::memset(compression, 0, sizeof(compression));
    xResolution = yResolution = grayscale = imageSize = fromStamp = kitValue = pageCount = 0;
    filled = 0;
    page = 1;
    kitFlagA = kitFlagB = flags = movieLength = correctionMode = loadResolution = 0;
    std::memset(formatData, 0, sizeof(formatData));
    orientation = 0;
}

// The buffer is one byte longer than the field and zeroed, so the text ends properly even if all
// 20 bytes are in use.
CString CImageFileInfo::GetCompression() const
{
    char text[sizeof(compression) + 1] = {};
    std::memcpy(text, compression, sizeof(compression));
    return CString(text);
}

// Clearing the field first matters because Serialize writes all 20 bytes, not just the text. A
// name of 25 characters is cut to 19, and null leaves the field empty.
void CImageFileInfo::SetCompression(const char* text)
{
    std::memset(compression, 0, sizeof(compression));
    if (text)
        std::strncpy(compression, text, sizeof(compression) - 1);
}

void CImageFileInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kStreamVersion;
        ar << format << width << height << bitsPerPixel;
        ar.Write(compression, sizeof(compression));
        ar << xResolution << yResolution << grayscale << imageSize << filled << page << kitFlagA
           << kitFlagB << flags;
        // These follow flags despite their lower word numbers, because the reader takes them only
        // from version 0x10003 on. The order must match SerializeBody exactly.
        ar << kitValue << pageCount << movieLength;
        ar << correctionMode << loadResolution;
        for (DWORD word : formatData)
            ar << word;
        ar << orientation;
        return;
    }
    DWORD version = 0;
    ar >> version;
    SerializeBody(ar, version);
}

void CImageFileInfo::SerializeBody(CArchive& ar, DWORD version)
{
    // Fields that an older record lacks keep the values set here, so a reused object shows nothing
    // of its former contents.
    Clear();
    ar >> format >> width >> height >> bitsPerPixel;
    char text[sizeof(compression)];
    if (ar.Read(text, sizeof(text)) != sizeof(text))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    std::memcpy(compression, text, sizeof(text));
    // A stored name that fills all 20 bytes would otherwise have no terminator.
    compression[sizeof(compression) - 1] = '\0';
    ar >> xResolution >> yResolution >> grayscale >> imageSize >> filled >> page >> kitFlagA
        >> kitFlagB >> flags;
    if (version >= 0x10003)
        ar >> kitValue >> pageCount >> movieLength;
    else
        filled = 0; // the reader is asked again for what old records lack
    // A record of version 0x10003 with format 15 gets loadResolution 96, while correctionMode and
    // formatData stay 0.
    if (version >= 0x10005) {
        ar >> correctionMode >> loadResolution;
        for (DWORD& word : formatData)
            ar >> word;
    } else if (format == 57) {
        loadResolution = 3;
    } else if (format == 15) {
        loadResolution = 96;
    }
    if (version >= 0x10009)
        ar >> orientation;
}

// Fractions of a second are dropped: 3725999 ms gives 3725 seconds, hence 1 hour, 62 % 60 = 2
// minutes and 5 seconds, "01:02:05". Hours are not wrapped at 24.
CString CImageFileInfo::FormatMovieLength(DWORD milliseconds, BOOL words)
{
    DWORD seconds = milliseconds / 1000;
    DWORD hours = seconds / 3600;
    DWORD minutes = seconds / 60 % 60;
    seconds %= 60;
    char text[64];
    if (hours) {
        if (words)
            std::snprintf(
                text, sizeof(text), "%02u hrs %02u min %02u sec", hours, minutes, seconds);
        else
            std::snprintf(text, sizeof(text), "%02u:%02u:%02u", hours, minutes, seconds);
    } else if (words) {
        std::snprintf(text, sizeof(text), "%02u min %02u sec", minutes, seconds);
    } else {
        std::snprintf(text, sizeof(text), "%02u:%02u", minutes, seconds);
    }
    return CString(text);
}

void CImageFileInfo::GetDurationText(CString& out, BOOL words) const
{
    out = FormatMovieLength(movieLength, words);
}
