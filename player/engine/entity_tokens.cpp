// player/engine/entity_tokens.cpp
//
// The caption tokens of a slide: "Entity.File.*", "Entity.Image.*" and "Entity.Data.*"
// turned into text from the slide's record.
#include "player/engine/show_database.h"

#include "player/engine/image_decoders.h"
#include "player/engine/item_path.h"
#include "player/engine/player_helpers.h"

namespace {

// Turns a caption token, already split into parts, into text from the slide's record. ResolveToken
// picks the value by group and then by field, ignoring case, and leaves times, sizes and format
// codes to formatting helpers. Its result says whether the token belongs to "Entity", not whether
// a text was found; value changes only for a known group and field.
FILETIME ToFileTime(ULONGLONG ticks)
{
    // The casts split the 64 bits: 0x0000000100000002 gives a low part of 2 and a high part of 1.
    return FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

void FormatTime(ULONGLONG ticks, DWORD flags, CString& value)
{
    const FILETIME time = ToFileTime(ticks);
    FormatFileTime(&time, flags, value);
}

void FormatFormatName(DWORD format, bool shortName, CString& value)
{
    CString longText, shortText;
    // Both names are fetched and one is kept. A code that no registered decoder knows gives
    // "Unknown" for both, so the caption still shows something.
    GetImageFormatNames(format, nullptr, &longText, &shortText);
    value = shortName ? shortText : longText;
}

} // namespace

BOOL EntityInfo::ResolveToken(const TokenParts& parts, CString& value) const
{
    // FALSE leaves the token free for some other source to resolve.
    if (parts.empty() || parts[0].CompareNoCase("Entity") != 0)
        return FALSE;
    // An Entity token of the wrong length still counts as taken, with value untouched, so a caller
    // that wants it blank must clear value first.
    if (parts.size() != 3)
        return TRUE;
    const CString& group = parts[1];
    const CString& field = parts[2];
    auto is = [](const CString& part, const char* name) { return part.CompareNoCase(name) == 0; };
    if (is(group, "File")) {
        if (is(field, "Path"))
            GetItemPathOrName(file.path, TRUE, value);
        else if (is(field, "Name"))
            GetItemPathOrName(file.path, FALSE, value);
        else if (is(field, "Size"))
            FormatFileSize(file.size, 1, value);
        else if (is(field, "SizeFmt"))
            FormatFileSize(file.size, 0, value);
        else if (is(field, "Created"))
            FormatTime(file.created, PFT_LOCAL | PFT_TIME | PFT_SHORTDATE, value);
        else if (is(field, "Modified"))
            FormatTime(file.modified, PFT_LOCAL | PFT_TIME | PFT_SHORTDATE, value);
        else if (is(field, "CreatedDate"))
            FormatTime(file.created, PFT_LOCAL | PFT_SHORTDATE, value);
        else if (is(field, "ModifiedDate"))
            FormatTime(file.modified, PFT_LOCAL | PFT_SHORTDATE, value);
    } else if (is(group, "Image")) {
        // Names come from the decoder list; the other fields are plain decimal numbers, Size among
        // them, unlike the file's size, which goes through FormatFileSize.
        if (is(field, "Format"))
            FormatFormatName(image.format, false, value);
        else if (is(field, "FormatShort"))
            FormatFormatName(image.format, true, value);
        else if (is(field, "Width"))
            value.Format("%u", image.width);
        else if (is(field, "Height"))
            value.Format("%u", image.height);
        else if (is(field, "Bpp"))
            value.Format("%u", image.bitsPerPixel);
        else if (is(field, "Size"))
            value.Format("%u", image.byteSize);
    } else if (is(group, "Data")) {
        if (is(field, "Caption"))
            value = data.caption;
    }
    return TRUE;
}
