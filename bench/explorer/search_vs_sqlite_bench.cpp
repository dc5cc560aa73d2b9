// bench/explorer/search_vs_sqlite_bench.cpp
//
// The search window's album search over an album of N items (default 100,000) beside SQLite
// answering the same query on the same records: a word in the keywords, and a range of file
// dates. The album is searched whole as the worker does it (open the album file, load its
// items, test each) and over items already loaded; SQLite answers over an open database
// (its pages cached) without an index (a full scan), with one (a B-tree on the dates, an FTS5
// table on the keywords), and from a fresh connection. Both sides answer with result items (the
// album search copies each match as the window receives it; SQLite's rows are made into items
// of the same kind). Each figure is the median of the runs; the ratios are the album search's
// time over SQLite's.
//
//   bash scripts/bench.sh bench_explorer_search [--items=100000] [--runs=5] [--folder=/var/tmp]
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "bench/explorer/bench_search.h"
#include "core/frame/master_frame.h"
#include "core/start_entry.h"
#include "explorer/album_search.h"
#include "explorer/search_doc.h"
#include "platform/win32/user/user.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

long g_items = 100000;
int g_runs = 5;
std::string g_folder;

constexpr time_t kBase = 1262304000; // 2010-01-01, one item every ten minutes from there
constexpr time_t kStep = 600;
// The date query: ten days in the middle of the range.
time_t RangeFrom()
{
    return kBase + static_cast<time_t>(g_items / 2) * kStep;
}
time_t RangeTo()
{
    return RangeFrom() + 10 * 86400;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_explorer_search: %s failed\n", what);
    std::exit(1);
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Median seconds of g_runs calls; found is what the last call answered.
double Median(const std::function<long()>& run, long& found)
{
    std::vector<double> times;
    for (int i = 0; i < g_runs; ++i) {
        const double t0 = Now();
        found = run();
        times.push_back(Now() - t0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Every 100th item holds the word searched for among others.
std::string KeywordsOf(long i)
{
    return i % 100 == 7 ? "river needle walk" : "kw" + std::to_string(i % 97) + " walk";
}

FILETIME FileTimeOf(time_t t)
{
    const ULONGLONG ticks = static_cast<ULONGLONG>(t) * 10000000ULL + 116444736000000000ULL;
    return FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

std::string AlbumPath()
{
    return g_folder + "/search" + std::to_string(g_items) + ".kda";
}
std::string SqlitePath()
{
    return g_folder + "/search" + std::to_string(g_items) + ".sqlite";
}

void FillAlbum()
{
    std::filesystem::remove(AlbumPath());
    if (!CreateAlbumFile(nullptr, AlbumPath().c_str()))
        Fail("CreateAlbumFile");
    auto* album = new CAlbumStorage;
    if (!album->Open(AlbumPath().c_str(), TRUE, TRUE, FALSE))
        Fail("CAlbumStorage::Open");
    CDWordArray ids;
    for (long i = 0; i < g_items; ++i) {
        const auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path.Format("/photos/%ld/img_%ld.jpg", i / 1000, i);
        item->m_fields.keywords = KeywordsOf(i).c_str();
        item->m_fields.comments = "Taken on a walk by the river.";
        item->m_fileTime = FileTimeOf(kBase + i * kStep);
        item->m_fileSize = static_cast<DWORD>(100000 + i);
        item->m_orderPosition = static_cast<DWORD>(i);
        if (!album->StoreItem(item.Get()))
            Fail("StoreItem");
        ids.Add(item->m_id);
    }
    album->SaveItemIds(ids);
    CString path;
    album->Release(path);
}

sqlite3* OpenDb()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(SqlitePath().c_str(), &db) != SQLITE_OK)
        Fail("sqlite3_open");
    return db;
}

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sql);
}

void FillSqlite()
{
    for (const char* tail : { "", "-wal", "-shm", "-journal" })
        std::filesystem::remove(SqlitePath() + tail);
    sqlite3* db = OpenDb();
    Exec(db,
        "CREATE TABLE items(id INTEGER PRIMARY KEY, path TEXT, keywords TEXT, comments TEXT, "
        "mtime INTEGER, size INTEGER);"
        "CREATE TABLE items_i(id INTEGER PRIMARY KEY, path TEXT, keywords TEXT, comments TEXT, "
        "mtime INTEGER, size INTEGER);"
        "CREATE VIRTUAL TABLE items_fts USING fts5(keywords, content='items_i', "
        "content_rowid='id')");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* insertIndexed = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?,?,?,?,?,?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO items_i VALUES(?,?,?,?,?,?)", -1, &insertIndexed, nullptr);
    Exec(db, "BEGIN");
    for (long i = 0; i < g_items; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "/photos/%ld/img_%ld.jpg", i / 1000, i);
        const std::string keywords = KeywordsOf(i);
        for (sqlite3_stmt* s : { insert, insertIndexed }) {
            sqlite3_bind_int64(s, 1, i + 1);
            sqlite3_bind_text(s, 2, path, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, keywords.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, "Taken on a walk by the river.", -1, SQLITE_STATIC);
            sqlite3_bind_int64(s, 5, kBase + i * kStep);
            sqlite3_bind_int64(s, 6, 100000 + i);
            if (sqlite3_step(s) != SQLITE_DONE)
                Fail("insert");
            sqlite3_reset(s);
        }
    }
    Exec(db, "COMMIT");
    Exec(db,
        "CREATE INDEX items_i_mtime ON items_i(mtime);"
        "INSERT INTO items_fts(items_fts) VALUES('rebuild')");
    sqlite3_finalize(insert);
    sqlite3_finalize(insertIndexed);
    sqlite3_close(db);
}

// The number of rows the query gives. Each row becomes a result item, as the album search
// hands over each match as a new item: both sides answer with records the window can show.
long CountRows(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        Fail(sql.c_str());
    long rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto item = ComPtr<CSearchItem>::Adopt(new CSearchItem);
        item->m_id = static_cast<DWORD>(sqlite3_column_int64(s, 0));
        item->m_path = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        item->m_fields.keywords = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        item->m_fields.comments = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        item->m_fileTime = FileTimeOf(static_cast<time_t>(sqlite3_column_int64(s, 4)));
        item->m_fileSize = static_cast<DWORD>(sqlite3_column_int64(s, 5));
        item->m_foundIn = "search.sqlite";
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

struct Query {
    const char* name;
    std::function<void(CSearchParams&)> criteria;
    std::string scan; // SQLite without an index
    std::string indexed; // SQLite with an index
};

void SetText(CSearchParams& p)
{
    p.m_useText = 1;
    p.m_textFields = kTextKeywords;
    p.m_textMode = kTextAnyWord;
    p.m_exactWords = 1;
    p.m_searchText = "needle";
}

void SetDates(CSearchParams& p)
{
    p.m_dateRange.m_mode = kDateBetween;
    p.m_dateRange.m_before = RangeFrom();
    p.m_dateRange.m_after = RangeTo();
}

long SearchLoaded(const CPtrArray& items, CSearchParams& criteria)
{
    std::atomic<DWORD> cancel { 0 };
    CStringArray paths;
    CPtrArray results;
    CRITICAL_SECTION pathsLock, resultsLock;
    InitializeCriticalSection(&pathsLock);
    InitializeCriticalSection(&resultsLock);
    std::atomic<bool> pathWanted { true }; // as a window that shows one path and waits
    SearchShared shared { nullptr, &cancel, &paths, &results, &pathsLock, &resultsLock,
        &pathWanted };
    SearchAlbumItems(nullptr, items, criteria, shared, AlbumPath().c_str());
    const long found = static_cast<long>(results.GetSize());
    ReleaseItems(results);
    DeleteCriticalSection(&pathsLock);
    DeleteCriticalSection(&resultsLock);
    return found;
}

long SearchWhole(CSearchParams& criteria)
{
    criteria.m_albumPaths.RemoveAll();
    criteria.m_albumPaths.Add(AlbumPath().c_str());
    return bench_search::SearchAlbums(criteria);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--items=", 0) == 0)
            g_items = std::atol(a.c_str() + 8);
        else if (a.rfind("--runs=", 0) == 0)
            g_runs = std::max(1, std::atoi(a.c_str() + 7));
        else if (a.rfind("--folder=", 0) == 0)
            g_folder = a.substr(9);
    }
    // The records always go into a folder of our own, removed at the end.
    std::string parent = g_folder.empty() ? std::string("/var/tmp") : g_folder;
    std::string tmpl = parent + "/glimmora-search-bench-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        Fail("mkdtemp");
    g_folder = tmpl;
    setenv("GLIMMORA_HOME", (g_folder + "/home").c_str(), 1);
    std::filesystem::create_directories(g_folder + "/home");

    GetMainApp().AfxWinInit("corva");
    CMasterFrame* master = CreateMasterFrame(); // lends the albums' storages
    if (!master)
        Fail("CreateMasterFrame");
    std::printf("filling %ld items...\n", g_items);
    FillAlbum();
    FillSqlite();

    // The album's items loaded once, for the search over loaded items.
    auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    if (!album->OpenStorage(AlbumPath().c_str(), TRUE))
        Fail("opening the album");
    album->LoadDocData();
    album->LoadStoredItems();
    album->Rescan(0, TRUE);
    CPtrArray loaded;
    album->GetAllItems(loaded);

    const std::string from = std::to_string(RangeFrom()), to = std::to_string(RangeTo());
    const Query queries[] = {
        { "keyword word", SetText,
            "SELECT * FROM items WHERE ' ' || keywords || ' ' LIKE '% needle %'",
            "SELECT items_i.* FROM items_fts JOIN items_i ON items_i.id = items_fts.rowid "
            "WHERE items_fts MATCH 'needle'" },
        { "date range", SetDates, "SELECT * FROM items WHERE mtime BETWEEN " + from + " AND " + to,
            "SELECT * FROM items_i WHERE mtime BETWEEN " + from + " AND " + to },
    };
    sqlite3* db = OpenDb();
    std::printf("%-13s %9s %12s %12s %12s %12s %12s %9s %9s\n", "query", "found", "album s",
        "loaded s", "sql scan s", "sql index s", "sql fresh s", "vs scan", "vs index");
    for (const Query& q : queries) {
        long foundWhole = 0, foundLoaded = 0, foundScan = 0, foundIndexed = 0, foundFresh = 0;
        const double whole = Median(
            [&] {
                CSearchParams p;
                q.criteria(p);
                return SearchWhole(p);
            },
            foundWhole);
        const double inMemory = Median(
            [&] {
                CSearchParams p;
                q.criteria(p);
                return SearchLoaded(loaded, p);
            },
            foundLoaded);
        CountRows(db, q.scan); // pages into the cache
        CountRows(db, q.indexed);
        const double scan = Median([&] { return CountRows(db, q.scan); }, foundScan);
        const double indexed = Median([&] { return CountRows(db, q.indexed); }, foundIndexed);
        const double fresh = Median(
            [&] {
                sqlite3* d = OpenDb();
                const long n = CountRows(d, q.scan);
                sqlite3_close(d);
                return n;
            },
            foundFresh);
        if (foundWhole != foundScan || foundLoaded != foundScan || foundIndexed != foundScan)
            std::fprintf(stderr, "%s: the answers differ (%ld %ld %ld %ld)\n", q.name, foundWhole,
                foundLoaded, foundScan, foundIndexed);
        std::printf("%-13s %9ld %12.4f %12.4f %12.4f %12.4f %12.4f %9.2f %9.2f\n", q.name,
            foundScan, whole, inMemory, scan, indexed, fresh, inMemory / scan, inMemory / indexed);
    }
    std::printf("vs scan / vs index: the search over loaded items against SQLite over its open "
                "database; the whole album search (open, load, test) compares with 'sql fresh'\n");
    sqlite3_close(db);
    ReleaseItems(loaded);
    album->ReleaseStorage();
    album.Reset();
    ::SendMessage(master->m_hWnd, WM_CLOSE, 0, 0);
    std::filesystem::remove_all(g_folder);
    return 0;
}
