// tests/storage/engine/engine_fixture.cpp
#include "tests/storage/engine/engine_fixture.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace glimmora::test::storage {

// Makes storage files through the engine, walks what a reader can reach in them, and reads or
// patches their bytes without the engine. WalkFile opens a file and passes its root to
// WalkStorage, which recurses into child storages and hands tables to WalkTable; one WalkResult
// collects the counts on the way. RawFile::Load has to come before the other raw helpers, since it
// sets the page size and base that turn page numbers into file positions.
ComPtr<IStgElement> MakeFile(const std::string& path, DWORD pageSize)
{
    ComPtr<IStgElement> root;
    const DWORD detail = kdStgCreateFile(path.c_str(), pageSize, root.GetAddressOf());
    EXPECT_EQ(detail, 0u) << path;
    return root;
}

// The detail code is dropped, so a refused open shows only as a null pointer, which the caller
// must check.
ComPtr<IStgElement> OpenStgFile(const std::string& path, DWORD access, DWORD baseOffset)
{
    ComPtr<IStgElement> root;
    kdStgOpenFile(path.c_str(), access, baseOffset, root.GetAddressOf());
    return root;
}

ComPtr<IStgElement> NewStorage(IStgElement* parent, const char* name, DWORD buckets)
{
    ComPtr<IStgElement> child;
    ULONGLONG id = 0;
    DWORD detail = 0;
    // EXPECT_EQ, because gtest's fatal assertions compile only in functions that return void. The
    // caller has to check the pointer.
    EXPECT_EQ(parent->CreateStorage(name, buckets, child.GetAddressOf(), &id, &detail), S_OK)
        << name;
    return child;
}

// A failed ASSERT_EQ leaves only this function, and the calling test runs on. The view is opened
// with 0 for writing, while the readers pass 1.
void NewStream(IStgElement* parent, const char* name, const std::string& bytes)
{
    ComPtr<IStgStream> stream;
    ULONGLONG id = 0;
    DWORD detail = 0;
    ASSERT_EQ(parent->CreateStream(name, stream.GetAddressOf(), &id, &detail), S_OK);
    ComPtr<IPageStream> view;
    ASSERT_EQ(stream->OpenStream(view.GetAddressOf(), 0), S_OK);
    DWORD written = 0;
    ASSERT_EQ(view->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written), S_OK);
    ASSERT_EQ(stream->Commit(), S_OK);
}

// Reads until a call returns less than a full buffer. A 5000-byte stream ends with the first read;
// one of exactly 8192 bytes needs a second read that returns 0.
std::string ReadView(IPageStream* view)
{
    std::string out;
    char buffer[8192];
    for (;;) {
        DWORD got = 0;
        if (FAILED(view->Read(buffer, sizeof buffer, &got)))
            throw std::runtime_error("read failed");
        out.append(buffer, got);
        if (got < sizeof buffer)
            return out;
    }
}

std::string ReadStream(IStgElement* parent, const char* name)
{
    ComPtr<IStgStream> stream;
    if (FAILED(parent->OpenStream(name, stream.GetAddressOf())) || !stream)
        throw std::runtime_error("no stream");
    ComPtr<IPageStream> view;
    if (FAILED(stream->OpenStream(view.GetAddressOf(), 1)) || !view)
        throw std::runtime_error("cannot open");
    return ReadView(view.Get());
}

TypedValue Int32(LONG v)
{
    TypedValue t {};
    t.type = STGVT_INT32;
    t.i32 = v;
    return t;
}

// The value borrows the caller's characters, so they must outlive its use and must not go to
// CoTaskMemFree, unlike text that comes from GetValue.
TypedValue Text(const char16_t* text)
{
    TypedValue t {};
    t.type = STGVT_TEXT;
    t.text = const_cast<WCHAR*>(text);
    return t;
}

void MakeSampleFile(const std::string& path, DWORD pageSize)
{
    ComPtr<IStgElement> root = MakeFile(path, pageSize);
    ASSERT_TRUE(root);
    {
        ComPtr<IStgElement> s = NewStorage(root.Get(), "S");
        ASSERT_TRUE(s);
        NewStream(s.Get(), "inner", "inner bytes");
    }
    // A 4096-byte page holds 4072 bytes of data, so 5000 bytes take two pages, 4072 and 928. Tests
    // that damage or cut the stream's chain rely on the second page.
    std::string big(5000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    NewStream(root.Get(), "st", big);
    const FieldDefinition fields[] = {
        { "F_NAME", STGFT_LONGTEXT, 0, 0, 4, 1 },
        { "F_NUM", STGFT_INT32, 0, 0, 0, 1 },
        { "F_STREAM", STGFT_STREAM, 0, 0, 0, 0 },
    };
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    DWORD detail = 0;
    ASSERT_EQ(root->CreateTable("T", 3, fields, table.GetAddressOf(), &id, &detail), S_OK);
    for (int i = 0; i < 2; ++i) {
        ComPtr<IDbRecord> record;
        ASSERT_EQ(table->CreateRecord(record.GetAddressOf()), S_OK);
        const TypedValue name = Text(i ? u"second" : u"first");
        const TypedValue num = Int32(100 + i);
        ASSERT_EQ(record->SetValue("F_NAME", &name), S_OK);
        ASSERT_EQ(record->SetValue("F_NUM", &num), S_OK);
        const std::string payload(300 + i, static_cast<char>('a' + i));
        TypedValue bytes {};
        bytes.type = STGVT_BYTES;
        bytes.aux = static_cast<DWORD>(payload.size());
        bytes.data = reinterpret_cast<BYTE*>(const_cast<char*>(payload.data()));
        ASSERT_EQ(record->SetValue("F_STREAM", &bytes), S_OK);
        ASSERT_EQ(record->Save(), S_OK);
    }
}

namespace {

HRESULT WalkStorage(IStgElement* element, WalkResult& result, int depth);

// A record counts even if its values could not be read. A field whose GetValue fails is skipped
// without touching hr, while a stream value that fails to read sets E_FAIL and the loop still goes
// on to the next record.
HRESULT WalkTable(IDbTableSource* table, WalkResult& result)
{
    ComPtr<IDbTable> cursor;
    HRESULT hr = table->OpenCursor(cursor.GetAddressOf());
    if (FAILED(hr))
        return hr;
    DWORD count = 0;
    cursor->GetRecordCount(&count);
    for (DWORD i = 0; i < count; ++i) {
        const char* names[] = { "F_NAME", "F_NUM", "F_STREAM", "F_RECORD_ID" };
        for (const char* name : names) {
            TypedValue v {};
            if (FAILED(cursor->GetValue(name, &v)))
                continue;
            if (v.type == STGVT_TEXT)
                CoTaskMemFree(v.text);
            if (v.type == STGVT_BYTES)
                CoTaskMemFree(v.data);
            if (v.type == STGVT_STREAM && v.stream) {
                auto view = ComPtr<IPageStream>::Adopt(static_cast<IPageStream*>(v.stream));
                try {
                    ReadView(view.Get());
                } catch (...) {
                    hr = E_FAIL;
                }
            }
        }
        ++result.records;
        DWORD status = 0, moved = 0;
        cursor->MoveNext(&status, 1, &moved);
        if (status != 0)
            break;
    }
    return hr;
}

HRESULT WalkStorage(IStgElement* element, WalkResult& result, int depth)
{
    // The root is depth 0, so 17 levels are walked before this gives up. Without the limit a
    // storage that holds its own ancestor would recurse until the stack ran out.
    if (depth > 16)
        return E_FAIL;
    StgEnumEntry entry {};
    HRESULT hr = element->BeginEnum(&entry);
    if (FAILED(hr))
        return hr;
    HRESULT first = S_OK;
    for (int guard = 0; entry.kind != STGKIND_NONE && guard < 100000; ++guard) {
        HRESULT step = S_OK;
        char* name = nullptr;
        step = element->GetChildName(entry.id, &name);
        CoTaskMemFree(name);
        if (entry.kind == STGKIND_STORAGE) {
            ComPtr<IStgElement> child;
            step = element->OpenStorageById(entry.id, child.GetAddressOf());
            if (SUCCEEDED(step) && child)
                step = WalkStorage(child.Get(), result, depth + 1);
        } else if (entry.kind == STGKIND_STREAM) {
            ComPtr<IStgStream> stream;
            step = element->OpenStreamById(entry.id, stream.GetAddressOf());
            if (SUCCEEDED(step) && stream) {
                ComPtr<IPageStream> view;
                step = stream->OpenStream(view.GetAddressOf(), 1);
                if (SUCCEEDED(step) && view) {
                    try {
                        ReadView(view.Get());
                        // Counted only once the whole stream has been read. Stream values in table
                        // records are not counted, so the sample gives 2: "inner" and "st".
                        ++result.streams;
                    } catch (...) {
                        step = E_FAIL;
                    }
                }
            }
        } else if (entry.kind == STGKIND_TABLE) {
            // Tables open by name, not by id, and the copy fetched above is already freed.
            char* tableName = nullptr;
            if (SUCCEEDED(element->GetChildName(entry.id, &tableName)) && tableName) {
                ComPtr<IDbTableSource> table;
                step = element->OpenTable(tableName, table.GetAddressOf());
                CoTaskMemFree(tableName);
                if (SUCCEEDED(step) && table)
                    step = WalkTable(table.Get(), result);
            }
        }
        // Only the first failure is kept, and the walk goes on to the siblings so that the counts
        // cover what can still be read.
        if (FAILED(step) && SUCCEEDED(first))
            first = step;
        if (FAILED(element->NextEnum(&entry)))
            break;
    }
    element->EndEnum(&entry);
    return first;
}

} // namespace

// Without a root, hr is E_FAIL and detail holds the code of the open. A failure met later, in the
// walk, leaves detail alone, so tests can tell the two apart.
WalkResult WalkFile(const std::string& path, DWORD access, DWORD baseOffset)
{
    WalkResult result;
    ComPtr<IStgElement> root;
    result.detail = kdStgOpenFile(path.c_str(), access, baseOffset, root.GetAddressOf());
    if (!root) {
        result.hr = E_FAIL;
        return result;
    }
    result.hr = WalkStorage(root.Get(), result, 0);
    return result;
}

RawFile RawFile::Load(const std::string& path, size_t base)
{
    RawFile raw;
    raw.bytes = ReadFileBytes(path);
    raw.base = base;
    // U32 takes a file position, so base is added here and bytes must be filled first. The size is
    // read just once: overwriting the field later does not move PagePos.
    raw.pageSize = raw.U32(base + 12);
    return raw;
}

void RawFile::Save(const std::string& path) const
{
    WriteFileBytes(path, bytes);
}

// A position that reaches past the end reads as 0. memcpy is needed because fields can be
// unaligned, for example behind a name of odd length.
uint32_t RawFile::U32(size_t pos) const
{
    uint32_t v = 0;
    if (pos + 4 <= bytes.size())
        std::memcpy(&v, bytes.data() + pos, 4);
    return v;
}

uint64_t RawFile::U64(size_t pos) const
{
    uint64_t v = 0;
    if (pos + 8 <= bytes.size())
        std::memcpy(&v, bytes.data() + pos, 8);
    return v;
}

void RawFile::PutU32(size_t pos, uint32_t v)
{
    std::memcpy(bytes.data() + pos, &v, 4);
}

void RawFile::PutU64(size_t pos, uint64_t v)
{
    std::memcpy(bytes.data() + pos, &v, 8);
}

// Page n, counted from 1, is bit (n - 1) % 32 of word (n - 1) / 32, and the words run on through a
// page chain. A 4096-byte page holds 1018 words, so page 40000 is bit 31 of word 1249: one step
// along the chain, then word 231 of that page.
bool RawFile::MarkedUsed(uint64_t n) const
{
    const uint64_t wordsPerPage = (pageSize - 24) / 4;
    const uint64_t w = (n - 1) / 32;
    uint64_t page = U64(base + 16);
    for (uint64_t k = 0; k < w / wordsPerPage; ++k)
        page = Next(page);
    return (U32(PagePos(page) + (w % wordsPerPage) * 4) >> ((n - 1) % 32)) & 1u;
}

std::vector<ChildEntry> BucketEntries(const RawFile& raw, uint64_t bucketPage)
{
    std::vector<ChildEntry> out;
    const size_t pos = raw.PagePos(bucketPage);
    // An entry is 24 bytes: kind 4, id 8, first page 8, deleted mark 4. A shorter remainder at the
    // end is ignored.
    for (uint32_t at = 0; at + 24 <= raw.Used(bucketPage); at += 24) {
        ChildEntry e;
        e.kind = raw.U32(pos + at);
        e.id = raw.U64(pos + at + 4);
        e.firstPage = raw.U64(pos + at + 12);
        e.deleted = raw.U32(pos + at + 20);
        out.push_back(e);
    }
    return out;
}

// The name has no padding, so every position after it depends on its length. For table "T" with 3
// buckets the bucket page numbers lie 17, 25 and 33 bytes into the page and the catalogue's page
// number at 41.
RawHeader ReadHeader(const RawFile& raw, uint64_t headerPage, bool table)
{
    RawHeader h;
    const size_t pos = raw.PagePos(headerPage);
    h.bucketCountPos = pos;
    h.buckets = raw.U32(pos);
    h.id = raw.U64(pos + 4);
    h.nameLengthPos = pos + 12;
    const uint32_t length = raw.U32(pos + 12);
    h.name = raw.bytes.substr(pos + 16, length);
    for (uint32_t k = 0; k < h.buckets; ++k)
        h.bucketPages.push_back(raw.U64(pos + 16 + length + 8 * k));
    if (table) {
        h.catalogPos = pos + 16 + length + 8 * h.buckets;
        h.catalogPage = raw.U64(h.catalogPos);
    }
    return h;
}

ChildEntry FindRootChild(const RawFile& raw, const char* name)
{
    const RawHeader root = ReadHeader(raw, raw.U64(raw.base + 24), false);
    for (uint64_t bucket : root.bucketPages) {
        for (const ChildEntry& e : BucketEntries(raw, bucket)) {
            if (e.deleted || e.kind == 0)
                continue;
            std::string childName;
            // A stream's header begins with the name length, while storages and tables put the
            // bucket count and id first, which moves the length to 12.
            const size_t pos = raw.PagePos(e.firstPage);
            if (e.kind == STGKIND_STREAM)
                childName = raw.bytes.substr(pos + 4, raw.U32(pos));
            else
                childName = raw.bytes.substr(pos + 16, raw.U32(pos + 12));
            if (childName == name)
                return e;
        }
    }
    return {};
}

} // namespace glimmora::test::storage
