// fuzz/storage/storage_file_fuzzer.cpp
//
// Storage files are outside data (show packages travel between people and players read them
// from their own program file), so the engine must survive any bytes. The input is written to
// a temporary file, opened read-only as a player opens a package (and then read-write), and
// walked through the public interfaces: every storage, stream, table, record and value that
// can be reached.
// Work per input is bounded so that a hostile file cannot make a run crawl.
#include "platform/ole/com_ptr.h"
#include "storage/kdstg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Field names the engine's own writers use; a mutated catalogue keeps most of them.
const char* const kFieldNames[] = {
    "F_RECORD_ID",
    "F_NAME",
    "F_STREAM",
    "F_PATH",
    "F_SOUND_PATH",
    "F_CAPTION",
    "F_SIZE",
    "F_MODIFIED",
    "F_FORMAT",
    "F_WIDTH",
    "F_HEIGHT",
    "F_BPP",
    "F_TRANSITION",
    "F_BK_TEXTURE",
    "F_THUMB",
    "F_IMAGE",
    "F_SOUND",
    "I16",
    "I32",
    "I64",
    "V4",
    "V8",
    "V4B",
    "T7",
    "T8",
    "S",
    "B",
    "N",
};

constexpr int kMaxDepth = 12;
constexpr int kMaxChildren = 300;
constexpr int kMaxRecords = 300;
constexpr uint32_t kMaxStreamBytes = 1u << 20;

std::string g_path;

void RemoveTempFile()
{
    if (!g_path.empty())
        unlink(g_path.c_str());
}

bool WriteInput(const uint8_t* data, size_t size)
{
    if (g_path.empty()) {
        g_path = "/tmp/kdstg-fuzz-" + std::to_string(getpid()) + ".kds";
        atexit(RemoveTempFile);
    }
    const int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == size;
}

void DrainStream(IPageStream* stream)
{
    char buf[4096];
    uint32_t total = 0;
    while (total < kMaxStreamBytes) {
        DWORD read = 0;
        if (FAILED(stream->Read(buf, sizeof buf, &read)) || read == 0)
            break;
        total += read;
    }
    DWORD position = 0;
    stream->Seek(0, 2, &position);
    stream->Seek(-7, 1, &position);
    stream->Seek(3, 0, &position);
    DWORD read = 0;
    stream->Read(buf, 16, &read);
}

void FreeValue(TypedValue& v)
{
    if (v.type == STGVT_TEXT && v.text)
        CoTaskMemFree(v.text);
    else if (v.type == STGVT_BYTES && v.data)
        CoTaskMemFree(v.data);
    else if (v.type == STGVT_STREAM && v.stream) {
        ComPtr<IPageStream> view;
        if (SUCCEEDED(v.stream->QueryInterface(
                IID_IPageStream, reinterpret_cast<void**>(view.ReleaseAndGetAddressOf())))
            && view) {
            DrainStream(view.Get());
        }
        // A value hands its stream over with one reference.
        ComPtr<IUnknown>::Adopt(v.stream).Reset();
    }
}

void WalkRecord(IDbTable* cursor)
{
    for (const char* field : kFieldNames) {
        TypedValue v {};
        if (SUCCEEDED(cursor->GetValue(field, &v)))
            FreeValue(v);
    }
}

void WalkTable(IDbTableSource* table)
{
    ComPtr<IDbTable> cursor;
    if (FAILED(table->OpenCursor(cursor.ReleaseAndGetAddressOf())) || !cursor)
        return;
    DWORD count = 0;
    cursor->GetRecordCount(&count);
    DWORD status = 0;
    DWORD moved = 0;
    for (int i = 0; i < kMaxRecords; ++i) {
        WalkRecord(cursor.Get());
        if (FAILED(cursor->MoveNext(&status, 1, &moved)) || status != 0)
            break;
    }
    cursor->MovePrevious(&status, 3, &moved);
    cursor->MoveLast(&status);
    cursor->MoveFirst(&status);
    ComPtr<IDbTable> clone;
    if (SUCCEEDED(cursor->Clone(clone.ReleaseAndGetAddressOf())) && clone) {
        WalkRecord(clone.Get());
    }
}

void WalkStorage(IStgElement* element, int depth);

void WalkChild(IStgElement* parent, ULONGLONG id, DWORD kind, int depth)
{
    switch (kind) {
    case STGKIND_STORAGE: {
        ComPtr<IStgElement> child;
        if (SUCCEEDED(parent->OpenStorageById(id, child.ReleaseAndGetAddressOf())) && child) {
            WalkStorage(child.Get(), depth + 1);
        }
        break;
    }
    case STGKIND_STREAM: {
        ComPtr<IStgStream> stream;
        if (FAILED(parent->OpenStreamById(id, stream.ReleaseAndGetAddressOf())) || !stream)
            break;
        char* name = nullptr;
        if (SUCCEEDED(stream->GetName(&name)))
            CoTaskMemFree(name);
        ComPtr<IPageStream> view;
        if (SUCCEEDED(stream->OpenStream(view.ReleaseAndGetAddressOf(), TRUE)) && view) {
            DrainStream(view.Get());
        }
        break;
    }
    case STGKIND_TABLE: {
        char* name = nullptr;
        if (FAILED(parent->GetChildName(id, &name)) || !name)
            break;
        ComPtr<IDbTableSource> table;
        if (SUCCEEDED(parent->OpenTable(name, table.ReleaseAndGetAddressOf())) && table) {
            WalkTable(table.Get());
        }
        CoTaskMemFree(name);
        break;
    }
    default:
        break;
    }
}

void WalkStorage(IStgElement* element, int depth)
{
    if (depth > kMaxDepth)
        return;
    char* name = nullptr;
    if (SUCCEEDED(element->GetName(&name)))
        CoTaskMemFree(name);
    StgEnumEntry entry {};
    if (FAILED(element->BeginEnum(&entry)))
        return;
    for (int i = 0; i < kMaxChildren && entry.kind != STGKIND_NONE; ++i) {
        WalkChild(element, entry.id, entry.kind, depth);
        if (FAILED(element->NextEnum(&entry)))
            break;
    }
    element->EndEnum(&entry);
    // Lookups by name walk the children a second way.
    ComPtr<IStgElement> storage;
    element->OpenStorage("Root", storage.GetAddressOf());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteInput(data, size))
        return 0;
    ComPtr<IStgElement> root;
    if (kdStgOpenFile(g_path.c_str(), 0x80000000u, 0, root.ReleaseAndGetAddressOf()) == 0 && root) {
        WalkStorage(root.Get(), 0);
    }
    // The players' road: a connection and the package's table by name.
    ComPtr<IUnknown> object;
    if (kdStgOpenDBConnection(g_path.c_str(), "", 0x80000000u, 0, object.GetAddressOf()) == 0
        && object) {
        ComPtr<IDbConnection> connection;
        if (SUCCEEDED(object->QueryInterface(
                IID_IDbConnection, reinterpret_cast<void**>(connection.ReleaseAndGetAddressOf())))
            && connection) {
            ComPtr<IDbTableSource> table;
            if (SUCCEEDED(connection->OpenTable("T_STREAMS", table.ReleaseAndGetAddressOf()))
                && table) {
                WalkTable(table.Get());
            }
        }
    }
    // The same bytes opened for reading and writing go through the plain file and the page
    // cache instead of the mapping (the walk may write: a never-opened stream gets a chain).
    if (kdStgOpenFile(g_path.c_str(), 0xC0000000u, 0, root.ReleaseAndGetAddressOf()) == 0 && root) {
        WalkStorage(root.Get(), 0);
    }
    return 0;
}
