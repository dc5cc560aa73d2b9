// bench/album/album_vs_sqlite_bench.cpp
//
// An album of N items (N = 1,000, 10,000, 100,000) through CAlbumStorage beside SQLite
// holding the same records: filling it, opening it, reading every record (item and
// thumbnail), finding the items whose keywords hold a value, and adding one item with a
// durable commit, the album in transacted mode with its own order of calls (StoreItem,
// SaveThumbnail, SaveItemIds). SQLite keeps one row per item, the thumbnail as a blob, in
// WAL mode with synchronous FULL, an index on the keywords, and adds a row per transaction.
// Beside these, what a person waits for in the album's window:
//   docopen   the album document opened as its window opens it (the storage borrowed, the
//             settings and every item record loaded), beside SQLite opening the database
//             and reading every record without its thumbnail;
//   add files the "Add Files" command's run (CAlbumDoc::ScanFolderWithProgress: the folder
//             listed, each new file made an item and stored, the items reloaded) over a
//             folder of --add-photos JPEGs, and the album closed (its writes on the file),
//             beside SQLite listing the folder, reading each file's size and time and
//             inserting the rows in one transaction. Neither side reads the photos: the
//             command keeps each file's size, time and volume, and its thumbnail is made
//             when the window first shows it;
//   search    the search window's album search for a keyword (the worker opening the album
//             and testing every item), beside SQLite's query on the indexed keywords, both
//             making an item of every match;
//   rekey     one item's keywords changed in a direct-mode album and the album closed, beside
//             SQLite updating the row: the bytes written are the figure.
// Every phase runs in a child process of its own, so that the peak memory it reports (VmHWM)
// is that phase's. Bytes written are what the process handed to write calls (wchar of
// /proc/self/io) and what reached the block layer (write_bytes); the search's row gives the
// bytes its read calls brought in (rchar), the album's file and SQLite's database alike.
//
//   bash scripts/bench.sh bench_album [--sizes=1000,10000,100000] [--adds=20]
//                                     [--add-photos=500] [--thumb-bytes=6000] [--folder=/var/tmp]
//                                     [--phases=open,addfiles,...] [--reuse=DIR]
// --reuse=DIR keeps the album and the database in DIR after the run and, when both of a size
// are there from an earlier run, uses them instead of filling anew (the fill's row is then
// left out), so that the phases after the fill can be run again and again, or profiled.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/document_settings.h"
#include "bench/explorer/bench_search.h"
#include "core/frame/master_frame.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "imagefile/image_file_services.h"

#include "platform/imaging/kit.h"
#include "platform/win32/user/user.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<long> g_sizes { 1000, 10000, 100000 };
int g_adds = 20;
int g_addPhotos = 500;
size_t g_thumbBytes = 6000;
std::string g_folder;
std::string g_phases; // the phases to run after the fill (all when empty)
bool g_reuse = false; // keep the files in g_folder, and use those an earlier run left

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_album: %s failed\n", what);
    std::exit(1);
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct IoCounts {
    long long rchar = 0;
    long long wchar = 0;
    long long writeBytes = 0;
};

IoCounts Io()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    IoCounts c;
    while (io >> key >> value) {
        if (key == "rchar:")
            c.rchar = value;
        else if (key == "wchar:")
            c.wchar = value;
        else if (key == "write_bytes:")
            c.writeBytes = value;
    }
    return c;
}

// Peak resident memory of this process so far, in MB.
double PeakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// CPU time (user and system) of this process so far, in seconds.
double CpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What one phase measured; children send it back as a line of numbers. Adds report the
// median of their times (the disk's flush times vary) and the mean CPU time.
struct Result {
    double seconds = 0;
    double cpu = 0;
    double wcharPerOp = 0;
    double diskPerOp = 0;
    double peakMb = 0;
    long found = 0;
    double part = 0; // add files: the command's run alone, before the album is closed
    double partCpu = 0; // and its CPU time (the rest of cpu is the close's)
    double readBytes = 0; // search: handed to the process by read calls (rchar)
};

Result InChild(const std::function<Result()>& phase)
{
    int fds[2];
    if (pipe(fds) != 0)
        Fail("pipe");
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0) {
        close(fds[0]);
        const Result r = phase();
        char line[256];
        const int n = std::snprintf(line, sizeof line,
            "%.9f %.9f %.3f %.3f %.3f %ld %.9f %.0f %.9f\n", r.seconds, r.cpu, r.wcharPerOp,
            r.diskPerOp, PeakMb(), r.found, r.part, r.readBytes, r.partCpu);
        if (write(fds[1], line, static_cast<size_t>(n)) != n)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[256];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("a measuring child");
    Result r;
    std::istringstream in(text);
    in >> r.seconds >> r.cpu >> r.wcharPerOp >> r.diskPerOp >> r.peakMb >> r.found >> r.part
        >> r.readBytes >> r.partCpu;
    return r;
}

// The records: a path, a label, keywords (every 100th item shares "needle"), a comment and a
// thumbnail of pseudo-random bytes (as incompressible as an encoded picture).
std::string PathOf(long i)
{
    return "/photos/" + std::to_string(i / 1000) + "/img_" + std::to_string(i) + ".jpg";
}
std::string KeywordsOf(long i)
{
    return i % 100 == 7 ? "needle" : "kw" + std::to_string(i % 97);
}
std::vector<BYTE> ThumbOf(long i)
{
    std::vector<BYTE> bytes(g_thumbBytes);
    unsigned x = static_cast<unsigned>(i) * 2654435761u + 1;
    for (BYTE& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<BYTE>(x >> 16);
    }
    return bytes;
}

ComPtr<CAlbumItem> MakeItem(long i)
{
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_path = PathOf(i).c_str();
    item->m_fields.thumbLabel = ("Picture " + std::to_string(i)).c_str();
    item->m_fields.keywords = KeywordsOf(i).c_str();
    item->m_fields.comments = "Taken on a walk by the river.";
    item->m_encodedThumb = ThumbOf(i);
    return item;
}

// --- The album --------------------------------------------------------------------------------

std::string AlbumPath(long n)
{
    return g_folder + "/album" + std::to_string(n) + ".kda";
}

CAlbumStorage* OpenAlbumAt(const std::string& path)
{
    auto* album = new CAlbumStorage;
    if (!album->Open(path.c_str(), TRUE, TRUE, FALSE))
        Fail("CAlbumStorage::Open");
    return album;
}

void CloseAlbum(CAlbumStorage* album)
{
    CString path;
    album->Release(path);
}

// Stores one new item with its thumbnail and the item list, as the document does.
void AddItem(CAlbumStorage* album, long i, CDWordArray& ids)
{
    const ComPtr<CAlbumItem> item = MakeItem(i);
    if (!album->StoreItem(item.Get()) || !album->SaveThumbnail(item.Get(), TRUE))
        Fail("adding an item");
    ids.Add(item->m_id);
    if (!album->SaveItemIds(ids))
        Fail("SaveItemIds");
}

// Fills the album in direct mode: written as the document saves, at the end.
Result AlbumFill(long n)
{
    WriteSettingDword("General", "Transacted", 0);
    const std::string path = AlbumPath(n);
    std::filesystem::remove(path);
    const IoCounts before = Io();
    const double t0 = Now();
    if (!CreateAlbumFile(nullptr, path.c_str()))
        Fail("CreateAlbumFile");
    CAlbumStorage* album = OpenAlbumAt(path);
    CDWordArray ids;
    for (long i = 0; i < n; ++i) {
        const ComPtr<CAlbumItem> item = MakeItem(i);
        if (!album->StoreItem(item.Get()) || !album->SaveThumbnail(item.Get(), FALSE))
            Fail("filling the album");
        ids.Add(item->m_id);
    }
    if (!album->SaveItemIds(ids))
        Fail("SaveItemIds");
    CloseAlbum(album);
    Result r;
    r.seconds = Now() - t0;
    r.wcharPerOp = static_cast<double>(Io().wchar - before.wchar);
    r.diskPerOp = static_cast<double>(Io().writeBytes - before.writeBytes);
    return r;
}

Result AlbumOpen(long n)
{
    WriteSettingDword("General", "Transacted", 1);
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    CAlbumStorage* album = OpenAlbumAt(AlbumPath(n));
    CDWordArray ids;
    if (!album->LoadItemIds(ids))
        Fail("LoadItemIds");
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.found = static_cast<long>(ids.GetSize());
    CloseAlbum(album);
    return r;
}

// Every item record, and every thumbnail's bytes when thumbnails; found counts the items
// whose keywords hold the value searched for (the album has no index: finding reads every
// record and compares the field).
Result AlbumScan(long n, bool thumbnails)
{
    WriteSettingDword("General", "Transacted", 1);
    CAlbumStorage* album = OpenAlbumAt(AlbumPath(n));
    const double t0 = Now();
    CDWordArray ids;
    album->LoadItemIds(ids);
    Result r;
    for (DWORD id : ids) {
        const auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(id, nullptr));
        if (!item)
            Fail("reading a record");
        if (thumbnails) {
            BYTE* data = nullptr;
            DWORD size = 0;
            if (!album->ReadThumbnailData(id, &data, &size))
                Fail("reading a thumbnail");
            delete[] data;
            ++r.found;
        } else {
            r.found += item->m_fields.keywords == "needle" ? 1 : 0;
        }
    }
    r.seconds = Now() - t0;
    CloseAlbum(album);
    return r;
}

Result AlbumAdd(long n)
{
    WriteSettingDword("General", "Transacted", 1);
    const std::string path = AlbumPath(n) + ".copy";
    std::filesystem::copy_file(
        AlbumPath(n), path, std::filesystem::copy_options::overwrite_existing);
    CAlbumStorage* album = OpenAlbumAt(path);
    CDWordArray ids;
    album->LoadItemIds(ids);
    // One add outside the timing: the first commit of an open pays for what opening left.
    AddItem(album, n, ids);
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    std::vector<double> times;
    for (int k = 1; k <= g_adds; ++k) {
        const double t0 = Now();
        AddItem(album, n + k, ids);
        times.push_back(Now() - t0);
    }
    Result r;
    std::sort(times.begin(), times.end());
    r.seconds = times[times.size() / 2];
    r.cpu = (CpuSeconds() - cpu0) / g_adds;
    const IoCounts after = Io();
    r.wcharPerOp = static_cast<double>(after.wchar - before.wchar) / g_adds;
    r.diskPerOp = static_cast<double>(after.writeBytes - before.writeBytes) / g_adds;
    CloseAlbum(album);
    std::filesystem::remove(path);
    return r;
}

// One item's keywords changed in a direct-mode album (the product's default) and the album
// closed, as editing an item's keywords and closing its window does: what reaches the file is
// the record, the keyword index's change and the tables.
Result AlbumRekey(long n)
{
    WriteSettingDword("General", "Transacted", 0);
    const std::string path = AlbumPath(n) + ".copy";
    std::filesystem::copy_file(
        AlbumPath(n), path, std::filesystem::copy_options::overwrite_existing);
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    CAlbumStorage* album = OpenAlbumAt(path);
    CDWordArray ids;
    if (!album->LoadItemIds(ids) || ids.GetSize() == 0)
        Fail("LoadItemIds");
    const auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(ids[ids.GetSize() / 2], nullptr));
    if (!item)
        Fail("reading a record");
    item->m_fields.keywords = "needle, river, changed";
    if (!album->WriteItem(item.Get(), TRUE))
        Fail("WriteItem");
    CloseAlbum(album);
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.wcharPerOp = static_cast<double>(Io().wchar - before.wchar);
    r.diskPerOp = static_cast<double>(Io().writeBytes - before.writeBytes);
    std::filesystem::remove(path);
    return r;
}

// --- The album's window -----------------------------------------------------------------------

// The folder "Add Files" is pointed at: small JPEGs, each of its own colour.
std::string PhotoFolder()
{
    return g_folder + "/photos";
}

void MakePhotos()
{
    std::filesystem::create_directories(PhotoFolder());
    KitScopedBitmap bitmap;
    KitCreateBitmap(
        &bitmap, KIT_MEMORY_CONVENTIONAL, 160, 120, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    for (int i = 0; i < g_addPhotos; ++i) {
        KitFillBitmap(&bitmap, RGB(i % 256, (i * 7) % 256, (i * 13) % 256));
        char name[64];
        std::snprintf(name, sizeof name, "/photo%04d.jpg", i);
        if (KitSaveFile((PhotoFolder() + name).c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                KIT_SAVE_OVERWRITE, nullptr)
            != KIT_SUCCESS)
            Fail("writing a photo");
    }
}

// The main library's start as far as the window's phases need it: the master window, which
// lends the albums' storages, and the file types.
void StartLibrary()
{
    // The library's start holds the process to the first processor; the bench stays on the
    // cores it was given.
    cpu_set_t cores;
    sched_getaffinity(0, sizeof cores, &cores);
    GetMainApp().AfxWinInit("corva");
    sched_setaffinity(0, sizeof cores, &cores);
    if (!CreateMasterFrame())
        Fail("CreateMasterFrame");
    LoadImageFileSettings();
}

void SyncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0)
        Fail("syncing the album's copy");
    close(fd);
}

// The album document as its window opens it.
ComPtr<CAlbumDoc> OpenAlbumDoc(const std::string& path)
{
    auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    doc->SetPathName(path.c_str(), FALSE);
    if (!doc->LoadContents())
        Fail("CAlbumDoc::LoadContents");
    doc->Rescan(0, TRUE);
    return doc;
}

void CloseAlbumDoc(ComPtr<CAlbumDoc> doc)
{
    doc->CloseContents();
}

long StoredItemCount(const std::string& path)
{
    CAlbumStorage* album = OpenAlbumAt(path);
    CDWordArray ids;
    album->LoadItemIds(ids);
    CloseAlbum(album);
    // The document's directory may end in empty places.
    return static_cast<long>(std::count_if(
        ids.GetData(), ids.GetData() + ids.GetSize(), [](DWORD id) { return id != 0; }));
}

Result AlbumDocOpen(long n)
{
    // The document writes its item directory back on closing (with empty places where the
    // phases before would find none): an album kept for other runs is opened as a copy.
    std::string path = AlbumPath(n);
    if (g_reuse) {
        path += ".copy";
        std::filesystem::copy_file(
            AlbumPath(n), path, std::filesystem::copy_options::overwrite_existing);
    }
    StartLibrary();
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    ComPtr<CAlbumDoc> doc = OpenAlbumDoc(path);
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.found = doc->GetItemCount();
    CloseAlbumDoc(std::move(doc));
    if (g_reuse)
        std::filesystem::remove(path);
    return r;
}

Result AlbumAddFiles(long n)
{
    // The window's album as the product opens it by default (direct mode: written at the
    // close), whatever mode the phases before this one left in the settings.
    WriteSettingDword("General", "Transacted", 0);
    StartLibrary();
    const std::string path = AlbumPath(n) + ".copy";
    std::filesystem::copy_file(
        AlbumPath(n), path, std::filesystem::copy_options::overwrite_existing);
    // The copy on the disk before the album opens, as a person's album is: else the close's
    // flush of the file would write the whole copy and be charged for it.
    SyncFile(path);
    ComPtr<CAlbumDoc> doc = OpenAlbumDoc(path);
    // The command's scratch record: the bench's album has no custom fields or categories.
    ItemInitialValues initial;
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    if (!doc->ScanFolderWithProgress(nullptr, PhotoFolder().c_str(), FALSE, "*.*", &initial))
        Fail("Add Files");
    Result r;
    r.part = Now() - t0;
    r.partCpu = CpuSeconds() - cpu0;
    CloseAlbumDoc(std::move(doc));
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    const IoCounts after = Io();
    r.wcharPerOp = static_cast<double>(after.wchar - before.wchar);
    r.diskPerOp = static_cast<double>(after.writeBytes - before.writeBytes);
    r.found = StoredItemCount(path) - n;
    std::filesystem::remove(path);
    return r;
}

// The search window's search of one album, as its worker runs it: the album opened, every
// item tested, each match copied for the window.
Result AlbumSearch(long n)
{
    StartLibrary();
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    CSearchParams criteria;
    criteria.m_useText = 1;
    criteria.m_textFields = kTextKeywords;
    criteria.m_textMode = kTextAnyWord;
    criteria.m_exactWords = 1;
    criteria.m_searchText = "needle";
    criteria.m_albumPaths.Add(AlbumPath(n).c_str());
    const long found = bench_search::SearchAlbums(criteria);
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.found = found;
    r.readBytes = static_cast<double>(Io().rchar - before.rchar);
    return r;
}

// --- SQLite -----------------------------------------------------------------------------------

std::string SqlitePath(long n)
{
    return g_folder + "/album" + std::to_string(n) + ".sqlite";
}

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(sql);
}

sqlite3* OpenDb(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        Fail("sqlite3_open");
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    return db;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        Fail(sql);
    return s;
}

void InsertRow(sqlite3_stmt* insert, long i)
{
    const std::string path = PathOf(i), label = "Picture " + std::to_string(i),
                      keywords = KeywordsOf(i);
    const std::vector<BYTE> thumb = ThumbOf(i);
    sqlite3_bind_int64(insert, 1, i + 2);
    sqlite3_bind_text(insert, 2, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, label.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, keywords.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, "Taken on a walk by the river.", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 6, 1262304000 + i * 600);
    sqlite3_bind_int64(insert, 7, 100000 + i);
    sqlite3_bind_blob(insert, 8, thumb.data(), static_cast<int>(thumb.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE)
        Fail("insert");
    sqlite3_reset(insert);
}

const char kInsert[] = "INSERT INTO items VALUES(?, ?, ?, ?, ?, ?, ?, ?)";

Result SqliteFill(long n)
{
    const std::string path = SqlitePath(n);
    for (const char* tail : { "", "-wal", "-shm" })
        std::filesystem::remove(path + tail);
    const IoCounts before = Io();
    const double t0 = Now();
    sqlite3* db = OpenDb(path);
    Exec(db,
        "CREATE TABLE items(id INTEGER PRIMARY KEY, path TEXT, label TEXT, keywords TEXT, "
        "comments TEXT, mtime INTEGER, size INTEGER, thumb BLOB)");
    Exec(db, "CREATE INDEX items_keywords ON items(keywords)");
    sqlite3_stmt* insert = Prepare(db, kInsert);
    Exec(db, "BEGIN");
    for (long i = 0; i < n; ++i)
        InsertRow(insert, i);
    Exec(db, "COMMIT");
    Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_finalize(insert);
    sqlite3_close(db);
    Result r;
    r.seconds = Now() - t0;
    r.wcharPerOp = static_cast<double>(Io().wchar - before.wchar);
    r.diskPerOp = static_cast<double>(Io().writeBytes - before.writeBytes);
    return r;
}

Result SqliteOpen(long n)
{
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    sqlite3* db = OpenDb(SqlitePath(n));
    // The first read: the list of item ids, what the album's item directory gives.
    sqlite3_stmt* list = Prepare(db, "SELECT id FROM items");
    std::vector<sqlite3_int64> ids;
    while (sqlite3_step(list) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(list, 0));
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.found = static_cast<long>(ids.size());
    sqlite3_finalize(list);
    sqlite3_close(db);
    return r;
}

// Every row into an item, as the album reads its records, and every thumbnail's bytes.
Result SqliteReadAll(long n)
{
    sqlite3* db = OpenDb(SqlitePath(n));
    const double t0 = Now();
    sqlite3_stmt* all = Prepare(db, "SELECT id, path, label, keywords, comments, thumb FROM items");
    Result r;
    while (sqlite3_step(all) == SQLITE_ROW) {
        const auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_id = static_cast<DWORD>(sqlite3_column_int64(all, 0));
        item->m_path = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
        item->m_fields.thumbLabel = reinterpret_cast<const char*>(sqlite3_column_text(all, 2));
        item->m_fields.keywords = reinterpret_cast<const char*>(sqlite3_column_text(all, 3));
        item->m_fields.comments = reinterpret_cast<const char*>(sqlite3_column_text(all, 4));
        const int size = sqlite3_column_bytes(all, 5);
        BYTE* data = new BYTE[static_cast<size_t>(size)];
        std::memcpy(data, sqlite3_column_blob(all, 5), static_cast<size_t>(size));
        delete[] data;
        ++r.found;
    }
    r.seconds = Now() - t0;
    sqlite3_finalize(all);
    sqlite3_close(db);
    return r;
}

Result SqliteFind(long n)
{
    sqlite3* db = OpenDb(SqlitePath(n));
    const double t0 = Now();
    sqlite3_stmt* find = Prepare(db, "SELECT id FROM items WHERE keywords = 'needle'");
    Result r;
    while (sqlite3_step(find) == SQLITE_ROW)
        ++r.found;
    r.seconds = Now() - t0;
    sqlite3_finalize(find);
    sqlite3_close(db);
    return r;
}

Result SqliteRekey(long n)
{
    const std::string path = SqlitePath(n) + ".copy";
    std::filesystem::copy_file(
        SqlitePath(n), path, std::filesystem::copy_options::overwrite_existing);
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    sqlite3* db = OpenDb(path);
    sqlite3_stmt* update = Prepare(db, "UPDATE items SET keywords = ? WHERE id = ?");
    sqlite3_bind_text(update, 1, "needle, river, changed", -1, SQLITE_STATIC);
    sqlite3_bind_int64(update, 2, n / 2);
    if (sqlite3_step(update) != SQLITE_DONE)
        Fail("UPDATE");
    sqlite3_finalize(update);
    sqlite3_close(db);
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.wcharPerOp = static_cast<double>(Io().wchar - before.wchar);
    r.diskPerOp = static_cast<double>(Io().writeBytes - before.writeBytes);
    for (const char* tail : { "", "-wal", "-shm" })
        std::filesystem::remove(path + tail);
    return r;
}

Result SqliteAdd(long n)
{
    const std::string path = SqlitePath(n) + ".copy";
    std::filesystem::copy_file(
        SqlitePath(n), path, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = OpenDb(path);
    sqlite3_stmt* insert = Prepare(db, kInsert);
    InsertRow(insert, n);
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    std::vector<double> times;
    for (int k = 1; k <= g_adds; ++k) {
        const double t0 = Now();
        InsertRow(insert, n + k);
        times.push_back(Now() - t0);
    }
    Result r;
    std::sort(times.begin(), times.end());
    r.seconds = times[times.size() / 2];
    r.cpu = (CpuSeconds() - cpu0) / g_adds;
    const IoCounts after = Io();
    r.wcharPerOp = static_cast<double>(after.wchar - before.wchar) / g_adds;
    r.diskPerOp = static_cast<double>(after.writeBytes - before.writeBytes) / g_adds;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    for (const char* tail : { "", "-wal", "-shm" })
        std::filesystem::remove(path + tail);
    return r;
}

ComPtr<CAlbumItem> ItemOfRow(sqlite3_stmt* row)
{
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_id = static_cast<DWORD>(sqlite3_column_int64(row, 0));
    item->m_path = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    item->m_fields.thumbLabel = reinterpret_cast<const char*>(sqlite3_column_text(row, 2));
    item->m_fields.keywords = reinterpret_cast<const char*>(sqlite3_column_text(row, 3));
    item->m_fields.comments = reinterpret_cast<const char*>(sqlite3_column_text(row, 4));
    item->m_fileSize = static_cast<DWORD>(sqlite3_column_int64(row, 6));
    return item;
}

const char kSelectRecord[] = "SELECT id, path, label, keywords, comments, mtime, size FROM items";

// A fresh connection's rows made items: every record (where empty: as the album document
// loads its items) or those of a query (the indexed keywords searched).
Result SqliteItems(long n, const char* where)
{
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    sqlite3* db = OpenDb(SqlitePath(n));
    sqlite3_stmt* rows = Prepare(db, (std::string(kSelectRecord) + where).c_str());
    std::vector<ComPtr<CAlbumItem>> items;
    while (sqlite3_step(rows) == SQLITE_ROW)
        items.push_back(ItemOfRow(rows));
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.found = static_cast<long>(items.size());
    r.readBytes = static_cast<double>(Io().rchar - before.rchar);
    items.clear();
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return r;
}

// The folder listed, each file's size and time read and its row inserted, in one transaction.
Result SqliteAddFiles(long n)
{
    const std::string path = SqlitePath(n) + ".copy";
    std::filesystem::copy_file(
        SqlitePath(n), path, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = OpenDb(path);
    sqlite3_stmt* insert = Prepare(db,
        "INSERT INTO items(path, label, keywords, comments, mtime, size) "
        "VALUES(?, '', '', '', ?, ?)");
    const IoCounts before = Io();
    const double cpu0 = CpuSeconds();
    const double t0 = Now();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(PhotoFolder()))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    Exec(db, "BEGIN");
    for (const std::string& file : files) {
        struct stat st { };
        if (stat(file.c_str(), &st) != 0)
            Fail("stat");
        sqlite3_bind_text(insert, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, st.st_mtime);
        sqlite3_bind_int64(insert, 3, st.st_size);
        if (sqlite3_step(insert) != SQLITE_DONE)
            Fail("insert");
        sqlite3_reset(insert);
    }
    Exec(db, "COMMIT");
    Result r;
    r.seconds = Now() - t0;
    r.cpu = CpuSeconds() - cpu0;
    r.part = r.seconds;
    const IoCounts after = Io();
    r.wcharPerOp = static_cast<double>(after.wchar - before.wchar);
    r.diskPerOp = static_cast<double>(after.writeBytes - before.writeBytes);
    r.found = static_cast<long>(files.size());
    sqlite3_finalize(insert);
    sqlite3_close(db);
    for (const char* tail : { "", "-wal", "-shm" })
        std::filesystem::remove(path + tail);
    return r;
}

// --- Running ----------------------------------------------------------------------------------

std::string Ms(double seconds)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", seconds * 1000);
    return s;
}

std::string Kb(double bytes)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", bytes / 1024);
    return s;
}

void Row(const char* phase, long n, const Result& album, const Result& sqlite, bool bytes)
{
    std::printf(
        "%-8s %7ld  %12s %12s", phase, n, Ms(album.seconds).c_str(), Ms(sqlite.seconds).c_str());
    if (bytes)
        std::printf("  %10s %10s %10s %10s", Kb(album.wcharPerOp).c_str(),
            Kb(album.diskPerOp).c_str(), Kb(sqlite.wcharPerOp).c_str(),
            Kb(sqlite.diskPerOp).c_str());
    else
        std::printf("  %10s %10s %10s %10s", "", "", "", "");
    std::printf("  %8.1f %8.1f", album.peakMb, sqlite.peakMb);
    if (album.cpu > 0 || sqlite.cpu > 0)
        std::printf("  cpu ms %s / %s", Ms(album.cpu).c_str(), Ms(sqlite.cpu).c_str());
    if (album.found || sqlite.found)
        std::printf("  (%ld / %ld)", album.found, sqlite.found);
    if (album.readBytes > 0) // the search; SQLite's side of docopen shares its phase
        std::printf("  read KB %s / %s", Kb(album.readBytes).c_str(), Kb(sqlite.readBytes).c_str());
    if (album.part > 0 && album.part < album.seconds)
        std::printf("  the command alone: %s ms", Ms(album.part).c_str());
    if (album.partCpu > 0 && album.partCpu <= album.cpu)
        std::printf(" (cpu %s ms; the close's cpu %s ms)", Ms(album.partCpu).c_str(),
            Ms(album.cpu - album.partCpu).c_str());
    if (album.seconds > 0 && sqlite.seconds > 0)
        std::printf("  ratio %.2f", album.seconds / sqlite.seconds);
    std::printf("\n");
    std::fflush(stdout);
}

// One phase on both sides, each in a child; the fill always runs, the others when asked.
void Phase(const char* phase, long n, const std::function<Result()>& album,
    const std::function<Result()>& sqlite, bool bytes)
{
    const bool asked = g_phases.empty()
        || ("," + g_phases + ",").find("," + std::string(phase) + ",") != std::string::npos;
    if (asked || std::strcmp(phase, "fill") == 0)
        Row(phase, n, InChild(album), InChild(sqlite), bytes);
}

std::vector<long> ParseSizes(const char* text)
{
    std::vector<long> sizes;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        if (std::atol(part.c_str()) > 0)
            sizes.push_back(std::atol(part.c_str()));
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    std::string base = "/var/tmp";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--sizes=", 0) == 0)
            g_sizes = ParseSizes(a.c_str() + 8);
        else if (a.rfind("--adds=", 0) == 0)
            g_adds = std::max(1, std::atoi(a.c_str() + 7));
        else if (a.rfind("--phases=", 0) == 0)
            g_phases = a.substr(9);
        else if (a.rfind("--add-photos=", 0) == 0)
            g_addPhotos = std::max(1, std::atoi(a.c_str() + 13));
        else if (a.rfind("--thumb-bytes=", 0) == 0)
            g_thumbBytes = static_cast<size_t>(std::atol(a.c_str() + 14));
        else if (a.rfind("--folder=", 0) == 0)
            base = a.substr(9);
        else if (a.rfind("--reuse=", 0) == 0) {
            g_folder = a.substr(8);
            g_reuse = true;
        } else {
            std::fprintf(stderr, "bench_album: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (g_reuse) {
        std::error_code ec;
        std::filesystem::create_directories(g_folder, ec);
        if (!std::filesystem::is_directory(g_folder))
            Fail("making the --reuse folder");
    } else {
        std::string tmpl = base + "/albumbenchXXXXXX";
        if (!mkdtemp(tmpl.data()))
            Fail("mkdtemp");
        g_folder = tmpl;
    }
    // Settings go to a home of the benchmark's own.
    setenv("GLIMMORA_HOME", g_folder.c_str(), 1);

    std::printf(
        "times in ms (fill, open, read, find, rekey, docopen, addfiles, search: whole phase; "
        "add: median per item, and mean CPU time per item; open, docopen, addfiles, "
        "search: also the phase's CPU time, which a loaded machine changes less), written "
        "KB (fill, rekey, addfiles: whole; add: mean per item; w: handed to write calls, d: "
        "reached the disk), peak MB of the phase\n");
    MakePhotos();
    std::printf("%-8s %7s  %12s %12s  %10s %10s %10s %10s  %8s %8s\n", "phase", "items", "album ms",
        "sqlite ms", "album wKB", "album dKB", "sqlite wKB", "sqlite dKB", "album MB", "sqlite MB");
    for (long n : g_sizes) {
        if (!g_reuse || !std::filesystem::exists(AlbumPath(n))
            || !std::filesystem::exists(SqlitePath(n)))
            Phase(
                "fill", n, [&] { return AlbumFill(n); }, [&] { return SqliteFill(n); }, true);
        Phase(
            "open", n, [&] { return AlbumOpen(n); }, [&] { return SqliteOpen(n); }, false);
        Phase(
            "read", n, [&] { return AlbumScan(n, true); }, [&] { return SqliteReadAll(n); }, false);
        Phase(
            "find", n, [&] { return AlbumScan(n, false); }, [&] { return SqliteFind(n); }, false);
        Phase(
            "add", n, [&] { return AlbumAdd(n); }, [&] { return SqliteAdd(n); }, true);
        Phase(
            "rekey", n, [&] { return AlbumRekey(n); }, [&] { return SqliteRekey(n); }, true);
        Phase(
            "docopen", n, [&] { return AlbumDocOpen(n); }, [&] { return SqliteItems(n, ""); },
            false);
        Phase(
            "addfiles", n, [&] { return AlbumAddFiles(n); }, [&] { return SqliteAddFiles(n); },
            true);
        Phase(
            "search", n, [&] { return AlbumSearch(n); },
            [&] { return SqliteItems(n, " WHERE keywords = 'needle'"); }, false);
        if (g_reuse)
            continue;
        std::filesystem::remove(AlbumPath(n));
        for (const char* tail : { "", "-wal", "-shm" })
            std::filesystem::remove(SqlitePath(n) + tail);
    }
    if (!g_reuse)
        std::filesystem::remove_all(g_folder);
    return 0;
}
