// bench/platform/ole/compound_file_commit_bench.cpp
//
// Adding one small item to a large compound file and committing it, the way an album adds a
// picture: a file of N streams of 1 KB (N = 1,000, 10,000, 100,000), kept open (transacted),
// takes one more 1 KB stream per iteration and commits. "InPlace" is the ordinary case (the
// only open of the file: the commit writes what changed, through the journal); "NewFile"
// keeps a second, read-only open of the file, which makes every commit write a whole new
// file beside it, as all commits did before. "InPlaceDirect" is InPlace with a direct-mode
// root (no transacted copy of the tree to refresh after each commit). Beside them SQLite with one
// row per item (WAL, synchronous FULL), one INSERT per iteration. Counters: bytes handed to write
// calls per commit (from /proc/self/io), and the file size at the end.
//
//   bash scripts/bench.sh bench_ole_commit [benchmark flags]
#include "platform/ole/com_ptr.h"
#include "platform/ole/ole.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kItemBytes = 1024;
constexpr DWORD kExclusive = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_ole_commit: %s failed\n", what);
    std::exit(1);
}

std::string Folder()
{
    static const std::string folder = [] {
        char tmpl[] = "/var/tmp/cfbbenchXXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made)
            Fail("mkdtemp");
        return std::string(made);
    }();
    return folder;
}

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Bytes this process handed to write calls so far.
long long WrittenSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

std::vector<char> Item(long long i)
{
    std::vector<char> bytes(kItemBytes);
    unsigned x = static_cast<unsigned>(i) * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

HRESULT PutItem(IStorage* root, const std::string& name, long long i)
{
    ComPtr<IStream> stm;
    HRESULT hr = root->CreateStream(
        Wide(name).c_str(), STGM_CREATE | kExclusive, 0, 0, stm.ReleaseAndGetAddressOf());
    if (FAILED(hr))
        return hr;
    const std::vector<char> bytes = Item(i);
    ULONG done = 0;
    return stm->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done);
}

std::string MakeFile(long long items)
{
    const std::string path = Folder() + "/items" + std::to_string(items) + ".stg";
    if (std::filesystem::exists(path))
        return path;
    ComPtr<IStorage> root;
    if (StgCreateDocfile(
            Wide(path).c_str(), kExclusive | STGM_CREATE, 0, root.ReleaseAndGetAddressOf())
        != S_OK)
        Fail("StgCreateDocfile");
    for (long long i = 0; i < items; ++i)
        if (PutItem(root.Get(), "item" + std::to_string(i), i) != S_OK)
            Fail("filling the file");
    return path;
}

enum class Mode { InPlace, InPlaceDirect, NewFile };

void CommitOne(benchmark::State& state, Mode mode)
{
    const bool newFile = mode == Mode::NewFile;
    const long long items = state.range(0);
    const std::string master = MakeFile(items);
    const std::string path = master + ".copy";
    std::filesystem::copy_file(master, path, std::filesystem::copy_options::overwrite_existing);
    // The reader holds the version on disk; each new version needs a new reader.
    ComPtr<IStorage> reader;
    auto openReader = [&]() {
        if (newFile
            && StgOpenStorage(Wide(path).c_str(), nullptr,
                   STGM_READ | STGM_TRANSACTED | STGM_SHARE_DENY_NONE, nullptr, 0,
                   reader.ReleaseAndGetAddressOf())
                != S_OK)
            Fail("opening the reader");
    };
    openReader();
    const DWORD rootMode = mode == Mode::InPlaceDirect
        ? STGM_READWRITE | STGM_SHARE_EXCLUSIVE
        : STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_DENY_WRITE;
    ComPtr<IStorage> root;
    if (StgOpenStorage(
            Wide(path).c_str(), nullptr, rootMode, nullptr, 0, root.ReleaseAndGetAddressOf())
        != S_OK)
        Fail("StgOpenStorage");
    long long n = 0, written = 0;
    for (auto _ : state) {
        const long long before = WrittenSoFar();
        if (PutItem(root.Get(), "added" + std::to_string(n), n) != S_OK
            || root->Commit(STGC_DEFAULT) != S_OK)
            Fail("commit");
        written += WrittenSoFar() - before;
        ++n;
        if (newFile) {
            state.PauseTiming();
            openReader();
            state.ResumeTiming();
        }
    }
    state.counters["bytes_per_commit"] = static_cast<double>(written) / static_cast<double>(n);
    root.Reset();
    reader.Reset();
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

void BM_InPlace(benchmark::State& state)
{
    CommitOne(state, Mode::InPlace);
}

void BM_InPlaceDirect(benchmark::State& state)
{
    CommitOne(state, Mode::InPlaceDirect);
}

void BM_NewFile(benchmark::State& state)
{
    CommitOne(state, Mode::NewFile);
}

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sql);
}

void BM_Sqlite(benchmark::State& state)
{
    const long long items = state.range(0);
    const std::string path = Folder() + "/items" + std::to_string(items) + ".sqlite";
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        Fail("sqlite3_open");
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    Exec(db, "CREATE TABLE items(name TEXT PRIMARY KEY, data BLOB)");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?, ?)", -1, &insert, nullptr) != SQLITE_OK)
        Fail("prepare");
    auto put = [&](const std::string& name, long long i) {
        const std::vector<char> bytes = Item(i);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(
            insert, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            Fail("insert");
        sqlite3_reset(insert);
    };
    Exec(db, "BEGIN");
    for (long long i = 0; i < items; ++i)
        put("item" + std::to_string(i), i);
    Exec(db, "COMMIT");
    Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    long long n = 0;
    const long long before = WrittenSoFar();
    for (auto _ : state) {
        put("added" + std::to_string(n), n);
        ++n;
    }
    state.counters["bytes_per_commit"]
        = static_cast<double>(WrittenSoFar() - before) / static_cast<double>(n);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}

BENCHMARK(BM_InPlace)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InPlaceDirect)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
