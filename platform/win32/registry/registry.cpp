// platform/win32/registry/registry.cpp
//
// The registry over one SQLite database, ConfigHome() + "/registry.db", shared by every
// process of the user. Each call is one transaction (BEGIN IMMEDIATE ... COMMIT) on a database
// in WAL mode with a busy timeout, so processes that write at the same time wait for each other
// instead of failing, and a commit is visible to every other process at once. No data is
// cached: every call reads the database. Only the compiled statements are kept with the
// connection: a program reads and writes hundreds of settings as it starts and ends, and
// compiling each call's SQL again cost more than running it.
//
// Schema (application_id 'GLRG', user_version 1):
//
//   keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER, name TEXT, folded TEXT,
//        UNIQUE(parent_id, folded))
//     One row per key. The four hive roots have the fixed ids 1-4 and no parent. `name` keeps
//     the case the key was created with; `folded` is the name in ASCII lower case and is what
//     lookups compare. The id doubles as the creation order: AUTOINCREMENT never hands out an
//     id twice, so enumeration ORDER BY id is stable and a deleted key's id never comes back
//     to a handle that still points at it.
//   vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key_id INTEGER, name TEXT, folded TEXT,
//        type INTEGER, data BLOB, UNIQUE(key_id, folded))
//     One row per value; the default value has the empty name. The id is the enumeration
//     order; overwriting a value keeps its row (and its place and the case of its name).
//
// Connections: one per process, guarded by Global().mutex together with the handle table. It
// is opened on first use and again when ConfigHome() names another database (tests move
// GLIMMORA_HOME) or when the process id changed. fork() closes it first (pthread_atfork), so
// a child never shares SQLite's per-process lock bookkeeping with its parent; should a child
// still find a connection of its parent (a fork that ran no handlers), it abandons it without
// closing, since closing would release locks the parent holds.
//
// Key handles are small numbers from the table below: (generation << 20) | (slot + 1), so they
// fit in 31 bits, never meet the predefined keys (0x8000000x), and a closed handle is not
// mistaken for a later one in the same slot.
#include "platform/win32/registry/registry.h"

#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <pthread.h>
#include <sqlite3.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kApplicationId = 0x474C5247; // "GLRG"
static_assert(kApplicationId == 1196184135, "PrepareSchema spells the id in decimal");
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;
// After the busy timeout a transaction is tried again this many times before the call gives
// up with ERROR_TIMEOUT; only a writer stuck for minutes gets there.
constexpr int kBusyRetries = 12;

constexpr DWORD kSlotBits = 20;
constexpr DWORD kSlotMask = (1u << kSlotBits) - 1;
constexpr DWORD kGenerationLimit = 0x7FF; // keeps handles below 0x80000000

struct Hive {
    ULONG_PTR handle;
    sqlite3_int64 id;
    const char* name;
};
constexpr Hive kHives[] = {
    { 0x80000000u, 1, "HKEY_CLASSES_ROOT" },
    { 0x80000001u, 2, "HKEY_CURRENT_USER" },
    { 0x80000002u, 3, "HKEY_LOCAL_MACHINE" },
    { 0x80000003u, 4, "HKEY_USERS" },
};

// A SQLite failure inside a transaction; Transact() turns it into a Win32 code.
struct SqlError {
    int rc;
};

struct Slot {
    bool used = false;
    DWORD generation = 0;
    sqlite3_int64 keyId = 0;
    REGSAM access = 0;
    unsigned pathGeneration = 0;
};

// A compiled statement kept with the connection, and whether a Statement holds it now (one
// that is held is not handed out twice: a second user of the same SQL compiles its own).
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool held = false;
};

struct State {
    std::mutex mutex;
    sqlite3* db = nullptr;
    // The compiled statements of db by the address of their SQL (the callers' literals); they
    // go with it.
    std::unordered_map<const char*, CachedStatement> statements;
    pid_t pid = 0;
    std::string path;
    // Bumped when the database path changes; handles of an older database are stale.
    unsigned pathGeneration = 0;
    // Connections inherited from a parent process: never used or closed again, only kept
    // reachable.
    std::vector<sqlite3*> abandoned;
    std::vector<Slot> slots;
    std::vector<DWORD> freeSlots;
};

// Made on first use (a static constructor elsewhere may already call in) and never
// destroyed: a registry call may come from another thread or an atexit handler while static
// objects are being torn down.
State& Global()
{
    static State* state = new State;
    return *state;
}

// ---- SQLite helpers --------------------------------------------------------------------------

// One statement of the connection, compiled once and kept (State::statements) when db is the
// process's connection; reset and its bindings cleared when it goes, so no read stays open
// past its call.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (db == Global().db) {
            m_cached = &Global().statements[sql];
            // The same address with other text (a buffer reused) is no hit either.
            const bool same = m_cached->stmt && std::strcmp(sqlite3_sql(m_cached->stmt), sql) == 0;
            if (same && !m_cached->held) {
                m_cached->held = true;
                m_stmt = m_cached->stmt;
                return;
            }
            if (m_cached->stmt)
                m_cached = nullptr; // in use further up, or other text: compiled for itself
        }
        int rc = sqlite3_prepare_v3(
            db, sql, -1, m_cached ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            throw SqlError { rc };
        }
        if (m_cached) {
            m_cached->stmt = m_stmt;
            m_cached->held = true;
        }
    }
    ~Statement()
    {
        if (!m_cached) {
            sqlite3_finalize(m_stmt);
            return;
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_cached->held = false;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, sqlite3_int64 value)
    {
        Check(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    Statement& Bind(int index, const std::string& text)
    {
        Check(sqlite3_bind_text(
            m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& BindBlob(int index, const void* data, DWORD size)
    {
        // A null pointer would bind NULL; an empty value is an empty blob.
        if (size == 0)
            Check(sqlite3_bind_zeroblob(m_stmt, index, 0));
        else
            Check(sqlite3_bind_blob64(m_stmt, index, data, size, SQLITE_TRANSIENT));
        return *this;
    }

    // True while there is a row.
    bool Step()
    {
        int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw SqlError { rc };
    }

    sqlite3_int64 Int(int column) { return sqlite3_column_int64(m_stmt, column); }
    std::string Bytes(int column)
    {
        const void* p = sqlite3_column_blob(m_stmt, column);
        int n = sqlite3_column_bytes(m_stmt, column);
        if (!p || n <= 0)
            return std::string();
        return std::string(static_cast<const char*>(p), static_cast<size_t>(n));
    }

private:
    static void Check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SqlError { rc };
    }
    sqlite3_stmt* m_stmt = nullptr;
    CachedStatement* m_cached = nullptr;
};

// Runs one statement that returns no rows.
void Run(sqlite3* db, const char* sql)
{
    Statement s(db, sql);
    s.Step();
}

// Ends the open transaction without its changes; what fails here leaves nothing to undo.
void Rollback(sqlite3* db)
{
    try {
        Run(db, "ROLLBACK");
    } catch (const SqlError&) {
    } catch (const std::bad_alloc&) {
    }
}

void Exec(sqlite3* db, const char* sql)
{
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError { rc };
}

bool IsBusy(int rc)
{
    int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

LONG MapSqliteError(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR: // a table or column missing: not our database any more
    case SQLITE_CONSTRAINT:
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_IOERR:
        return ERROR_CANTWRITE;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_TIMEOUT;
    default:
        return ERROR_BADDB;
    }
}

void PauseBeforeRetry()
{
    timespec t { 0, 20 * 1000 * 1000 };
    nanosleep(&t, nullptr);
}

// Runs body inside BEGIN IMMEDIATE ... COMMIT on the open connection. body returns a Win32
// code; anything but ERROR_SUCCESS rolls back, so a call that fails half way (a path created
// up to a level that then fails) leaves nothing behind. A busy database is waited for and the
// whole transaction tried again. Callers hold Global().mutex. body touches only the database;
// its results go to the caller's locals, written out after the commit.
template <typename Body> LONG Transact(Body&& body)
{
    sqlite3* db = Global().db;
    for (int attempt = 0;; ++attempt) {
        try {
            Run(db, "BEGIN IMMEDIATE");
            LONG result = body(db);
            if (result != ERROR_SUCCESS) {
                Rollback(db);
                return result;
            }
            Run(db, "COMMIT");
            return ERROR_SUCCESS;
        } catch (const SqlError& e) {
            if (!sqlite3_get_autocommit(db))
                Rollback(db);
            if (IsBusy(e.rc) && attempt < kBusyRetries) {
                PauseBeforeRetry();
                continue;
            }
            return MapSqliteError(e.rc);
        } catch (const std::bad_alloc&) {
            if (!sqlite3_get_autocommit(db))
                Rollback(db);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
    }
}

// ---- The connection ----------------------------------------------------------------------------

// The compiled statements go with their connection: finalized by the process that made them,
// only forgotten by a child that inherited them.
void DropStatementsLocked(bool finalize)
{
    if (finalize)
        for (auto& [sql, cached] : Global().statements)
            sqlite3_finalize(cached.stmt);
    Global().statements.clear();
}

void CloseConnectionLocked()
{
    if (!Global().db)
        return;
    const bool own = Global().pid == getpid();
    DropStatementsLocked(own);
    if (own)
        sqlite3_close_v2(Global().db);
    else
        Global().abandoned.push_back(Global().db);
    Global().db = nullptr;
}

void BeforeFork()
{
    Global().mutex.lock();
    CloseConnectionLocked();
}

void AfterFork()
{
    Global().mutex.unlock();
}

// Creates the tables in an empty database, or checks that a database holds ours.
LONG PrepareSchema(sqlite3* db)
{
    Statement appId(db, "PRAGMA application_id");
    sqlite3_int64 id = appId.Step() ? appId.Int(0) : 0;
    if (id == 0) {
        Statement objects(db, "SELECT count(*) FROM sqlite_master");
        if (objects.Step() && objects.Int(0) != 0)
            return ERROR_REGISTRY_CORRUPT; // a database of something else
        Exec(db,
            "CREATE TABLE keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent_id INTEGER,"
            " name TEXT NOT NULL, folded TEXT NOT NULL, UNIQUE(parent_id, folded));"
            "CREATE TABLE vals(id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " key_id INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
            " type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key_id, folded));"
            "PRAGMA application_id = 1196184135;"
            "PRAGMA user_version = 1;");
        for (const Hive& h : kHives) {
            Statement insert(
                db, "INSERT INTO keys(id, parent_id, name, folded) VALUES(?, NULL, ?, ?)");
            insert.Bind(1, h.id).Bind(2, std::string(h.name)).Bind(3, std::string(h.name));
            insert.Step();
        }
        // The software branches exist on every installed system; programs open them without
        // creating them.
        Exec(db,
            "INSERT INTO keys(parent_id, name, folded) VALUES(2, 'Software', 'software');"
            "INSERT INTO keys(parent_id, name, folded) VALUES(3, 'SOFTWARE', 'software');");
        return ERROR_SUCCESS;
    }
    if (id != kApplicationId)
        return ERROR_REGISTRY_CORRUPT;
    Statement version(db, "PRAGMA user_version");
    if (!version.Step() || version.Int(0) != kSchemaVersion)
        return ERROR_REGISTRY_CORRUPT;
    Statement roots(db, "SELECT count(*) FROM keys WHERE id BETWEEN 1 AND 4 AND parent_id IS NULL");
    if (!roots.Step() || roots.Int(0) != 4)
        return ERROR_REGISTRY_CORRUPT;
    return ERROR_SUCCESS;
}

LONG OpenConnectionLocked()
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(Global().path.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return MapSqliteError(rc);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    Global().db = db;
    Global().pid = getpid();

    // WAL lets readers and one writer of other processes go on at once. Switching needs a
    // moment of exclusive access, so it is retried like a transaction.
    LONG result = ERROR_SUCCESS;
    for (int attempt = 0;; ++attempt) {
        try {
            Statement wal(db, "PRAGMA journal_mode=WAL");
            wal.Step();
            Exec(db, "PRAGMA synchronous=NORMAL");
            break;
        } catch (const SqlError& e) {
            if (IsBusy(e.rc) && attempt < kBusyRetries) {
                PauseBeforeRetry();
                continue;
            }
            result = MapSqliteError(e.rc);
            break;
        }
    }
    if (result == ERROR_SUCCESS)
        result = Transact([](sqlite3* d) { return PrepareSchema(d); });
    if (result != ERROR_SUCCESS) {
        // Nothing but its statements has been kept; the next call simply tries again.
        DropStatementsLocked(true);
        sqlite3_close_v2(db);
        Global().db = nullptr;
    }
    return result;
}

// Makes sure this process has a connection to the database ConfigHome() names now.
LONG EnsureConnectionLocked()
{
    static std::once_flag atfork;
    std::call_once(atfork, [] { pthread_atfork(BeforeFork, AfterFork, AfterFork); });

    if (Global().db && Global().pid != getpid()) {
        DropStatementsLocked(false);
        Global().abandoned.push_back(Global().db);
        Global().db = nullptr;
    }
    std::string home = glimmora::ConfigHome();
    if (home.empty())
        return ERROR_CANTOPEN;
    std::string path = home + "/registry.db";
    if (path != Global().path) {
        CloseConnectionLocked();
        Global().path = path;
        ++Global().pathGeneration;
    }
    if (Global().db)
        return ERROR_SUCCESS;
    return OpenConnectionLocked();
}

// ---- Handles -----------------------------------------------------------------------------------

struct KeyRef {
    sqlite3_int64 id = 0;
    REGSAM access = 0;
    bool hive = false;
};

const Hive* FindHive(HKEY key)
{
    auto value = reinterpret_cast<ULONG_PTR>(key);
    for (const Hive& h : kHives) {
        if (h.handle == value)
            return &h;
    }
    return nullptr;
}

Slot* FindSlot(HKEY key)
{
    auto value = reinterpret_cast<ULONG_PTR>(key);
    if (value == 0 || value >= 0x80000000u)
        return nullptr;
    DWORD index = (static_cast<DWORD>(value) & kSlotMask);
    DWORD generation = static_cast<DWORD>(value) >> kSlotBits;
    if (index == 0 || index > Global().slots.size())
        return nullptr;
    Slot& slot = Global().slots[index - 1];
    if (!slot.used || slot.generation != generation)
        return nullptr;
    return &slot;
}

LONG ResolveLocked(HKEY key, KeyRef& out)
{
    if (const Hive* h = FindHive(key)) {
        out = { h->id, KEY_ALL_ACCESS, true };
        return ERROR_SUCCESS;
    }
    Slot* slot = FindSlot(key);
    if (!slot || slot->pathGeneration != Global().pathGeneration)
        return ERROR_INVALID_HANDLE;
    out = { slot->keyId, slot->access, false };
    return ERROR_SUCCESS;
}

REGSAM NormaliseAccess(REGSAM sam)
{
    if (sam & (MAXIMUM_ALLOWED | GENERIC_ALL))
        return KEY_ALL_ACCESS;
    REGSAM out = sam & (STANDARD_RIGHTS_ALL | 0xFFFFu);
    if (sam & (GENERIC_READ | GENERIC_EXECUTE))
        out |= KEY_READ;
    if (sam & GENERIC_WRITE)
        out |= KEY_WRITE;
    return out;
}

LONG AllocateHandleLocked(sqlite3_int64 keyId, REGSAM access, HKEY& out)
{
    DWORD index;
    if (!Global().freeSlots.empty()) {
        index = Global().freeSlots.back();
        Global().freeSlots.pop_back();
    } else {
        if (Global().slots.size() >= kSlotMask)
            return ERROR_TOO_MANY_OPEN_FILES;
        Global().slots.emplace_back();
        index = static_cast<DWORD>(Global().slots.size());
    }
    Slot& slot = Global().slots[index - 1];
    slot.generation = slot.generation % kGenerationLimit + 1;
    slot.used = true;
    slot.keyId = keyId;
    slot.access = NormaliseAccess(access);
    slot.pathGeneration = Global().pathGeneration;
    out = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>((slot.generation << kSlotBits) | index));
    return ERROR_SUCCESS;
}

// ---- Names and keys ----------------------------------------------------------------------------

std::string Fold(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Splits "A\\B\\C" into its levels. A trailing '\\' is allowed; a leading one or an empty
// level in the middle is a bad path.
LONG SplitPath(LPCSTR path, std::vector<std::string>& out)
{
    out.clear();
    if (!path || !*path)
        return ERROR_SUCCESS;
    if (path[0] == '\\')
        return ERROR_BAD_PATHNAME;
    const char* p = path;
    while (*p) {
        const char* end = std::strchr(p, '\\');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (n == 0)
            return ERROR_BAD_PATHNAME;
        if (n > REG_MAX_KEY_NAME_LENGTH)
            return ERROR_INVALID_PARAMETER;
        out.emplace_back(p, n);
        if (!end)
            break;
        p = end + 1;
    }
    return ERROR_SUCCESS;
}

std::string ValueName(LPCSTR name)
{
    return name ? std::string(name) : std::string();
}

bool KeyExists(sqlite3* db, sqlite3_int64 id)
{
    Statement s(db, "SELECT 1 FROM keys WHERE id = ?");
    s.Bind(1, id);
    return s.Step();
}

std::optional<sqlite3_int64> FindChild(sqlite3* db, sqlite3_int64 parent, const std::string& name)
{
    Statement s(db, "SELECT id FROM keys WHERE parent_id = ? AND folded = ?");
    s.Bind(1, parent).Bind(2, Fold(name));
    if (!s.Step())
        return std::nullopt;
    return s.Int(0);
}

// The key a handle names must still be there: another handle or another process may have
// deleted it.
LONG CheckAlive(sqlite3* db, const KeyRef& key)
{
    if (KeyExists(db, key.id))
        return ERROR_SUCCESS;
    return key.hive ? ERROR_REGISTRY_CORRUPT : ERROR_KEY_DELETED;
}

LONG WalkPath(
    sqlite3* db, const KeyRef& from, const std::vector<std::string>& levels, sqlite3_int64& found)
{
    sqlite3_int64 id = from.id;
    for (const std::string& level : levels) {
        auto child = FindChild(db, id, level);
        if (!child)
            return ERROR_FILE_NOT_FOUND;
        id = *child;
    }
    found = id;
    return ERROR_SUCCESS;
}

// Common start of every call on a key: the lock, the connection and the handle.
#define REG_ENTER(hKey, ref)                                                                       \
    std::lock_guard<std::mutex> lock(Global().mutex);                                              \
    if (LONG rcOpen = EnsureConnectionLocked())                                                    \
        return rcOpen;                                                                             \
    KeyRef ref;                                                                                    \
    if (LONG rcHandle = ResolveLocked(hKey, ref))                                                  \
    return rcHandle

} // namespace

// ---- Opening, creating, closing ----------------------------------------------------------------

LSTATUS RegOpenKeyEx(
    HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::string> levels;
    if (LONG rc = SplitPath(lpSubKey, levels))
        return rc;
    REG_ENTER(hKey, ref);
    sqlite3_int64 found = 0;
    LONG rc = Transact([&](sqlite3* db) {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        return WalkPath(db, ref, levels, found);
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    return AllocateHandleLocked(found, samDesired, *phkResult);
}

LSTATUS RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        // As with the system's call, no new handle: the key passed in comes back.
        std::lock_guard<std::mutex> lock(Global().mutex);
        KeyRef ref;
        if (LONG rc = ResolveLocked(hKey, ref))
            return rc;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyEx(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LSTATUS RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
    REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
    LPDWORD lpdwDisposition)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (dwOptions & REG_OPTION_CREATE_LINK)
        return ERROR_NOT_SUPPORTED;
    std::vector<std::string> levels;
    if (LONG rc = SplitPath(lpSubKey, levels))
        return rc;
    REG_ENTER(hKey, ref);
    sqlite3_int64 found = ref.id;
    bool created = false;
    LONG rc = Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        created = false;
        sqlite3_int64 id = ref.id;
        for (const std::string& level : levels) {
            auto child = FindChild(db, id, level);
            if (child) {
                id = *child;
                created = false;
                continue;
            }
            Statement insert(db, "INSERT INTO keys(parent_id, name, folded) VALUES(?, ?, ?)");
            insert.Bind(1, id).Bind(2, level).Bind(3, Fold(level));
            insert.Step();
            id = sqlite3_last_insert_rowid(db);
            created = true;
        }
        found = id;
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (LONG handleRc = AllocateHandleLocked(found, samDesired, *phkResult))
        return handleRc;
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey)
        return RegOpenKey(hKey, lpSubKey, phkResult);
    return RegCreateKeyEx(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED,
        nullptr, phkResult, nullptr);
}

LSTATUS RegCloseKey(HKEY hKey)
{
    if (FindHive(hKey))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(Global().mutex);
    Slot* slot = FindSlot(hKey);
    if (!slot)
        return ERROR_INVALID_HANDLE;
    slot->used = false;
    Global().freeSlots.push_back(static_cast<DWORD>(slot - Global().slots.data()) + 1);
    return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY hKey)
{
    REG_ENTER(hKey, ref);
    return ERROR_SUCCESS;
}

// ---- Values ------------------------------------------------------------------------------------

LSTATUS RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
    LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    REG_ENTER(hKey, ref);
    if (!(ref.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string folded = Fold(ValueName(lpValueName));
    DWORD type = REG_NONE;
    std::string data;
    LONG rc = Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        Statement s(db, "SELECT type, data FROM vals WHERE key_id = ? AND folded = ?");
        s.Bind(1, ref.id).Bind(2, folded);
        if (!s.Step())
            return ERROR_FILE_NOT_FOUND;
        type = static_cast<DWORD>(s.Int(0));
        data = s.Bytes(1);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (lpType)
        *lpType = type;
    if (!lpcbData)
        return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(data.size());
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData && size)
        std::memcpy(lpData, data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(
    HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    // The system answers an unreadable source buffer this way.
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    std::string name = ValueName(lpValueName);
    if (name.size() > REG_MAX_VALUE_NAME_LENGTH)
        return ERROR_INVALID_PARAMETER;
    REG_ENTER(hKey, ref);
    if (!(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string folded = Fold(name);
    return Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        Statement update(db, "UPDATE vals SET type = ?, data = ? WHERE key_id = ? AND folded = ?");
        update.Bind(1, static_cast<sqlite3_int64>(dwType)).BindBlob(2, lpData, cbData);
        update.Bind(3, ref.id).Bind(4, folded);
        update.Step();
        if (sqlite3_changes(db) != 0)
            return ERROR_SUCCESS;
        Statement insert(
            db, "INSERT INTO vals(key_id, name, folded, type, data) VALUES(?, ?, ?, ?, ?)");
        insert.Bind(1, ref.id).Bind(2, name).Bind(3, folded);
        insert.Bind(4, static_cast<sqlite3_int64>(dwType)).BindBlob(5, lpData, cbData);
        insert.Step();
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValue(HKEY hKey, LPCSTR lpValueName)
{
    REG_ENTER(hKey, ref);
    if (!(ref.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string folded = Fold(ValueName(lpValueName));
    return Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        Statement s(db, "DELETE FROM vals WHERE key_id = ? AND folded = ?");
        s.Bind(1, ref.id).Bind(2, folded);
        s.Step();
        return sqlite3_changes(db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// ---- Deleting keys -----------------------------------------------------------------------------

LSTATUS RegDeleteKey(HKEY hKey, LPCSTR lpSubKey)
{
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> levels;
    if (LONG rc = SplitPath(lpSubKey, levels))
        return rc;
    REG_ENTER(hKey, ref);
    return Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        sqlite3_int64 target = 0;
        if (LONG rc = WalkPath(db, ref, levels, target))
            return rc;
        Statement info(db,
            "SELECT parent_id IS NULL, EXISTS(SELECT 1 FROM keys WHERE parent_id = ?1)"
            " FROM keys WHERE id = ?1");
        info.Bind(1, target);
        if (!info.Step())
            return ERROR_FILE_NOT_FOUND;
        // A hive root cannot go, and neither can a key with subkeys: callers delete a tree
        // from the leaves up.
        if (info.Int(0) || info.Int(1))
            return ERROR_ACCESS_DENIED;
        Statement values(db, "DELETE FROM vals WHERE key_id = ?");
        values.Bind(1, target);
        values.Step();
        Statement key(db, "DELETE FROM keys WHERE id = ?");
        key.Bind(1, target);
        key.Step();
        return ERROR_SUCCESS;
    });
}

// ---- Enumeration and information ---------------------------------------------------------------

LSTATUS RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
    LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime)
{
    if (!lpName || !lpcchName || lpReserved)
        return ERROR_INVALID_PARAMETER;
    REG_ENTER(hKey, ref);
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS))
        return ERROR_ACCESS_DENIED;
    std::string name;
    LONG rc = Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        Statement s(db, "SELECT name FROM keys WHERE parent_id = ? ORDER BY id LIMIT 1 OFFSET ?");
        s.Bind(1, ref.id).Bind(2, static_cast<sqlite3_int64>(dwIndex));
        if (!s.Step())
            return ERROR_NO_MORE_ITEMS;
        name = s.Bytes(0);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (name.size() >= *lpcchName)
        return ERROR_MORE_DATA;
    std::memcpy(lpName, name.data(), name.size());
    lpName[name.size()] = '\0';
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpcchClass) {
        if (lpClass && *lpcchClass > 0)
            lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME { 0, 0 };
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName)
{
    DWORD cch = cchName;
    return RegEnumKeyEx(hKey, dwIndex, lpName, &cch, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
    LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    REG_ENTER(hKey, ref);
    if (!(ref.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    std::string name;
    std::string data;
    DWORD type = REG_NONE;
    LONG rc = Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        Statement s(
            db, "SELECT name, type, data FROM vals WHERE key_id = ? ORDER BY id LIMIT 1 OFFSET ?");
        s.Bind(1, ref.id).Bind(2, static_cast<sqlite3_int64>(dwIndex));
        if (!s.Step())
            return ERROR_NO_MORE_ITEMS;
        name = s.Bytes(0);
        type = static_cast<DWORD>(s.Int(1));
        data = s.Bytes(2);
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    DWORD size = static_cast<DWORD>(data.size());
    if (lpType)
        *lpType = type;
    // The needed data size is reported whatever else is too small, so a caller that grows
    // its data buffer on ERROR_MORE_DATA sees the number it needs.
    bool dataFits = !lpData || !lpcbData || *lpcbData >= size;
    if (lpcbData)
        *lpcbData = size;
    if (name.size() >= *lpcchValueName || !dataFits)
        return ERROR_MORE_DATA;
    std::memcpy(lpValueName, name.data(), name.size());
    lpValueName[name.size()] = '\0';
    *lpcchValueName = static_cast<DWORD>(name.size());
    if (lpData && size)
        std::memcpy(lpData, data.data(), size);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
    LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
    LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
    FILETIME* lpftLastWriteTime)
{
    if (lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    REG_ENTER(hKey, ref);
    if (!(ref.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    sqlite3_int64 subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxData = 0;
    LONG rc = Transact([&](sqlite3* db) -> LONG {
        if (LONG alive = CheckAlive(db, ref))
            return alive;
        Statement k(db,
            "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys"
            " WHERE parent_id = ?");
        k.Bind(1, ref.id);
        if (k.Step()) {
            subKeys = k.Int(0);
            maxSubKey = k.Int(1);
        }
        Statement v(db,
            "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0),"
            " coalesce(max(length(data)), 0) FROM vals WHERE key_id = ?");
        v.Bind(1, ref.id);
        if (v.Step()) {
            values = v.Int(0);
            maxValueName = v.Int(1);
            maxData = v.Int(2);
        }
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (lpClass) {
        if (*lpcchClass == 0)
            return ERROR_MORE_DATA;
        lpClass[0] = '\0';
    }
    if (lpcchClass)
        *lpcchClass = 0;
    auto put = [](LPDWORD out, sqlite3_int64 v) {
        if (out)
            *out = static_cast<DWORD>(v);
    };
    put(lpcSubKeys, subKeys);
    put(lpcbMaxSubKeyLen, maxSubKey);
    put(lpcbMaxClassLen, 0);
    put(lpcValues, values);
    put(lpcbMaxValueNameLen, maxValueName);
    put(lpcbMaxValueLen, maxData);
    put(lpcbSecurityDescriptor, 0);
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME { 0, 0 };
    return ERROR_SUCCESS;
}

namespace glimmora {

void RegistryCloseConnection()
{
    std::lock_guard<std::mutex> lock(Global().mutex);
    CloseConnectionLocked();
}

} // namespace glimmora
