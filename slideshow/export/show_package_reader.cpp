// slideshow/export/show_package_reader.cpp
//
// Parsing the package's stream forms and reading its tables (show_package_reader.h).
#include "slideshow/export/show_package_reader.h"

#include "platform/win32/kernel/kernel.h"
#include "property_set/property_set.h"
#include "storage/kdstg.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Little-endian reads that refuse to pass the end.
class ByteReader {
public:
    // Null data counts as size 0, so the reads fail before they touch the pointer.
    ByteReader(const BYTE* data, size_t size)
        : m_data(data)
        , m_size(data ? size : 0)
    {
    }
    bool Dword(DWORD& v)
    {
        // Compares with what is left instead of adding to the position. The position never passes
        // the size, so the subtraction cannot wrap. A failed read moves nothing and leaves v
        // alone.
        if (m_size - m_at < 4)
            return false;
        v = static_cast<DWORD>(m_data[m_at]) | (static_cast<DWORD>(m_data[m_at + 1]) << 8)
            | (static_cast<DWORD>(m_data[m_at + 2]) << 16)
            | (static_cast<DWORD>(m_data[m_at + 3]) << 24);
        m_at += 4;
        return true;
    }
    // The caller's buffer must have room for n bytes; on failure nothing is copied.
    bool Bytes(BYTE* out, size_t n)
    {
        if (m_size - m_at < n)
            return false;
        std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    size_t Remaining() const { return m_size - m_at; }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool ReadKey(ByteReader& r, EffectKey& key)
{
    DWORD numeric = 0;
    if (!r.Dword(numeric))
        return false;
    // Starts from a fresh key, then sets the kind, which the stream does not carry. The key may be
    // half filled when a later read fails, so the callers read into a local entry.
    key = EffectKey();
    key.kind = kEffectKindTransform;
    // A nonzero flag is followed by a 4-byte code, 8 bytes in all; a zero flag by a 16-byte
    // identifier, 20 in all.
    if (numeric != 0) {
        DWORD code = 0;
        if (!r.Dword(code))
            return false;
        key.setting.SetCode(static_cast<LONG>(code));
        return true;
    }
    BYTE clsid[16];
    if (!r.Bytes(clsid, sizeof clsid))
        return false;
    std::memcpy(key.setting.data, clsid, sizeof clsid);
    key.setting.numeric = 0;
    return true;
}

// The smallest stored entry: a flag and a code, then five words.
constexpr size_t kMinTransitionEntry = 4 + 4 + 20;

} // namespace

BOOL ParseShowTransitions(const BYTE* data, size_t size, ShowTransitions& out)
{
    ByteReader r(data, size);
    // Everything is read into a local first, so the caller's object stays untouched unless the
    // whole stream parses.
    ShowTransitions read;
    DWORD count = 0;
    if (!r.Dword(read.version) || !r.Dword(read.cycleOrder) || !r.Dword(count))
        return FALSE;
    // Checks the count before the loop trusts it: 60 remaining bytes hold at most 60 / 28 = 2
    // entries, so a count of 3 is refused. Entries with an identifier take 40 bytes, which is why
    // each read below is still checked.
    if (count > r.Remaining() / kMinTransitionEntry)
        return FALSE; // more entries than the bytes can hold
    for (DWORD i = 0; i < count; ++i) {
        ShowTransitionEntry e;
        DWORD zero = 0;
        // Follows the order in which BuildShowTransitions writes. The last word is read only to
        // step over it, and its value is not tested.
        if (!ReadKey(r, e.key) || !r.Dword(e.order) || !r.Dword(e.grain) || !r.Dword(e.delay)
            || !r.Dword(e.direction) || !r.Dword(zero))
            return FALSE;
        read.entries.push_back(e);
    }
    out = std::move(read);
    return TRUE;
}

BOOL ParseItemTransition(const BYTE* data, size_t size, ShowTransitionEntry& out)
{
    ByteReader r(data, size);
    ShowTransitionEntry e;
    DWORD zero = 0;
    // The item form has no order word, so e.order keeps its initial value. The rest matches
    // BuildItemTransition.
    if (!ReadKey(r, e.key) || !r.Dword(e.grain) || !r.Dword(e.delay) || !r.Dword(e.direction)
        || !r.Dword(zero))
        return FALSE;
    out = e;
    return TRUE;
}

BOOL ParseShowGeneral(const BYTE* data, size_t size, ShowGeneral& out)
{
    // LoadFromMemory takes a DWORD length; a larger size would be cut down by the cast below.
    if (!data || size == 0 || size > 0xFFFFFFFFu)
        return FALSE;
    ComPtr<IPropertySet> set;
    if (FAILED(CreatePropertySet(set.GetAddressOf())) || !set)
        return FALSE;
    if (!set->LoadFromMemory(data, static_cast<DWORD>(size)))
        return FALSE;
    ShowGeneral g;
    // The result is ignored on purpose of tolerance: a number that is not in the set does not make
    // the parse fail.
    const auto u32 = [&](const char* key, DWORD& field) { set->TryGetUInt32ByName(key, &field); };
    // Reads into a temporary, so the field changes only when the key is found.
    const auto text = [&](const char* key, CString& field) {
        CString value;
        if (set->TryGetStringByName(key, value))
            field = value;
    };
    u32("ver", g.version);
    g.hasPassword = set->GetBinaryByName("psw", g.password, sizeof g.password);
    // Wipes whatever a failed read may have left, so the block holds data only when hasPassword is
    // set.
    if (!g.hasPassword)
        std::memset(g.password, 0, sizeof g.password);
    text("title", g.title);
    text("author", g.author);
    u32("inside", g.storageMode);
    text("images", g.imagesFolder);
    text("sounds", g.soundsFolder);
    LONGLONG created = 0;
    if (set->TryGetInt64ByName("created", &created))
        g.created = static_cast<ULONGLONG>(created);
    u32("bkmusic", g.playMusic);
    u32("audiocap", g.playItemSounds);
    u32("delay", g.delayMs);
    u32("onend", g.onEnd);
    u32("manual", g.manual);
    u32("random", g.random);
    u32("bkcolor", g.backgroundColor);
    u32("bordersize", g.borderSize);
    u32("bordertype", g.borderType);
    u32("capcolor", g.captionColor);
    u32("capbkcolor", g.captionBackColor);
    u32("capalign", g.captionAlign);
    u32("capmode", g.captionMode);
    u32("capbktrans", g.captionBackAlpha);
    g.hasCaptionFont = set->GetBinaryByName("capfont", &g.captionFont, sizeof g.captionFont);
    // The font comes as raw bytes, so the face name may lack its terminator; the last character is
    // forced to zero. Using sizeof as the index bound is right only while a character is one byte.
    if (g.hasCaptionFont)
        g.captionFont.lfFaceName[sizeof g.captionFont.lfFaceName - 1] = 0;
    else
        g.captionFont = LOGFONT {};
    u32("thumbcx", g.thumbWidth);
    u32("thumbcy", g.thumbHeight);
    u32("showthumbs", g.showThumbs);
    // Reached only after the set has loaded, so a failed parse leaves the caller's object
    // unchanged.
    out = g;
    return TRUE;
}

// --- the reader ------------------------------------------------------------------------------

namespace {

// A value read from a cursor, freeing what the library handed out.
class Value {
public:
    // The value owns what the library returned: text and bytes are freed as task memory, a stream
    // gives back its reference. Use a new Value for each Get, since a second read would overwrite
    // the pointer before it is freed, and do not copy one, or both copies would free it.
    ~Value()
    {
        if (v.type == STGVT_TEXT && v.text)
            CoTaskMemFree(v.text);
        else if (v.type == STGVT_BYTES && v.data)
            CoTaskMemFree(v.data);
        else if (v.type == STGVT_STREAM)
            ComPtr<IUnknown>::Adopt(v.stream).Reset(); // the value's reference
    }
    CString Text() const
    {
        // Any other type, or a null text, reads as an empty string.
        if (v.type != STGVT_TEXT || !v.text)
            return CString();
        const std::string utf8 = glimmora::os::Utf8FromWide(v.text);
        return CString(utf8.c_str());
    }
    std::vector<BYTE> Bytes() const
    {
        std::vector<BYTE> bytes;
        // For a byte block, aux is the number of bytes.
        if (v.type == STGVT_BYTES && v.data)
            bytes.assign(v.data, v.data + v.aux);
        if (v.type == STGVT_STREAM && v.stream) {
            ComPtr<IPageStream> stream;
            // The queried interface has its own reference, released by the ComPtr; the one held in
            // v is released by the destructor.
            if (SUCCEEDED(v.stream->QueryInterface(
                    IID_IPageStream, reinterpret_cast<void**>(stream.GetAddressOf())))) {
                BYTE piece[4096];
                DWORD read = 0;
                // Reads until nothing more comes. With full reads, 10000 bytes arrive as 4096,
                // 4096 and 1808. An error also ends the loop, and the bytes read so far are kept.
                while (SUCCEEDED(stream->Read(piece, sizeof piece, &read)) && read > 0)
                    bytes.insert(bytes.end(), piece, piece + read);
            }
        }
        return bytes;
    }
    TypedValue v {};
};

bool Get(IDbTable* cursor, const char* field, Value& value)
{
    // Only S_OK itself counts as a value; other success codes are treated like a missing one.
    return cursor->GetValue(field, &value.v) == S_OK;
}

} // namespace

struct CShowPackageReader::Impl {
    ComPtr<IDbConnection> connection;

    // Calls row for each record of the table; FALSE when the table cannot be opened.
    BOOL ForEachRecord(LPCSTR table, const std::function<void(IDbTable*)>& row)
    {
        ComPtr<IDbTableSource> source;
        if (FAILED(connection->OpenTable(table, source.GetAddressOf())) || !source)
            return FALSE;
        ComPtr<IDbTable> cursor;
        if (FAILED(source->OpenCursor(cursor.GetAddressOf())) || !cursor)
            return FALSE;
        DWORD count = 0;
        if (FAILED(cursor->GetRecordCount(&count)))
            return FALSE;
        DWORD status = 0, moved = 0;
        cursor->MoveFirst(&status);
        // Bounded twice, by the record count and by the cursor's status, so the loop ends even if
        // the two disagree. An empty table calls row not once and still returns TRUE.
        for (DWORD i = 0; i < count && status == KDSTG_STATUS_OK; ++i) {
            row(cursor.Get());
            // The step to the next record also ends the loop when it reports that it moved by
            // none; otherwise row would see the same record again.
            if (FAILED(cursor->MoveNext(&status, 1, &moved)) || moved == 0)
                break;
        }
        return TRUE;
    }
};

CShowPackageReader::CShowPackageReader() = default;
// Defined here because destroying m_impl needs the complete Impl, which the header does not have.
CShowPackageReader::~CShowPackageReader() = default;

void CShowPackageReader::Close()
{
    m_impl.reset();
}

DWORD CShowPackageReader::Open(LPCSTR path, DWORD baseOffset)
{
    // Closes first, so after a failed Open the reader is closed and not still on the previous
    // package.
    Close();
    if (!path || !*path)
        return ERROR_INVALID_PARAMETER;
    ComPtr<IUnknown> unknown;
    // For a player copy, baseOffset is the packageOffset of its packaged-show record; a package in
    // a file of its own begins at 0.
    const DWORD detail
        = kdStgOpenDBConnection(path, "", GENERIC_READ, baseOffset, unknown.GetAddressOf());
    if (detail != KDSTG_DETAIL_OK)
        return detail;
    // Filled as a local and moved into m_impl only when the connection is there, so the other
    // methods need to test m_impl alone.
    auto impl = std::make_unique<Impl>();
    if (!unknown
        || FAILED(unknown->QueryInterface(
            IID_IDbConnection, reinterpret_cast<void**>(impl->connection.GetAddressOf())))
        || !impl->connection)
        return KDSTG_DETAIL_CANNOT_START;
    m_impl = std::move(impl);
    return KDSTG_DETAIL_OK;
}

BOOL CShowPackageReader::ReadStream(LPCSTR name, std::vector<BYTE>& bytes)
{
    if (!m_impl || !name)
        return FALSE;
    BOOL found = FALSE;
    m_impl->ForEachRecord("T_STREAMS", [&](IDbTable* cursor) {
        Value value;
        // The row function cannot stop the loop, so found makes the later records fall through.
        // The first record with the name wins.
        if (found || !Get(cursor, "F_NAME", value) || value.Text() != name)
            return;
        Value stream;
        // A record whose F_STREAM has no value gives empty bytes and still counts as found. If no
        // record matches, the caller's vector is not changed.
        bytes = Get(cursor, "F_STREAM", stream) ? stream.Bytes() : std::vector<BYTE>();
        found = TRUE;
    });
    return found;
}

BOOL CShowPackageReader::ReadSlides(std::vector<ShowPackageEntry>& slides)
{
    slides.clear();
    if (!m_impl)
        return FALSE;
    return m_impl->ForEachRecord("T_ENTITY", [&](IDbTable* cursor) {
        ShowPackageEntry e;
        const auto text = [&](const char* field, CString& out) {
            Value v;
            if (Get(cursor, field, v))
                out = v.Text();
        };
        const auto number = [&](const char* field, DWORD& out) {
            Value v;
            // The type is checked before i32 is read, because the value's type decides which
            // member is valid. The cast restores numbers above 0x7FFFFFFF that were stored as
            // negative.
            if (Get(cursor, field, v) && v.v.type == STGVT_INT32)
                out = static_cast<DWORD>(v.v.i32);
        };
        const auto bytes = [&](const char* field, std::vector<BYTE>& out) {
            Value v;
            if (Get(cursor, field, v))
                out = v.Bytes();
            // Tells whether there are any bytes, which is how the thumbnail flag is set; the other
            // calls ignore it.
            return !out.empty();
        };
        text("F_PATH", e.path);
        text("F_SOUND_PATH", e.soundPath);
        text("F_CAPTION", e.caption);
        // Goes by the text, so a missing field and an empty caption look the same.
        e.hasCaption = !e.caption.IsEmpty();
        number("F_SIZE", e.size);
        {
            Value v;
            if (Get(cursor, "F_MODIFIED", v) && v.v.type == STGVT_INT64)
                e.modified = static_cast<ULONGLONG>(v.v.i64);
        }
        number("F_FORMAT", e.format);
        number("F_WIDTH", e.width);
        number("F_HEIGHT", e.height);
        number("F_BPP", e.bitsPerPixel);
        bytes("F_TRANSITION", e.transition);
        e.hasThumbnail = bytes("F_THUMB", e.thumbnail);
        bytes("F_IMAGE", e.image);
        bytes("F_SOUND", e.sound);
        {
            Value v;
            // This field is not among those BeginSlides defines; its name comes from the storage
            // library. Without an INT64 value the entry keeps its initial recordId.
            if (Get(cursor, KDSTG_RECORD_ID_FIELD, v) && v.v.type == STGVT_INT64)
                e.recordId = static_cast<ULONGLONG>(v.v.i64);
        }
        slides.push_back(std::move(e));
    });
}

BOOL CShowPackageReader::ReadMusic(std::vector<ShowPackageMusic>& music)
{
    music.clear();
    if (!m_impl)
        return FALSE;
    // The result is dropped because a show without music has no such table: the list stays empty
    // and the method returns TRUE. FALSE means only that no package is open.
    m_impl->ForEachRecord("T_PLAYLIST", [&](IDbTable* cursor) {
        ShowPackageMusic m;
        Value path;
        if (Get(cursor, "F_PATH", path))
            m.path = path.Text();
        Value sound;
        // Present only when the package holds the files; otherwise sound stays empty and the path
        // tells where the music is.
        if (Get(cursor, "F_SOUND", sound))
            m.sound = sound.Bytes();
        music.push_back(std::move(m));
    });
    return TRUE;
}
