// fuzz/storage/storage_seeds.cpp
//
// Writes a handful of small storage files made by the engine into the folder it is given:
// a storage tree with streams, a table with every field type (a full and an empty record),
// a stream of a few pages, and a show-like package. Small pages keep the files small, so the
// fuzzer's mutations reach every structure.
#include "fuzz/seed_registry.h"
#include "platform/ole/com_ptr.h"
#include "storage/kdstg.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Cleared by Check on a failure and not set back anywhere here, so one failed step makes MakeSeeds
// return 1 while the remaining files are still written.
bool g_ok = true;

// Reports and carries on instead of stopping, so a caller that needs the object it checked must
// still test it for null afterwards.
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "storage seeds: %s failed\n", what);
        g_ok = false;
    }
}

// Unlinks any file left at the path by an earlier run before creating a new one. After a failed
// create the returned pointer may be null, which is why each Make function tests it and leaves
// early.
ComPtr<IStgElement> NewFile(const std::string& path, DWORD pageSize)
{
    unlink(path.c_str());
    ComPtr<IStgElement> root;
    Check(kdStgCreateFile(path.c_str(), pageSize, root.ReleaseAndGetAddressOf()) == 0 && root,
        "kdStgCreateFile");
    return root;
}

// A null parent is accepted and counted as a failure, so callers may pass on the result of
// NewStorage untested. Empty bytes still go through the open, a zero-length write and the commit.
void WriteStream(IStgElement* parent, const char* name, const std::string& bytes)
{
    ComPtr<IStgStream> stream;
    ULONGLONG id = 0;
    if (!parent || FAILED(parent->CreateStream(name, stream.ReleaseAndGetAddressOf(), &id, nullptr))
        || !stream) {
        Check(false, "CreateStream");
        return;
    }
    ComPtr<IPageStream> view;
    if (SUCCEEDED(stream->OpenStream(view.ReleaseAndGetAddressOf(), FALSE)) && view) {
        DWORD written = 0;
        view->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written);
        Check(stream->Commit() == S_OK, "stream Commit");
    }
}

// The null test on parent comes first in the chain, so a missing parent is reported as a failed
// CreateStorage instead of being dereferenced.
ComPtr<IStgElement> NewStorage(IStgElement* parent, const char* name, DWORD buckets)
{
    ComPtr<IStgElement> child;
    ULONGLONG id = 0;
    Check(parent
            && parent->CreateStorage(name, buckets, child.ReleaseAndGetAddressOf(), &id, nullptr)
                == S_OK
            && child,
        "CreateStorage");
    return child;
}

// Repeatable filler: byte i is the low eight bits of i * 7 + i / 251. Since i * 7 alone repeats
// every 256 bytes, the second term shifts later rounds: byte 0 is 0, while byte 256 is 1792 + 1 =
// 1793, which is stored as 1. Data that ends up in the wrong place can thus be told apart.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

// Nests Shows in Album in the root, with a stream at each of the three levels. The 300 bytes of
// SLIDESHOW are more than twice the page size of 124, and "empty" covers a stream without data.
void MakeTree(const std::string& path)
{
    ComPtr<IStgElement> root = NewFile(path, 124);
    if (!root)
        return;
    ComPtr<IStgElement> a = NewStorage(root.Get(), "Album", 2);
    // Without Album there is nothing to hold Shows; b then stays null and WriteStream records the
    // failure.
    ComPtr<IStgElement> b = a ? NewStorage(a.Get(), "Shows", 3) : nullptr;
    WriteStream(b.Get(), "notes", "a stream in a nested storage");
    WriteStream(a.Get(), "SLIDESHOW", Pattern(300));
    WriteStream(root.Get(), "empty", "");
    ComPtr<IStgElement> doomed;
    ULONGLONG id = 0;
    if (root->CreateStorage("doomed", 1, doomed.ReleaseAndGetAddressOf(), &id, nullptr) == S_OK
        && doomed) {
        // Our own handle is let go before the element is destroyed; from here on the id alone
        // names it.
        doomed.Reset();
        root->DestroyElement(id, nullptr); // leaves a deleted entry behind
    }
}

void MakeTable(const std::string& path)
{
    ComPtr<IStgElement> root = NewFile(path, 256);
    if (!root)
        return;
    // The fuzzer reads fields by the names in its own kFieldNames list, so a field renamed here
    // must be renamed there too, or the walk no longer reads its value.
    const FieldDefinition fields[] = {
        { "I16", STGFT_INT16, 0, 0, 0, 1 },
        { "I32", STGFT_INT32, 0, 0, 0, 1 },
        { "I64", STGFT_INT64, 0, 0, 0, 1 },
        { "V4", STGFT_VALUE4, 0, 2, 0, 1 },
        { "V8", STGFT_VALUE8, 0, 2, 0, 1 },
        { "V4B", STGFT_VALUE4B, 0, 0, 0, 1 },
        { "T7", STGFT_TEXT, 5, 0, 0, 1 },
        { "T8", STGFT_LONGTEXT, 0, 0, 0, 1 },
        { "S", STGFT_STREAM, 0, 0, 0, 1 },
        { "B", STGFT_BLOB, 0, 0, 3, 0 },
    };
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    Check(
        root->CreateTable("T_ALL", 2, fields, table.ReleaseAndGetAddressOf(), &id, nullptr) == S_OK
            && table,
        "CreateTable");
    if (table) {
        ComPtr<IDbRecord> record;
        if (SUCCEEDED(table->CreateRecord(record.ReleaseAndGetAddressOf())) && record) {
            // One value is reused for the whole record: each step changes the type and, where
            // needed, the payload, so the order of these assignments matters.
            TypedValue v {};
            v.type = STGVT_INT16;
            v.i32 = -3;
            record->SetValue("I16", &v);
            v.type = STGVT_INT32;
            v.i32 = 123456;
            record->SetValue("I32", &v);
            v.type = STGVT_INT64;
            v.i64 = -1;
            record->SetValue("I64", &v);
            // Only the type changes for V4, V8 and V4B; they are set from whatever the earlier
            // assignments left in v.
            v.type = STGVT_VALUE4;
            record->SetValue("V4", &v);
            v.type = STGVT_VALUE8;
            record->SetValue("V8", &v);
            v.type = STGVT_VALUE4B;
            record->SetValue("V4B", &v);
            v.type = STGVT_TEXT;
            // The cast is needed because the member is a pointer to non-const; the literal itself
            // must not be written through it.
            v.text = const_cast<WCHAR*>(u"truncated text");
            record->SetValue("T7", &v);
            v.text = const_cast<WCHAR*>(u"long text \u00e9\u00e8");
            record->SetValue("T8", &v);
            const std::string blob = Pattern(40);
            v.type = STGVT_BYTES;
            // aux carries the byte count and must agree with the buffer behind data: 40 here, 600
            // for the stream field. Both strings live until after Save, so the pointers stay valid
            // throughout.
            v.aux = 40;
            v.data = reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()));
            record->SetValue("B", &v);
            const std::string streamBytes = Pattern(600);
            v.aux = 600;
            v.data = reinterpret_cast<BYTE*>(const_cast<char*>(streamBytes.data()));
            // The type is still STGVT_BYTES, so this stream field is filled from plain bytes;
            // MakeShow covers the other way, handing over a stream object.
            record->SetValue("S", &v);
            Check(record->Save() == S_OK, "Save");
        }
        // Asking for the address releases the first record, then the same pointer takes a second
        // one, which is saved without a single SetValue.
        if (SUCCEEDED(table->CreateRecord(record.ReleaseAndGetAddressOf())) && record) {
            Check(record->Save() == S_OK, "Save of an empty record");
        }
    }
}

void MakeStream(const std::string& path)
{
    ComPtr<IStgElement> root = NewFile(path, 512);
    if (!root)
        return;
    // 1500 bytes at a page size of 512 need at least three pages, so the stream has to continue
    // from page to page.
    WriteStream(root.Get(), "pages", Pattern(1500));
}

// Builds the file the way the fuzzer's connection path reads it: through a database connection,
// with a table named T_STREAMS. Another table name would leave that path with nothing to walk in
// this seed.
void MakeShow(const std::string& path)
{
    ComPtr<IStgElement> root = NewFile(path, 4096);
    if (!root)
        return;
    // The creating handle is released before the same path is opened again through the connection.
    root.Reset();
    ComPtr<IUnknown> object;
    if (kdStgOpenDBConnection(path.c_str(), "", 0xC0000000u, 0, object.GetAddressOf()) != 0
        || !object) {
        Check(false, "kdStgOpenDBConnection");
        return;
    }
    ComPtr<IDbConnection> connection = object.As<IDbConnection>();
    // The connection holds its own reference by now, so the generic object can go.
    object.Reset();
    if (!connection) {
        Check(false, "IDbConnection");
        return;
    }
    const FieldDefinition fields[] = {
        { "F_NAME", STGFT_LONGTEXT, 0, 0, 4, 1 },
        { "F_STREAM", STGFT_STREAM, 0, 0, 0, 0 },
    };
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    Check(connection->CreateTable(
              "T_STREAMS", 1, fields, table.ReleaseAndGetAddressOf(), &id, nullptr)
                == S_OK
            && table,
        "CreateTable");
    if (table) {
        for (const char16_t* name : { u"S_GENERAL", u"S_TEXTURE" }) {
            ComPtr<IDbRecord> record;
            if (FAILED(table->CreateRecord(record.ReleaseAndGetAddressOf())) || !record)
                continue;
            TypedValue v {};
            v.type = STGVT_TEXT;
            v.text = const_cast<WCHAR*>(name);
            record->SetValue("F_NAME", &v);
            ComPtr<IPageStream> stream;
            // The stream comes from the record itself, is filled first and is then set as the
            // field's value. If it cannot be created, the record is still saved with its name
            // alone.
            if (SUCCEEDED(record->CreateStream(stream.ReleaseAndGetAddressOf())) && stream) {
                const std::string bytes = Pattern(200);
                DWORD written = 0;
                stream->Write(bytes.data(), 200, &written);
                // Clears the text pointer left from F_NAME before the value is reused for a
                // stream.
                v = {};
                v.type = STGVT_STREAM;
                v.stream = stream.Get();
                record->SetValue("F_STREAM", &v);
                stream.Reset(); // the record keeps its own reference
            }
            Check(record->Save() == S_OK, "Save");
        }
    }
}

int MakeSeeds(const std::string& folder)
{
    MakeTree(folder + "/tree.kds");
    MakeTable(folder + "/table.kds");
    MakeStream(folder + "/stream.kds");
    MakeShow(folder + "/show.kds");
    return g_ok ? 0 : 1;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_storage_file", MakeSeeds);
