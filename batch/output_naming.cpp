// batch/output_naming.cpp
//
// Output names: the three rules of "Construct output filename" and the placement rules.
#include "batch/output_naming.h"

#include "batch/param_bag.h"
#include "core/file_functions.h"
#include "core/path_functions.h"

#include <vector>

void OutputNameRule::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The fields have no names or lengths in the stream, so this order must stay the same as
        // in the loading branch.
        ar << DWORD(0x10009) << mode << prefix << suffix << root << numberLength << findMask
           << replaceMask << zeroes << numberFirst << spareValue << spareText << startNumber;
    } else {
        DWORD version = 0;
        ar >> version >> mode >> prefix >> suffix >> root >> numberLength >> findMask >> replaceMask
            >> zeroes >> numberFirst >> spareValue >> spareText >> startNumber;
    }
}

namespace {

bool IsWild(char c)
{
    return c == '*' || c == '?';
}

// A stretch of the name: matched marks a literal found by the mask, to be replaced, while other
// text is carried over unchanged.
struct Piece {
    CString text;
    bool matched;
};

// The next literal of a mask from pos: wildcards before it are skipped; star tells whether a
// '*' was among them. Returns the literal; pos moves past it.
CString NextLiteral(const CString& mask, int& pos, bool& star)
{
    star = false;
    while (pos < mask.GetLength() && IsWild(mask[pos])) {
        star = star || mask[pos] == '*';
        ++pos;
    }
    const int start = pos;
    while (pos < mask.GetLength() && !IsWild(mask[pos]))
        ++pos;
    return mask.Mid(start, pos - start);
}

// Cuts the name into pieces by the find mask, then swaps the matched pieces for the literals of
// the replace mask in turn. With "IMG*" and "Photo*", the name "IMG_01" splits into matched "IMG"
// and kept "_01" and becomes "Photo_01". The name changes only when TRUE is returned.
bool FindAndReplace(CString& name, const OutputNameRule& rule)
{
    std::vector<Piece> pieces;
    const CString& mask = rule.findMask;
    bool anyMatch = false;
    if (mask == "*") {
        pieces.push_back({ name, true });
        anyMatch = true;
    } else {
        int m = 0; // mask position
        int n = 0; // name position
        // While set, the next literal must stand exactly at n; a '*' before it lets it stand
        // further on.
        bool anchored = true;
        for (;;) {
            if (m < mask.GetLength() && mask[m] == '?') {
                if (n < name.GetLength())
                    pieces.push_back({ name.Mid(n, 1), false });
                // Moves on even past the end of a short name, which is why later uses of n compare
                // it with the length first.
                ++n;
                ++m;
                anchored = true;
                continue;
            }
            // A separate position keeps m on the wildcards, so the test for a closing '*' can
            // still see them.
            int look = m;
            bool star = false;
            const CString literal = NextLiteral(mask, look, star);
            if (star)
                anchored = false;
            if (literal.IsEmpty()) {
                if (m < mask.GetLength() && mask[m] == '*' && n < name.GetLength())
                    pieces.push_back({ name.Mid(n), false });
                break;
            }
            const CString rest = n < name.GetLength() ? name.Mid(n) : CString();
            const int at = rest.Find(literal);
            if (at < 0 || (anchored && at != 0)) {
                if (!rest.IsEmpty())
                    pieces.push_back({ rest, false });
                break;
            }
            // Text a '*' ran over is kept: "*_" on "ab_cd" gives kept "ab", then matched "_".
            if (at > 0)
                pieces.push_back({ rest.Left(at), false });
            pieces.push_back({ literal, true });
            anyMatch = true;
            m = look;
            n += at + literal.GetLength();
            anchored = true;
        }
    }
    if (!anyMatch)
        return false;
    const CString& replace = rule.replaceMask;
    CString result;
    // An empty replace mask counts as a change, since it removes the matched pieces: "IMG_01" with
    // "IMG*" becomes "_01".
    bool changed = replace.IsEmpty();
    int cursor = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (!piece.matched) {
            result += piece.text;
            continue;
        }
        if (cursor >= replace.GetLength())
            continue; // dropped
        if (IsWild(replace[cursor])) {
            ++cursor;
            // Two wildcards in a row use up one matched piece without putting any text in its
            // place.
            if (cursor < replace.GetLength() && IsWild(replace[cursor]))
                continue;
        }
        bool star = false;
        const CString literal = NextLiteral(replace, cursor, star);
        if (literal.IsEmpty())
            break;
        result += literal;
        changed = true;
    }
    if (!changed)
        return false;
    name = result;
    return true;
}

} // namespace

BOOL ApplyOutputNameRule(CString& name, const OutputNameRule& rule, const CParamBag* bag)
{
    // The split is at the first dot, so "a.tar.gz" has the title "a" and keeps ".tar.gz" whatever
    // the rule does.
    const int dot = name.Find('.');
    CString title = dot >= 0 ? name.Left(dot) : name;
    const CString extension = dot >= 0 ? name.Mid(dot) : CString();
    switch (rule.mode) {
    case 0:
        title = rule.prefix + title + rule.suffix;
        break;
    case 1: {
        const DWORD number = rule.startNumber + (bag ? bag->GetDwordOr(kBagIncrement, 0) : 0);
        CString format = "%";
        // With zeroes set and a length of 4 the format becomes "%04lu", so number 7 with root
        // "img" gives "img0007", or "0007img" with the number first.
        if (rule.zeroes)
            format.AppendFormat("0%lu", static_cast<unsigned long>(rule.numberLength));
        format += "lu";
        CString digits;
        digits.Format(format, static_cast<unsigned long>(number));
        title = rule.numberFirst ? digits + rule.root : rule.root + digits;
        break;
    }
    case 2:
        if (!FindAndReplace(title, rule))
            return FALSE;
        break;
    default:
        return FALSE;
    }
    name = title + extension;
    return TRUE;
}

void PlaceInDestFolder(LPCTSTR name, const CParamBag* bag, CString& path)
{
    CString dest;
    // Without a destination folder the path stays as the caller set it.
    if (!bag || bag->GetString(kBagDestFolder, dest) != S_OK)
        return;
    path = dest;
    CString root;
    if (bag->GetDwordOr(kBagRetainFolderStructure, 0)
        && bag->GetString(kBagRootSrcFolder, root) == S_OK) {
        const CString folder = GetFileFolder(name);
        int i = 0;
        // Finds how much of the source folder is the root. For root "/a/src", file
        // "/a/src/x/1.png" and destination "/out", what remains is "x", and the result is
        // "/out/x/1.png".
        while (i < root.GetLength() && i < folder.GetLength() && root[i] == folder[i])
            ++i;
        CString below = folder.Mid(i);
        below.TrimLeft('/');
        if (!below.IsEmpty()) {
            path = CombinePath(dest, below);
            // The subfolder is made now, since saving a file does not create its folder.
            CreateFolderPath(nullptr, path, FALSE, FALSE);
        }
    }
    path = CombinePath(path, GetFileName(name));
}

void AppendPageSuffix(CString& path, DWORD page, DWORD pageCount)
{
    // Pads to the width of the page count, so names sort in page order: page 3 of 12 turns "b.tif"
    // into "b(03).tif".
    DWORD digits = 1;
    for (DWORD n = pageCount; n >= 10; n /= 10)
        ++digits;
    CString format;
    format.Format("(%%0%lulu)", static_cast<unsigned long>(digits));
    CString suffix;
    suffix.Format(format, static_cast<unsigned long>(page));
    const int slash = path.ReverseFind('/');
    const int dot = path.ReverseFind('.');
    // A name that merely starts with a dot has no extension, so its suffix goes at the end.
    // Without a slash the position is -1, and the same test holds.
    if (dot > slash && dot > slash + 1)
        path = path.Left(dot) + suffix + path.Mid(dot);
    else
        path += suffix;
}

void ChangeFileExtension(CString& path, LPCTSTR extension)
{
    // Only a dot of the file name starts an extension: a dot in a folder's name (the data
    // folders live below "~/.local") or a name's leading dot is kept.
    const int slash = path.ReverseFind('/');
    const int dot = path.ReverseFind('.');
    if (dot > slash + 1)
        path = path.Left(dot);
    // The dot is added here, so the extension must come without one: "b.png" with "jpg" gives
    // "b.jpg".
    path += ".";
    path += extension;
}
