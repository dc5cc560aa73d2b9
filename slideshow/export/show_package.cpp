// slideshow/export/show_package.cpp
//
// The content of a show package (show_package.h): the streams' bytes, the tables and their
// records through the storage library's connection, and the packaged-show record of a
// player copy.
#include "slideshow/export/show_package.h"

#include "platform/win32/kernel/kernel.h"
#include "property_set/property_set.h"
#include "storage/kdstg.h"

#include <cstring>
#include <string>

using namespace slideshow_forms;

namespace {

// Field types and the third parameter of the package's field definitions: 4 on every
// table's first field, 0 on the others.
FieldDefinition Field(const char* name, DWORD type, bool first)
{
    // The last member, more, starts at 1 to say that another definition follows. CreateTable gets
    // only a bare pointer to the array, so a list has to pass through EndFields before it is
    // handed over.
    return FieldDefinition { name, type, 0, 0, first ? 4u : 0u, 1 };
}

// Clears the more flag of the final definition, which is what ends the list. Call it after the
// last push_back: a field added later would sit behind a definition that already says nothing
// follows.
void EndFields(std::vector<FieldDefinition>& fields)
{
    if (!fields.empty())
        fields.back().more = 0;
}

// Only STGVT_INT64 fills i64; any other type is narrowed into i32. A DWORD above 0x7FFFFFFF keeps
// its 32 bits that way: 0xFFFFFFFF is stored as -1, and the reader's cast back to DWORD restores
// it.
TypedValue IntValue(DWORD type, LONGLONG v)
{
    TypedValue tv {};
    tv.type = type;
    if (type == STGVT_INT64)
        tv.i64 = v;
    else
        tv.i32 = static_cast<LONG>(v);
    return tv;
}

TypedValue BytesValue(const std::vector<BYTE>& bytes)
{
    // The value borrows the vector's memory, so the vector must outlive each use of it. An empty
    // vector gives a null pointer with a length of 0. The const_cast is there only because the
    // data member is not const.
    TypedValue tv {};
    tv.type = STGVT_BYTES;
    tv.aux = static_cast<DWORD>(bytes.size());
    tv.data = bytes.empty() ? nullptr : const_cast<BYTE*>(bytes.data());
    return tv;
}

HRESULT SetText(IDbRecord* record, const char* field, const CString& text)
{
    // The package holds UTF-16 text while the program's strings are UTF-8. The converted string
    // must stay in a named variable until SetValue returns, since the value only points into it.
    std::u16string wide
        = glimmora::os::WideFromUtf8(std::string_view(text.GetString(), text.GetLength()));
    TypedValue tv {};
    tv.type = STGVT_TEXT;
    tv.text = wide.data();
    return record->SetValue(field, &tv);
}

HRESULT SetInt(IDbRecord* record, const char* field, DWORD type, LONGLONG v)
{
    const TypedValue tv = IntValue(type, v);
    return record->SetValue(field, &tv);
}

HRESULT SetBytes(IDbRecord* record, const char* field, const std::vector<BYTE>& bytes)
{
    // Serves BLOB fields and STREAM fields alike: F_THUMB, F_IMAGE and F_SOUND are defined as
    // streams but are handed over here as a byte block.
    const TypedValue tv = BytesValue(bytes);
    return record->SetValue(field, &tv);
}

// A stream made by the record, filled with the bytes and set as the field's value.
HRESULT SetStream(IDbRecord* record, const char* field, const std::vector<BYTE>& bytes)
{
    ComPtr<IPageStream> stream;
    HRESULT hr = record->CreateStream(stream.GetAddressOf());
    // A call that succeeds but yields no stream is turned into E_FAIL, so callers need to test
    // nothing but the HRESULT.
    if (FAILED(hr) || !stream)
        return FAILED(hr) ? hr : E_FAIL;
    // Without bytes the write is skipped, but the empty stream is still set below, so the field
    // does get a value.
    if (!bytes.empty()) {
        DWORD written = 0;
        hr = stream->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written);
        // A short write counts as a failure even when the call itself succeeded; otherwise a
        // truncated stream would be saved as if it were whole.
        if (FAILED(hr) || written != bytes.size())
            return FAILED(hr) ? hr : E_FAIL;
    }
    TypedValue tv {};
    tv.type = STGVT_STREAM;
    // Passes the pointer without giving up this function's own reference, which the ComPtr
    // releases on return.
    tv.stream = stream.Get();
    return record->SetValue(field, &tv);
}

// The effect table's timing for a key: grain 1 and delay 0 when it has no entry.
void TableTiming(const EffectTable& table, const EffectKey& key, DWORD& grain, DWORD& delay)
{
    // The defaults go in before the search, so both outputs are defined even when the table is
    // empty. The first matching entry wins.
    grain = 1;
    delay = 0;
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        const EffectEntry* entry = table.GetAt(i);
        if (SameEffect(entry->key, key)) {
            grain = entry->grain;
            delay = entry->delay;
            return;
        }
    }
}

// Writes the flag that tells which form follows, then either the code or the raw identifier bytes.
// ReadKey in the reader takes them back in this order, so both must change together. The key's
// kind is not stored; ReadKey sets it to kEffectKindTransform, which fits because the callers
// leave kit effects out.
void StoreKeyIdentity(CArchive& ar, const EffectKey& key)
{
    ar << key.setting.numeric;
    if (key.IsNumeric())
        ar << static_cast<DWORD>(key.GetCode());
    else
        ar.Write(key.setting.data, sizeof key.setting.data);
}

} // namespace

// --- stream contents -------------------------------------------------------------------------

std::vector<BYTE> BuildShowGeneral(const CSlideShowProfile& profile,
    const ShowPackageSettings& settings, const BYTE* passwordBlock)
{
    ComPtr<IPropertySet> set;
    if (FAILED(CreatePropertySet(set.GetAddressOf())) || !set)
        return {};
    const CSlideShowSettings& s = profile.settings;
    // A screen saver gets no thumbnails even when they were asked for. BeginSlides and AddSlide
    // test the same pair of settings, which keeps the sizes stored here in step with the F_THUMB
    // field.
    const bool thumbs = settings.includeThumbnails && !settings.createScreenSaver;
    const bool subfolders = settings.storageMode == kStoreInSubfolders;
    set->SetUInt32ByName("ver", kSlideshowRecordVersion);
    // The key is left out entirely for a show without a password, because ParseShowGeneral takes
    // hasPassword from whether it can read this key. The pointer must give 128 readable bytes.
    if (passwordBlock)
        set->SetBinaryByName("psw", passwordBlock, 128);
    set->SetStringByName("title", settings.titleText, -1);
    set->SetStringByName("author", settings.authorText, -1);
    set->SetUInt32ByName("inside", settings.storageMode);
    // The folder names matter only when the files lie beside the package. In the other modes the
    // keys are still written, with empty text.
    set->SetStringByName("images", subfolders ? settings.imagesFolder.GetString() : "", -1);
    set->SetStringByName("sounds", subfolders ? settings.soundsFolder.GetString() : "", -1);
    // The 64-bit time is passed as its low half, then its high half: 0x0000000200000005 goes in as
    // 5 and 2.
    set->SetInt64ByName("created", static_cast<DWORD>(settings.createdTime),
        static_cast<DWORD>(settings.createdTime >> 32));
    set->SetUInt32ByName("bkmusic", profile.playMusic);
    set->SetUInt32ByName("audiocap", profile.playItemSounds);
    set->SetUInt32ByName("delay", profile.delayMs);
    set->SetUInt32ByName("onend", profile.loop);
    // Only the low 16 bits are kept, so 0x00010001 is stored as 1.
    set->SetUInt32ByName("manual", s.manualAdvance & 0xFFFF);
    // The stored flag is the inverse of the profile's: a sequentialOrder of 0 gives 1, and any
    // other value gives 0.
    set->SetUInt32ByName("random", profile.sequentialOrder == 0 ? 1 : 0);
    set->SetUInt32ByName("bkcolor", profile.backgroundColor);
    set->SetUInt32ByName("bordersize", s.imageMargin);
    set->SetUInt32ByName("bordertype", s.imageBorder);
    set->SetUInt32ByName("capcolor", s.captionTextColor);
    // 0xFFFFFFFF stands for a caption without a background. It cannot be mistaken for a plain RGB
    // colour, whose top byte is zero.
    set->SetUInt32ByName("capbkcolor", s.captionBackground ? s.captionBackColor : 0xFFFFFFFF);
    set->SetUInt32ByName("capalign", s.captionVAlign);
    set->SetUInt32ByName("capmode", s.captionOverImage);
    set->SetUInt32ByName("capbktrans", s.captionBackAlpha);
    // The font is stored as the raw bytes of the structure, so the reader has to use the same
    // LOGFONT layout and size.
    set->SetBinaryByName("capfont", &s.captionFont.lf, sizeof(LOGFONT));
    set->SetUInt32ByName("thumbcx", thumbs ? settings.thumbWidth : 0);
    set->SetUInt32ByName("thumbcy", thumbs ? settings.thumbHeight : 0);
    set->SetUInt32ByName("showthumbs", settings.showThumbnails ? 1 : 0);

    // The size is asked for only after the last property is set, because the buffer must hold the
    // complete set. A size of zero or a failed save gives an empty vector, the same result as when
    // no set could be made.
    std::vector<BYTE> bytes(set->GetSaveSize());
    if (bytes.empty() || !set->SaveToMemory(bytes.data(), static_cast<DWORD>(bytes.size())))
        return {};
    return bytes;
}

std::vector<BYTE> BuildShowTransitions(const CSlideShowProfile& profile)
{
    const CEffectSet& effect = profile.settings.imageEffect;
    // The entries are gathered first because their number is written ahead of them. The pointers
    // lead into the profile's own map, which must not change until the bytes are built.
    std::vector<const EffectParamMap::Entry*> checked;
    // Kit effects are passed over, as are entries without parameters and those whose checked value
    // is anything other than exactly 1.
    for (const auto& [text, entry] : effect.paramMap.Entries()) {
        if (entry.key.kind != kEffectKindKit && entry.params && entry.params->checked == 1)
            checked.push_back(&entry);
    }
    return StoreToBytes([&](CArchive& ar) {
        // Three words open the stream: version, cycle order and entry count. With two numeric keys
        // the whole stream takes 12 + 2 * 28 = 68 bytes.
        ar << kSlideshowRecordVersion << effect.cycleOrder << static_cast<DWORD>(checked.size());
        for (const EffectParamMap::Entry* entry : checked) {
            DWORD grain = 1, delay = 0;
            TableTiming(profile.effectTable, entry->key, grain, delay);
            StoreKeyIdentity(ar, entry->key);
            // The order of these words is the format that ParseShowTransitions reads. The closing
            // zero is read and dropped there, but it has to be present for the next entry to start
            // at the right place.
            ar << entry->params->order << grain << delay << entry->params->direction
               << static_cast<DWORD>(0);
        }
    });
}

std::vector<BYTE> BuildItemTransition(const EffectTable& table, const CSlideShowProfile& item)
{
    const CEffectSet& effect = item.settings.imageEffect;
    // The empty result is a signal: AddSlide sets F_TRANSITION only when there are bytes.
    if (effect.key.kind == kEffectKindKit)
        return {};
    DWORD grain = 1, delay = 0;
    TableTiming(table, effect.key, grain, delay);
    // May find no parameters for the key; the direction is then written as 0.
    const EffectParams* params = effect.LookupEffectParams(effect.key);
    return StoreToBytes([&](CArchive& ar) {
        StoreKeyIdentity(ar, effect.key);
        // Unlike an entry of the show's list, this form has no order word. A numeric key therefore
        // takes 8 + 16 = 24 bytes here, against 28 in the list, and the two parsers are not
        // interchangeable.
        ar << grain << delay << (params ? params->direction : 0) << static_cast<DWORD>(0);
    });
}

// --- the writer ------------------------------------------------------------------------------

struct CShowPackageWriter::Impl {
    // Members are destroyed in reverse order, so standing first means the connection is released
    // after the table that was opened through it.
    ComPtr<IDbConnection> connection;
    // Null until BeginSlides succeeds, and AddSlide refuses to work while it is.
    ComPtr<IDbTableSource> entities;
    // A copy taken by BeginSlides. WriteMusic reads the storage mode from it too, so BeginSlides
    // has to come first when the music belongs inside the package; until then the default mode,
    // subfolders, applies.
    ShowPackageSettings settings;
};

CShowPackageWriter::~CShowPackageWriter()
{
    Close();
}

void CShowPackageWriter::Close()
{
    // Deleting null does nothing, so Close may be called repeatedly and before Create. With the
    // pointer cleared, the write methods return E_FAIL until the next successful Create.
    delete m_impl;
    m_impl = nullptr;
}

DWORD CShowPackageWriter::Create(LPCSTR path)
{
    // Drops any package still open, so a failing Create leaves the writer closed rather than
    // attached to the earlier file.
    Close();
    if (!path || !*path)
        return ERROR_INVALID_PARAMETER;
    ComPtr<IStgElement> root;
    DWORD detail = kdStgCreateFile(path, KDSTG_DEFAULT_PAGE_SIZE, root.GetAddressOf());
    if (detail != KDSTG_DETAIL_OK)
        return detail;
    if (!root)
        return KDSTG_DETAIL_CANNOT_START;
    root = nullptr; // everything is written through the connection

    ComPtr<IUnknown> unknown;
    // Opens the new file a second time, now as a database. The 0 is the offset at which the
    // package begins; the reader passes its own offset in that place.
    detail
        = kdStgOpenDBConnection(path, "", GENERIC_READ | GENERIC_WRITE, 0, unknown.GetAddressOf());
    if (detail != KDSTG_DETAIL_OK)
        return detail;
    ComPtr<IDbConnection> connection;
    if (!unknown
        || FAILED(unknown->QueryInterface(
            IID_IDbConnection, reinterpret_cast<void**>(connection.GetAddressOf())))
        || !connection)
        return KDSTG_DETAIL_CANNOT_START;
    // Set only once the connection is in hand, so each error return above leaves m_impl null.
    m_impl = new Impl;
    m_impl->connection = std::move(connection);
    return KDSTG_DETAIL_OK;
}

HRESULT CShowPackageWriter::WriteStreams(const std::vector<BYTE>& general,
    const std::vector<BYTE>* texture, const std::vector<BYTE>& transitions)
{
    if (!m_impl)
        return E_FAIL;
    std::vector<FieldDefinition> fields
        = { Field("F_NAME", STGFT_LONGTEXT, true), Field("F_STREAM", STGFT_STREAM, false) };
    // The 1 passed to CreateTable below is not a field count, as there are two fields here; the
    // list ends where more is 0.
    EndFields(fields);
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    DWORD detail = 0;
    HRESULT hr = m_impl->connection->CreateTable(
        "T_STREAMS", 1, fields.data(), table.GetAddressOf(), &id, &detail);
    if (FAILED(hr) || !table)
        return FAILED(hr) ? hr : E_FAIL;

    struct Entry {
        const char* name;
        const std::vector<BYTE>* bytes;
        // The reader accepts both forms, since Value::Bytes copies a byte block as well as a
        // stream.
        bool asStream; // made by the record (else handed over as a byte block)
    };
    const Entry entries[] = {
        { "S_GENERAL", &general, true },
        { "S_TEXTURE", texture, false },
        { "S_TRANSITIONS", &transitions, true },
    };
    for (const Entry& e : entries) {
        // Without a texture there is no S_TEXTURE record at all. An empty general or transitions
        // vector, by contrast, still gets its record with an empty stream.
        if (!e.bytes)
            continue;
        ComPtr<IDbRecord> record;
        if (FAILED(table->CreateRecord(record.GetAddressOf())) || !record)
            continue; // that record is missing; the next one follows
        hr = SetText(record.Get(), "F_NAME", e.name);
        if (SUCCEEDED(hr))
            hr = e.asStream ? SetStream(record.Get(), "F_STREAM", *e.bytes)
                            : SetBytes(record.Get(), "F_STREAM", *e.bytes);
        // The values reach the table only through Save, so a record whose name or bytes could not
        // be set is dropped unsaved. Such a failure ends the method, while a record that could not
        // be created is only passed over.
        if (SUCCEEDED(hr))
            hr = record->Save();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CShowPackageWriter::BeginSlides(const ShowPackageSettings& settings)
{
    if (!m_impl)
        return E_FAIL;
    // Kept before the table is made, because AddSlide must decide by the same settings that choose
    // the fields here.
    m_impl->settings = settings;
    std::vector<FieldDefinition> fields = {
        Field("F_PATH", STGFT_LONGTEXT, true),
        Field("F_SOUND_PATH", STGFT_LONGTEXT, false),
        Field("F_CAPTION", STGFT_LONGTEXT, false),
        Field("F_SIZE", STGFT_INT32, false),
        Field("F_MODIFIED", STGFT_INT64, false),
        Field("F_FORMAT", STGFT_INT32, false),
        Field("F_WIDTH", STGFT_INT32, false),
        Field("F_HEIGHT", STGFT_INT32, false),
        Field("F_BPP", STGFT_INT32, false),
    };
    // Each optional group of fields has its counterpart condition in AddSlide. Change them
    // together, or a slide may set a field that the table does not have.
    if (settings.perItemSettings) {
        fields.push_back(Field("F_TRANSITION", STGFT_BLOB, false));
        fields.push_back(Field("F_BK_TEXTURE", STGFT_STREAM, false));
    }
    if (settings.includeThumbnails && !settings.createScreenSaver)
        fields.push_back(Field("F_THUMB", STGFT_STREAM, false));
    if (settings.storageMode == kStoreInPackage) {
        fields.push_back(Field("F_IMAGE", STGFT_STREAM, false));
        fields.push_back(Field("F_SOUND", STGFT_STREAM, false));
    }
    // Has to follow the optional fields: the list ends at F_BPP when no option is on, and at
    // F_SOUND when the package holds the files.
    EndFields(fields);
    ULONGLONG id = 0;
    DWORD detail = 0;
    // Releases the table of an earlier BeginSlides, so the null test at the end speaks only for
    // this call.
    m_impl->entities = nullptr;
    const HRESULT hr = m_impl->connection->CreateTable(
        "T_ENTITY", 5, fields.data(), m_impl->entities.GetAddressOf(), &id, &detail);
    return FAILED(hr) ? hr : (m_impl->entities ? S_OK : E_FAIL);
}

HRESULT CShowPackageWriter::AddSlide(const ShowPackageSlide& slide)
{
    if (!m_impl || !m_impl->entities)
        return E_FAIL;
    const ShowPackageSettings& settings = m_impl->settings;
    ComPtr<IDbRecord> record;
    HRESULT hr = m_impl->entities->CreateRecord(record.GetAddressOf());
    if (FAILED(hr) || !record)
        return FAILED(hr) ? hr : E_FAIL;
    IDbRecord* r = record.Get();
    // From here on each step runs only if the ones before it succeeded. The first error skips the
    // rest, Save included, so no partly filled slide is stored.
    hr = SetText(r, "F_PATH", slide.path);
    if (SUCCEEDED(hr))
        hr = SetText(r, "F_SOUND_PATH", slide.soundPath);
    // Without a caption the field is left unset. ReadSlides judges by the text alone, so an empty
    // caption reads back as none.
    if (SUCCEEDED(hr) && slide.hasCaption)
        hr = SetText(r, "F_CAPTION", slide.caption);
    if (SUCCEEDED(hr))
        hr = SetInt(r, "F_SIZE", STGVT_INT32, slide.size);
    // The only 64-bit number of a slide. ReadSlides checks the stored type, so this field must
    // stay INT64 and the other numbers INT32.
    if (SUCCEEDED(hr))
        hr = SetInt(r, "F_MODIFIED", STGVT_INT64, static_cast<LONGLONG>(slide.modified));
    if (SUCCEEDED(hr))
        hr = SetInt(r, "F_FORMAT", STGVT_INT32, slide.format);
    if (SUCCEEDED(hr))
        hr = SetInt(r, "F_WIDTH", STGVT_INT32, slide.width);
    if (SUCCEEDED(hr))
        hr = SetInt(r, "F_HEIGHT", STGVT_INT32, slide.height);
    if (SUCCEEDED(hr))
        hr = SetInt(r, "F_BPP", STGVT_INT32, slide.bitsPerPixel);
    if (SUCCEEDED(hr) && settings.perItemSettings && !slide.transition.empty())
        hr = SetBytes(r, "F_TRANSITION", slide.transition);
    if (SUCCEEDED(hr) && settings.includeThumbnails && !settings.createScreenSaver
        && slide.hasThumbnail)
        hr = SetBytes(r, "F_THUMB", slide.thumbnail);
    if (SUCCEEDED(hr) && settings.storageMode == kStoreInPackage) {
        // Both fields are set even when their vectors are empty; a slide without sound gets a
        // value of zero bytes.
        hr = SetBytes(r, "F_IMAGE", slide.image);
        if (SUCCEEDED(hr))
            hr = SetBytes(r, "F_SOUND", slide.sound);
    }
    if (SUCCEEDED(hr))
        hr = r->Save();
    return hr;
}

HRESULT CShowPackageWriter::WriteMusic(const std::vector<ShowPackageMusic>& music)
{
    if (!m_impl)
        return E_FAIL;
    // No table is made for a show without music, and ReadMusic treats a table it cannot open as an
    // empty list.
    if (music.empty())
        return S_OK;
    const bool inside = m_impl->settings.storageMode == kStoreInPackage;
    std::vector<FieldDefinition> fields = { Field("F_PATH", STGFT_LONGTEXT, true) };
    if (inside)
        fields.push_back(Field("F_SOUND", STGFT_STREAM, false));
    EndFields(fields);
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    DWORD detail = 0;
    HRESULT hr = m_impl->connection->CreateTable(
        "T_PLAYLIST", 1, fields.data(), table.GetAddressOf(), &id, &detail);
    if (FAILED(hr) || !table)
        return FAILED(hr) ? hr : E_FAIL;
    for (const ShowPackageMusic& m : music) {
        ComPtr<IDbRecord> record;
        if (FAILED(table->CreateRecord(record.GetAddressOf())) || !record)
            continue; // that file is skipped
        hr = SetText(record.Get(), "F_PATH", m.path);
        // The field exists only under this same condition; in the other modes the path alone leads
        // to the file.
        if (SUCCEEDED(hr) && inside)
            hr = SetBytes(record.Get(), "F_SOUND", m.sound);
        if (SUCCEEDED(hr))
            hr = record->Save();
        if (FAILED(hr))
            return hr; // the music list ends here
    }
    return S_OK;
}

// --- packaged-show record --------------------------------------------------------------------

long long FindPackagedShowRecord(const BYTE* data, size_t length)
{
    // The marker is made at run time from its complement: a program that links this code may
    // be the player, whose file must hold the marker's bytes once, in its own record (the copy
    // maker fills in the record behind the first marker of the file). volatile: the compiler
    // must not fold the complement back into the marker's bytes.
    static constexpr BYTE kComplement[8] = { 0x38, 0x6D, 0x1A, 0x4A, 0x12, 0xF8, 0xE5, 0x0C };
    BYTE marker[sizeof kPackagedShowMarker];
    const volatile BYTE* complement = kComplement;
    // Inverting each byte yields kPackagedShowMarker: 0x38 becomes 0xC7 and 0x6D becomes 0x92. A
    // change to the marker in the header needs the matching change to the complement.
    for (size_t i = 0; i < sizeof marker; ++i)
        marker[i] = static_cast<BYTE>(~complement[i]);

    constexpr size_t kRecord = 16;
    // Tested before the subtraction below, which would wrap around to a huge value for data
    // shorter than the 24 bytes of marker and record.
    if (!data || length < sizeof marker + kRecord)
        return -1;
    // The highest start at which marker and record still fit. For 30 bytes it is 30 - 8 - 16 = 6,
    // so positions 0 to 6 are tried.
    const size_t last = length - sizeof marker - kRecord;
    for (size_t i = 0; i <= last; ++i) {
        // The result points behind the marker, at the record itself: a marker found at 100 gives
        // 108.
        if (std::memcmp(data + i, marker, sizeof marker) == 0)
            return static_cast<long long>(i + sizeof marker);
    }
    return -1;
}

BOOL ReadPackagedShowRecord(const BYTE* data, size_t length, PackagedShowRecord& record)
{
    const long long at = FindPackagedShowRecord(data, length);
    // The caller's record is left as it was when no marker is found.
    if (at < 0)
        return FALSE;
    const BYTE* p = data + at;
    DWORD words[4];
    // Put together byte by byte because the record may lie at any address, aligned or not. The low
    // byte comes first: 10 02 00 00 reads as 0x210, which is 528.
    for (int i = 0; i < 4; ++i)
        words[i] = static_cast<DWORD>(p[4 * i]) | (static_cast<DWORD>(p[4 * i + 1]) << 8)
            | (static_cast<DWORD>(p[4 * i + 2]) << 16) | (static_cast<DWORD>(p[4 * i + 3]) << 24);
    record.packaged = words[0];
    record.packageOffset = words[1];
    // The third word is the low half and the fourth the high half: 5 and 1 give 0x100000005.
    record.settingsId = static_cast<ULONGLONG>(words[2]) | (static_cast<ULONGLONG>(words[3]) << 32);
    return TRUE;
}

BOOL WritePackagedShowRecord(BYTE* data, size_t playerLength, const PackagedShowRecord& record)
{
    // The search is limited to the player program, so bytes of a package appended behind it are
    // never taken for the marker.
    const long long at = FindPackagedShowRecord(data, playerLength);
    if (at < 0)
        return FALSE;
    BYTE* p = data + at;
    const DWORD words[4] = { record.packaged, record.packageOffset,
        static_cast<DWORD>(record.settingsId), static_cast<DWORD>(record.settingsId >> 32) };
    // The reverse of ReadPackagedShowRecord, low byte first: 0x12345 becomes 45 23 01 00. The 16
    // bytes are overwritten in place, so the program's length stays the same.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            p[4 * i + b] = static_cast<BYTE>(words[i] >> (8 * b));
    return TRUE;
}
