// tests/storage/api/write_failure_test.cpp
//
// A package written while the disk fails: every write of a whole packing scenario is made to
// fail in turn (one run per write), and the file left behind must still open, hold every item
// whose operation had reported success, and name no page that its bitmap calls free.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

using namespace glimmora::test;
using glimmora::os::Call;
using glimmora::os::ScopedFailure;

namespace {

const FieldDefinition kWriteFailureFields[] = {
    { "N", STGFT_INT32, 0, 0, 0, 1 },
    { "S", STGFT_STREAM, 0, 0, 0, 0 },
};

// What the scenario got through: the file was made, streams by path with the contents they
// may hold (a rewrite that failed may leave the old content), records by N.
struct Outcome {
    bool created = false;
    std::map<std::string, std::vector<std::string>> streams;
    std::map<LONG, std::string> records; // N to stream bytes
};

// Packs a small show: a nested storage with a stream, a table of records with stream values,
// a stream rewritten shorter. Stops at the first failure, as a caller would.
void Pack(const std::string& path, Outcome& out)
{
    ComPtr<IStgElement> root;
    if (kdStgCreateFile(path.c_str(), 4096, root.GetAddressOf()) != 0 || !root)
        return;
    out.created = true;

    ComPtr<IStgElement> album;
    ULONGLONG id = 0;
    DWORD detail = 0;
    if (root->CreateStorage("Album", 2, album.ReleaseAndGetAddressOf(), &id, &detail) != S_OK
        || !album)
        return;
    auto stream = [&](IStgElement* parent, const char* name, const std::string& key,
                      const std::string& bytes) {
        ComPtr<IStgStream> s;
        if (parent->CreateStream(name, s.ReleaseAndGetAddressOf(), &id, &detail) != S_OK || !s)
            return false;
        ComPtr<IPageStream> view;
        DWORD written = 0;
        if (s->OpenStream(view.ReleaseAndGetAddressOf(), FALSE) != S_OK || !view
            || view->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written) != S_OK
            || written != bytes.size() || s->Commit() != S_OK)
            return false;
        out.streams[key] = { bytes };
        return true;
    };
    if (!stream(album.Get(), "notes", "Album/notes", RandomBytes(5000, 1)))
        return;

    ComPtr<IDbTableSource> table;
    if (root->CreateTable(
            "T_ENTITY", 2, kWriteFailureFields, table.ReleaseAndGetAddressOf(), &id, &detail)
            != S_OK
        || !table)
        return;
    for (LONG n = 1; n <= 3; ++n) {
        ComPtr<IDbRecord> record;
        if (table->CreateRecord(record.ReleaseAndGetAddressOf()) != S_OK || !record)
            return;
        const TypedValue v = IntValue(STGVT_INT32, n);
        const std::string bytes = RandomBytes(3000 * n, n);
        const TypedValue s = BytesValue(bytes.data(), static_cast<DWORD>(bytes.size()));
        if (record->SetValue("N", &v) != S_OK || record->SetValue("S", &s) != S_OK
            || record->Save() != S_OK)
            return;
        out.records[n] = bytes;
    }

    const std::string before = RandomBytes(9000, 7);
    if (!stream(root.Get(), "r", "r", before))
        return;
    ComPtr<IStgStream> r;
    if (root->OpenStream("r", r.ReleaseAndGetAddressOf()) != S_OK || !r)
        return;
    const std::string after = RandomBytes(100, 8);
    out.streams["r"] = { before, after }; // from here on either may be found
    ComPtr<IPageStream> view;
    DWORD written = 0;
    if (r->OpenStream(view.ReleaseAndGetAddressOf(), FALSE) != S_OK || !view
        || view->Write(after.data(), 100, &written) != S_OK || r->Commit() != S_OK)
        return;
    out.streams["r"] = { after };
}

std::string StreamAt(IStgElement* root, const std::string& key)
{
    ComPtr<IStgElement> parent;
    std::string name = key;
    if (key.rfind("Album/", 0) == 0) {
        if (root->OpenStorage("Album", parent.ReleaseAndGetAddressOf()) != S_OK || !parent)
            return "(no storage)";
        name = key.substr(6);
    }
    ComPtr<IStgStream> s;
    if ((parent ? parent.Get() : root)->OpenStream(name.c_str(), s.ReleaseAndGetAddressOf()) != S_OK
        || !s)
        return "(no stream)";
    return ReadStream(s.Get());
}

void Verify(const std::string& path, const Outcome& out)
{
    if (!out.created) {
        EXPECT_FALSE(std::filesystem::exists(path)); // a failed creation leaves no file
        return;
    }
    ComPtr<IStgElement> root;
    ASSERT_EQ(kdStgOpenFile(path.c_str(), kReadOnly, 0, root.ReleaseAndGetAddressOf()), 0u);
    ASSERT_TRUE(root);
    for (const auto& [key, contents] : out.streams) {
        const std::string found = StreamAt(root.Get(), key);
        EXPECT_NE(std::find(contents.begin(), contents.end(), found), contents.end()) << key;
    }
    if (!out.records.empty()) {
        ComPtr<IDbTableSource> table;
        ASSERT_EQ(root->OpenTable("T_ENTITY", table.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IDbTable> cursor;
        ASSERT_EQ(table->OpenCursor(cursor.ReleaseAndGetAddressOf()), S_OK);
        std::map<LONG, std::string> found;
        DWORD status = 0, moved = 0;
        for (int i = 0; i < 10 && status == 0; ++i) {
            ReadValue n, s;
            if (cursor->GetValue("N", n.out()) != S_OK)
                break;
            if (cursor->GetValue("S", s.out()) == S_OK)
                found[n->i32] = s.StreamBytes();
            cursor->MoveNext(&status, 1, &moved);
        }
        for (const auto& [n, bytes] : out.records) {
            ASSERT_TRUE(found.count(n)) << "record " << n;
            EXPECT_EQ(found[n], bytes) << "record " << n;
        }
    }
    root.Reset();
    ExpectSound(path);
}

TEST(StorageWriteFailures, EveryFailingWriteLeavesASoundFile)
{
    // How many writes a clean run makes.
    unsigned writes = 0;
    {
        const std::string path = HomePath("clean.kds");
        ScopedFailure count(Call::PWrite, 1000000, EIO);
        Outcome out;
        Pack(path, out);
        writes = count.CallsSeen();
        ASSERT_EQ(out.records.size(), 3u);
        Verify(path, out);
    }
    ASSERT_GT(writes, 10u);
    // One failing write (an I/O error), then every write from the nth on (a full disk).
    const std::pair<int, unsigned> modes[] = { { EIO, 1 }, { ENOSPC, 0 } };
    for (const auto& [error, times] : modes) {
        for (unsigned nth = 1; nth <= writes; ++nth) {
            SCOPED_TRACE("write " + std::to_string(nth) + " fails with errno "
                + std::to_string(error) + (times ? " once" : " and every one after it"));
            const std::string path = HomePath("fail" + std::to_string(nth) + ".kds");
            Outcome out;
            {
                ScopedFailure failure(Call::PWrite, nth, error, times);
                Pack(path, out);
            }
            Verify(path, out);
            std::filesystem::remove(path);
            if (::testing::Test::HasFailure())
                return; // the first failing write is the one to look at
        }
    }
}

} // namespace
