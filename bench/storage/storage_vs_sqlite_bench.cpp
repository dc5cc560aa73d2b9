// bench/storage/storage_vs_sqlite_bench.cpp
//
// Packing and reading back a show-sized package: 2,000 records, each a name and a 64 KB
// stream value (about 128 MB), written through the storage library the way the slideshow
// export writes (CreateRecord, CreateStream, Save) and read the way the players read (a
// read-only connection, a cursor, GetValue of the stream). Beside it the same work with
// SQLite: one table of blobs, written in one transaction and read with one query. Each side
// runs with its own defaults (SQLite syncs at commit; the engine flushes at close). The
// times and their ratio are printed after the runs.
//
//   bash scripts/bench.sh bench_storage [--records=N] [--value-kb=K] [benchmark flags]
#include "platform/ole/com_ptr.h"
#include "storage/kdstg.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Sizes, payload and timings sit in globals because Run takes plain void functions with no
// arguments. main sets the sizes and fills the payload before the first benchmark starts; the
// writers and readers then use the same numbers, so each reader can check the count and size its
// writer stored.
int g_records = 2000;
size_t g_valueBytes = 64 * 1024;
std::string g_folder;
std::vector<char> g_value; // one random value; each record patches its index into it
std::map<std::string, double> g_seconds; // what each run took

const FieldDefinition kFields[] = {
    { "F_NAME", STGFT_LONGTEXT, 0, 0, 4, 1 },
    { "F_STREAM", STGFT_STREAM, 0, 0, 0, 0 },
};

std::string KdsPath()
{
    return g_folder + "/package.kds";
}
std::string SqlitePath()
{
    return g_folder + "/package.sqlite";
}

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_storage: %s failed\n", what);
    std::exit(1);
}

// Copies the index over the first four bytes of the shared buffer, so no two records hold the same
// value. The pointer is to that one buffer, and the next call changes its content: a writer must
// be done with a value before asking for another. The smallest value main lets through, 1 KB, has
// room for the index.
const char* ValueFor(int i)
{
    std::memcpy(g_value.data(), &i, sizeof i);
    return g_value.data();
}

std::u16string NameFor(int i)
{
    std::u16string name = u"image-";
    // Digits are plain ASCII, so each widens to one UTF-16 unit: 12 gives "image-12".
    for (char c : std::to_string(i))
        name += static_cast<char16_t>(c);
    return name;
}

// Sum of every 64th byte of each value, to keep the reads honest.
uint64_t g_checksum = 0;
void Touch(const char* data, size_t n)
{
    for (size_t k = 0; k < n; k += 64)
        g_checksum += static_cast<unsigned char>(data[k]);
}

void WriteKds()
{
    // The writer starts without an earlier package. A missing file is no error here, remove just
    // returns false.
    std::filesystem::remove(KdsPath());
    ComPtr<IStgElement> root;
    if (kdStgCreateFile(KdsPath().c_str(), 4096, root.GetAddressOf()) != 0 || !root)
        Fail("kdStgCreateFile");
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    if (root->CreateTable("T_ENTITY", 5, kFields, table.GetAddressOf(), &id, nullptr) != S_OK
        || !table)
        Fail("CreateTable");
    for (int i = 0; i < g_records; ++i) {
        ComPtr<IDbRecord> record;
        if (table->CreateRecord(record.GetAddressOf()) != S_OK || !record)
            Fail("CreateRecord");
        const std::u16string name = NameFor(i);
        TypedValue v {};
        v.type = STGVT_TEXT;
        // TypedValue takes a non-const pointer. The string behind it lives to the end of the
        // iteration, past Save.
        v.text = const_cast<WCHAR*>(name.c_str());
        record->SetValue("F_NAME", &v);
        ComPtr<IPageStream> stream;
        if (record->CreateStream(stream.GetAddressOf()) != S_OK || !stream)
            Fail("CreateStream");
        DWORD written = 0;
        // A short write counts as a failure too, since the reader expects full values.
        if (stream->Write(ValueFor(i), static_cast<DWORD>(g_valueBytes), &written) != S_OK
            || written != g_valueBytes)
            Fail("stream Write");
        // Cleared before reuse, so that the text pointer of the name does not linger in a value of
        // stream type.
        v = {};
        v.type = STGVT_STREAM;
        // Get lends the pointer without giving up the reference; the ComPtr keeps the stream alive
        // until after Save.
        v.stream = stream.Get();
        if (record->SetValue("F_STREAM", &v) != S_OK)
            Fail("SetValue of the stream");
        if (record->Save() != S_OK)
            Fail("Save");
    }
    // The table is released before the root it came from. Both go inside this function, so the
    // closing of the file is part of the measured time.
    table.Reset();
    root.Reset(); // closes and flushes the file
}

void ReadKds()
{
    ComPtr<IUnknown> object;
    if (kdStgOpenDBConnection(KdsPath().c_str(), "", 0x80000000u, 0, object.GetAddressOf()) != 0
        || !object)
        Fail("kdStgOpenDBConnection");
    ComPtr<IDbConnection> connection = object.As<IDbConnection>();
    // The connection holds its own reference from As, so the first one is no longer needed.
    object.Reset();
    ComPtr<IDbTableSource> table;
    if (!connection || connection->OpenTable("T_ENTITY", table.GetAddressOf()) != S_OK || !table)
        Fail("OpenTable");
    ComPtr<IDbTable> cursor;
    if (table->OpenCursor(cursor.GetAddressOf()) != S_OK || !cursor)
        Fail("OpenCursor");
    std::vector<char> buffer(g_valueBytes);
    int count = 0;
    DWORD status = 0, moved = 0;
    // The first record is read before any MoveNext, so the loop body runs at least once. That fits
    // because main refuses a record count below one.
    do {
        TypedValue name {};
        if (cursor->GetValue("F_NAME", &name) != S_OK)
            Fail("GetValue of the name");
        // The name's text belongs to the caller and is freed in each round.
        CoTaskMemFree(name.text);
        TypedValue v {};
        if (cursor->GetValue("F_STREAM", &v) != S_OK || !v.stream)
            Fail("GetValue of the stream");
        ComPtr<IPageStream> view;
        v.stream->QueryInterface(IID_IPageStream, reinterpret_cast<void**>(view.GetAddressOf()));
        DWORD read = 0;
        if (!view || view->Read(buffer.data(), v.aux, &read) != S_OK || read != g_valueBytes)
            Fail("stream Read");
        Touch(buffer.data(), read);
        // The view has a reference of its own from QueryInterface, dropped before the one that
        // came with the value.
        view.Reset();
        // A value hands its stream over with one reference.
        ComPtr<IUnknown>::Adopt(v.stream).Reset();
        ++count;
        cursor->MoveNext(&status, 1, &moved);
    } while (status == 0);
    // A nonzero status ends the loop whatever its cause, so a cursor that stops early is caught
    // here: 1,999 of 2,000 records is a failure.
    if (count != g_records)
        Fail("record count");
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bench_storage: %s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

void WriteSqlite()
{
    std::filesystem::remove(SqlitePath());
    sqlite3* db = nullptr;
    if (sqlite3_open(SqlitePath().c_str(), &db) != SQLITE_OK)
        Fail("sqlite3_open");
    // An INTEGER PRIMARY KEY is SQLite's rowid. The insert leaves it out, SQLite numbers the rows
    // upward, and ReadSqlite's ORDER BY id gives them back in the order written.
    Exec(db, "CREATE TABLE entity(id INTEGER PRIMARY KEY, name TEXT, data BLOB)");
    // Without an open transaction each insert would commit, and sync, on its own.
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO entity(name, data) VALUES(?, ?)", -1, &insert, nullptr)
        != SQLITE_OK)
        Fail("prepare");
    for (int i = 0; i < g_records; ++i) {
        const std::u16string name = NameFor(i);
        // SQLITE_STATIC means SQLite makes no copy: the name and the shared value must stay
        // unchanged until the step below has run. Both do, as ValueFor is next called in the
        // following round.
        sqlite3_bind_text16(insert, 1, name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, ValueFor(i), static_cast<int>(g_valueBytes), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            Fail("insert");
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    // sqlite3_close refuses a connection that still has unfinalized statements.
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

void ReadSqlite()
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(SqlitePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        Fail("sqlite3_open");
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, data FROM entity ORDER BY id", -1, &select, nullptr)
        != SQLITE_OK)
        Fail("prepare");
    int count = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        // The result is dropped; the call makes this side fetch the name as well, as ReadKds does.
        sqlite3_column_text16(select, 0);
        // The blob is SQLite's memory and lasts only until the next step, so it is summed before
        // the loop goes on.
        const char* data = static_cast<const char*>(sqlite3_column_blob(select, 1));
        const int n = sqlite3_column_bytes(select, 1);
        if (static_cast<size_t>(n) != g_valueBytes)
            Fail("blob size");
        Touch(data, n);
        ++count;
    }
    // The loop ends on an error as well as on the last row; the count tells the two apart.
    if (count != g_records)
        Fail("row count");
    sqlite3_finalize(select);
    sqlite3_close(db);
}

// One timed run of fn per benchmark; a read runs over the file its write made (made here,
// untimed, when the write was filtered out).
void Run(benchmark::State& state, const char* key, void (*fn)(), void (*prepare)(),
    const std::string& needs)
{
    // Runs before the timing loop, so making the file is not counted. The write benchmarks pass no
    // prepare.
    if (prepare && !std::filesystem::exists(needs))
        prepare();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        // Each iteration overwrites the last time for its key; with the single iteration
        // registered below, the entry is that one run.
        g_seconds[key]
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Starting from a 64-bit factor keeps the product from overflowing int: 2,000 records of
    // 65,536 bytes are already 131,072,000 per run.
    state.SetBytesProcessed(int64_t(state.iterations()) * g_records * int64_t(g_valueBytes));
    state.counters["records"] = g_records;
}

void BM_KdStgWrite(benchmark::State& s)
{
    Run(s, "kdstg write", WriteKds, nullptr, {});
}
void BM_SqliteWrite(benchmark::State& s)
{
    Run(s, "sqlite write", WriteSqlite, nullptr, {});
}
void BM_KdStgRead(benchmark::State& s)
{
    Run(s, "kdstg read", ReadKds, WriteKds, KdsPath());
}
void BM_SqliteRead(benchmark::State& s)
{
    Run(s, "sqlite read", ReadSqlite, WriteSqlite, SqlitePath());
}

void PrintRatio(const char* what, const char* kdstg, const char* sqlite)
{
    // A benchmark left out by a filter has no entry, and then no ratio is printed. count is asked
    // first because operator[] would add a zero entry.
    if (!g_seconds.count(kdstg) || !g_seconds.count(sqlite))
        return;
    const double a = g_seconds[kdstg], b = g_seconds[sqlite];
    // Above 1 the storage library took longer: 0.3 s against 0.2 s prints 1.50.
    std::printf("%-6s KdStg %8.1f ms   SQLite %8.1f ms   KdStg/SQLite %.2f\n", what, a * 1000,
        b * 1000, b > 0 ? a / b : 0.0);
}

} // namespace

// The writes are registered ahead of the reads, so in a full run the reads find their files. One
// iteration stops the library from repeating a long run, and real time includes waiting for the
// disk, which CPU time would miss.
BENCHMARK(BM_KdStgWrite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteWrite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KdStgRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    // The two options of this program are taken out here; the rest, the program name included,
    // goes to the benchmark library.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            g_records = std::atoi(argv[i] + 10);
        else if (std::strncmp(argv[i], "--value-kb=", 11) == 0)
            g_valueBytes = size_t(std::atoi(argv[i] + 11)) * 1024;
        else
            rest.push_back(argv[i]);
    }
    // atoi gives 0 for text that is not a number, so --records=abc ends here.
    if (g_records <= 0 || g_valueBytes == 0)
        Fail("arguments");
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/glimmora-bench-XXXXXX";
    if (!mkdtemp(pattern))
        Fail("mkdtemp");
    g_folder = pattern;
    g_value.resize(g_valueBytes);
    // A xorshift generator with a fixed seed: the bytes are the same on every start, and look
    // random, so they hardly compress. The seed must not be zero, or every byte would be zero.
    uint32_t x = 2463534242u;
    for (char& c : g_value) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }

    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d records of %zu bytes (%.0f MB)\n", g_records, g_valueBytes,
        double(g_records) * double(g_valueBytes) / (1024 * 1024));
    PrintRatio("write", "kdstg write", "sqlite write");
    PrintRatio("read", "kdstg read", "sqlite read");
    // With an error code, remove_all reports a failure there instead of throwing.
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
