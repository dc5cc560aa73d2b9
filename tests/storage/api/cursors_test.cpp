// tests/storage/api/cursors_test.cpp
//
// Cursors over a table's records: the moves and their statuses at both ends, Seek leaving
// the place alone, Delete taking records out of the cursor only, Clone, changes that must
// survive the moves between them, and a cursor over a table without records.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace glimmora::test;

namespace {

const FieldDefinition kFields[] = { { "N", STGFT_INT32, 0, 0, 0, 0 } };

// Each test starts with a new file holding three records, N = 10, 20 and 30, and a cursor on the
// first. When an ASSERT in SetUp fails, gtest skips the test body, so the tests use m_table and
// m_cursor without checking them.
class StorageCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = CreateStorageFile(HomePath("cursor.kds"));
        ASSERT_TRUE(m_root);
        ULONGLONG id = 0;
        DWORD detail = 0;
        ASSERT_EQ(
            m_root->CreateTable("t", 2, kFields, m_table.ReleaseAndGetAddressOf(), &id, &detail),
            S_OK);
        ASSERT_TRUE(m_table);
        for (int i = 0; i < 3; ++i) {
            ComPtr<IDbRecord> r;
            ASSERT_EQ(m_table->CreateRecord(r.ReleaseAndGetAddressOf()), S_OK);
            const TypedValue n = IntValue(STGVT_INT32, 10 * (i + 1));
            ASSERT_EQ(r->SetValue("N", &n), S_OK);
            ASSERT_EQ(r->Save(), S_OK);
        }
        // Opened after the three records are saved, so that they are among its records.
        m_cursor = Open();
        ASSERT_TRUE(m_cursor);
    }

    ComPtr<IDbTable> Open()
    {
        ComPtr<IDbTable> cursor;
        EXPECT_EQ(m_table->OpenCursor(cursor.ReleaseAndGetAddressOf()), S_OK);
        return cursor;
    }

    // The N of the current record (10, 20 or 30), 0 when there is none.
    static LONG Current(IDbTable* cursor)
    {
        // 0 can stand for no record because none of the fixture's records holds 0. A failed read
        // is not reported here; it shows in the caller's comparison.
        ReadValue v;
        if (cursor->GetValue("N", v.out()) != S_OK)
            return 0;
        return v->i32;
    }
    static DWORD Position(IDbTable* cursor)
    {
        // Starts at a position that three records cannot have, so an index left unwritten is
        // noticed.
        DWORD index = 99;
        EXPECT_EQ(cursor->GetPosition(&index), S_OK);
        return index;
    }
    static ULONGLONG Id(IDbTable* cursor)
    {
        // The id is read like a field although kFields does not declare it, and comes back as a
        // 64-bit integer.
        ReadValue v;
        EXPECT_EQ(cursor->GetValue(KDSTG_RECORD_ID_FIELD, v.out()), S_OK);
        return static_cast<ULONGLONG>(v->i64);
    }

    // Members are destroyed in reverse order, so the cursor goes before its table and the table
    // before the file's root.
    ComPtr<IStgElement> m_root;
    ComPtr<IDbTableSource> m_table;
    ComPtr<IDbTable> m_cursor;
};

TEST_F(StorageCursor, MovesAndTheirStatuses)
{
    IDbTable* c = m_cursor.Get();
    EXPECT_EQ(Current(c), 10); // a new cursor stands on the first record
    EXPECT_EQ(Position(c), 0u);
    DWORD count = 0;
    ASSERT_EQ(c->GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 3u);

    struct MoveCase {
        const char* what;
        bool forward;
        DWORD count;
        DWORD status; // status of MoveNext, atStart of MovePrevious
        DWORD moved;
        LONG current;
    };
    // The rows run on one cursor, each from where the one before ended: 10, 20, 30, 30, 20, 10,
    // 10. Asked for 5 from 20, just one step is left, so moved is 1, or minus 1 as a DWORD when
    // going back. Running into an end after a step still gives status 0; the end is reported when
    // no step was possible.
    const MoveCase moves[] = {
        { "next by 1", true, 1, 0, 1, 20 },
        { "next by 5 ends on the last", true, 5, 0, 1, 30 },
        { "next at the last", true, 1, KDSTG_STATUS_END, 0, 30 },
        { "previous by 1", false, 1, 0, DWORD(-1), 20 },
        { "previous by 5 stops at the first", false, 5, 0, DWORD(-1), 10 },
        { "previous at the first", false, 1, 1, 0, 10 },
    };
    for (const auto& m : moves) {
        // Values that no row expects, so a call which leaves one of them unwritten fails the row.
        DWORD status = 77, moved = 77;
        if (m.forward)
            ASSERT_EQ(c->MoveNext(&status, m.count, &moved), S_OK) << m.what;
        else
            ASSERT_EQ(c->MovePrevious(&status, m.count, &moved), S_OK) << m.what;
        EXPECT_EQ(status, m.status) << m.what;
        EXPECT_EQ(moved, m.moved) << m.what;
        EXPECT_EQ(Current(c), m.current) << m.what;
    }
    DWORD status = 77;
    ASSERT_EQ(c->MoveLast(&status), S_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Current(c), 30);
    EXPECT_EQ(Position(c), 2u);
    ASSERT_EQ(c->MoveFirst(&status), S_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Current(c), 10);

    // Positioned: GetFieldInfo is refused as an argument error.
    EXPECT_EQ(c->GetFieldInfo("N", nullptr), E_INVALIDARG);
}

TEST_F(StorageCursor, SeekKeepsThePlace)
{
    IDbTable* c = m_cursor.Get();
    ULONGLONG ids[3];
    DWORD status = 0, moved = 0;
    // The third MoveNext finds no further record and leaves the cursor on the last one, hence the
    // MoveFirst after the checks.
    for (int i = 0; i < 3; ++i) {
        ids[i] = Id(c);
        c->MoveNext(&status, 1, &moved);
    }
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]); // ascending record ids
    c->MoveFirst(&status);

    // The record being read and the place in the list are two things. Seek changes the first and
    // leaves the second: 30 is read while the position stays 0, and MoveNext then goes from 0 to 1
    // and reads 20.
    ASSERT_EQ(c->Seek(ids[2], &status), S_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Current(c), 30);
    EXPECT_EQ(Position(c), 0u); // the place did not move
    ASSERT_EQ(c->MoveNext(&status, 1, &moved), S_OK);
    EXPECT_EQ(Current(c), 20); // continues from the place

    // An id that is not there is no error of the call: it returns S_OK, says so in the status, and
    // the current record stays what it was.
    ASSERT_EQ(c->Seek(ids[2] + 1000, &status), S_OK);
    EXPECT_EQ(status, KDSTG_STATUS_NOTFOUND);
    EXPECT_EQ(Current(c), 20);
}

TEST_F(StorageCursor, DeleteTakesRecordsOutOfTheCursorOnly)
{
    IDbTable* c = m_cursor.Get();
    DWORD status = 0, moved = 0;
    c->MoveNext(&status, 1, &moved);
    ASSERT_EQ(Current(c), 20);
    ASSERT_EQ(c->Delete(), S_OK);
    EXPECT_EQ(Current(c), 30); // the one after the deleted record
    DWORD count = 0;
    c->GetRecordCount(&count);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(c->Delete(), S_OK); // the last: the one before becomes current
    EXPECT_EQ(Current(c), 10);
    // Succeeds with no field change waiting, and does not carry the deletions to the table: the
    // fresh cursor below still counts three records.
    EXPECT_EQ(c->Update(), S_OK);

    // A clone has the cursor's records; a new cursor has the table's.
    ComPtr<IDbTable> clone;
    // The clone copies the shortened list and counts 1. The cursor from Open() builds its list
    // from the table.
    ASSERT_EQ(c->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(clone);
    clone->GetRecordCount(&count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Current(clone.Get()), 10);
    ComPtr<IDbTable> fresh = Open();
    fresh->GetRecordCount(&count);
    EXPECT_EQ(count, 3u);
    std::vector<LONG> seen;
    // Reads before it moves, so the last record is included: 10 and 20 are followed by status 0,
    // and 30 by the end status, which stops the loop. The limit of 5 ends it should the end never
    // be reported.
    do {
        seen.push_back(Current(fresh.Get()));
        fresh->MoveNext(&status, 1, &moved);
    } while (status == 0 && seen.size() < 5);
    EXPECT_EQ(seen, (std::vector<LONG> { 10, 20, 30 }));

    // Deleting the only remaining record leaves an empty cursor.
    EXPECT_EQ(c->Delete(), E_FAIL);
    // The Delete above did remove the record even though it returned E_FAIL: the count is now 0.
    // The code tells that no current record is left, not that nothing was removed. A further
    // Delete on the empty cursor gives the same code.
    c->GetRecordCount(&count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(c->Delete(), E_FAIL);
}

TEST_F(StorageCursor, ChangesThroughTwoCursors)
{
    // Opened before the change, so it shows that a value set through one cursor stays there until
    // Update. What this cursor reads after the Update is left open; the check uses a third one
    // opened afterwards.
    ComPtr<IDbTable> other = Open();
    const TypedValue v = IntValue(STGVT_INT32, 11);
    ASSERT_EQ(m_cursor->SetValue("N", &v), S_OK);
    EXPECT_EQ(Current(m_cursor.Get()), 11);
    EXPECT_EQ(Current(other.Get()), 10); // not stored yet
    ASSERT_EQ(m_cursor->Update(), S_OK);
    ComPtr<IDbTable> third = Open();
    EXPECT_EQ(Current(third.Get()), 11);
}

// A change the cursor accepted reaches the file at Update, whatever moves come between it and
// a later change of the same record: each row is a sequence on a cursor over records A, B and
// C (N 10, 20, 30; M 0), and the values every record holds after the file is closed and
// opened again.
TEST(StorageCursorChanges, EveryAcceptedChangeReachesTheFile)
{
    // M is not set when the records are made and is expected to read back as 0.
    const FieldDefinition fields[] = {
        { "N", STGFT_INT32, 0, 0, 0, 1 },
        { "M", STGFT_INT32, 0, 0, 0, 0 },
    };
    // The steps a row may take; the switch below carries them out on one cursor. Next, Previous,
    // First and Update ignore their argument, which is written as 0.
    enum Op { SetN, SetM, SeekTo, ExpectN, ExpectM, Next, Previous, First, Update };
    struct Step {
        Op op;
        int arg; // a value for SetN/SetM/ExpectN/ExpectM, a record (0 A, 1 B, 2 C) for SeekTo
    };
    struct Stored {
        LONG n, m;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Stored> after; // A, B, C as read back
    };
    // The rows ask that waiting changes are kept for each record, not just for the current one,
    // and that one Update stores them together. In the fourth row A gets N 11, B gets N 21, A is
    // found again with 11 and gets M 5, and the single Update leaves A with 11 and 5 and B with 21
    // and 0. Changes not followed by an Update must be missing from the file: the 99 of the last
    // row is dropped.
    const Case cases[] = {
        { "set, seek to the same record, set again",
            { { SetN, 11 }, { SeekTo, 0 }, { SetM, 5 }, { Update, 0 } },
            { { 11, 5 }, { 20, 0 }, { 30, 0 } } },
        { "set, seek to the same record, read, set again",
            { { SetN, 11 }, { SeekTo, 0 }, { ExpectN, 11 }, { ExpectM, 0 }, { SetM, 5 },
                { ExpectN, 11 }, { Update, 0 } },
            { { 11, 5 }, { 20, 0 }, { 30, 0 } } },
        { "set the same field twice around a seek",
            { { SetN, 11 }, { SeekTo, 0 }, { SetN, 12 }, { Update, 0 } },
            { { 12, 0 }, { 20, 0 }, { 30, 0 } } },
        { "seek to another record, change it, and back",
            { { SetN, 11 }, { SeekTo, 1 }, { ExpectN, 20 }, { SetN, 21 }, { SeekTo, 0 },
                { ExpectN, 11 }, { SetM, 5 }, { SeekTo, 1 }, { ExpectN, 21 }, { Update, 0 } },
            { { 11, 5 }, { 21, 0 }, { 30, 0 } } },
        { "move away and back",
            { { SetN, 11 }, { Next, 0 }, { Next, 0 }, { Previous, 0 }, { Previous, 0 },
                { ExpectN, 11 }, { SetM, 5 }, { Update, 0 } },
            { { 11, 5 }, { 20, 0 }, { 30, 0 } } },
        { "back to the first record from the last",
            { { SeekTo, 2 }, { SetM, 3 }, { First, 0 }, { SetN, 11 }, { SeekTo, 2 }, { SetN, 31 },
                { Update, 0 } },
            { { 11, 0 }, { 20, 0 }, { 31, 3 } } },
        { "update before the seek",
            { { SetN, 11 }, { Update, 0 }, { SeekTo, 0 }, { ExpectN, 11 }, { SetM, 5 },
                { Update, 0 } },
            { { 11, 5 }, { 20, 0 }, { 30, 0 } } },
        { "update between the seek and the second set",
            { { SetN, 11 }, { SeekTo, 0 }, { Update, 0 }, { SetM, 5 }, { Update, 0 } },
            { { 11, 5 }, { 20, 0 }, { 30, 0 } } },
        { "update with no set after the seek", { { SetN, 11 }, { SeekTo, 0 }, { Update, 0 } },
            { { 11, 0 }, { 20, 0 }, { 30, 0 } } },
        { "no update: the cursor goes and its changes with it",
            { { SetN, 11 }, { SeekTo, 0 }, { SetM, 5 }, { SeekTo, 1 }, { SetN, 21 } },
            { { 10, 0 }, { 20, 0 }, { 30, 0 } } },
        { "changes after the last update are dropped with the cursor",
            { { SetN, 11 }, { SeekTo, 0 }, { SetM, 5 }, { Update, 0 }, { SeekTo, 0 },
                { SetN, 99 } },
            { { 11, 5 }, { 20, 0 }, { 30, 0 } } },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row works on a file of its own, so what one row stores cannot reach the next.
        const std::string path = HomePath("changes" + std::to_string(n++) + ".kds");
        std::vector<ULONGLONG> ids;
        {
            // The block ends before the file is read back. Leaving it releases the cursor with
            // whatever was not stored, then the table and the root, so the checks after it see the
            // file and not values held in memory.
            ComPtr<IStgElement> root = CreateStorageFile(path);
            ASSERT_TRUE(root);
            ComPtr<IDbTableSource> table;
            ULONGLONG id = 0;
            ASSERT_EQ(root->CreateTable("t", 2, fields, table.GetAddressOf(), &id, nullptr), S_OK);
            for (LONG value : { 10, 20, 30 }) {
                ComPtr<IDbRecord> r;
                ASSERT_EQ(table->CreateRecord(r.GetAddressOf()), S_OK);
                const TypedValue v = IntValue(STGVT_INT32, value);
                ASSERT_EQ(r->SetValue("N", &v), S_OK);
                ASSERT_EQ(r->Save(), S_OK);
                ReadValue rid;
                // Asked for after Save. The ids are collected in the order A, B, C, which is what
                // the arguments of SeekTo count in.
                ASSERT_EQ(r->GetValue(KDSTG_RECORD_ID_FIELD, rid.out()), S_OK);
                ids.push_back(static_cast<ULONGLONG>(rid->i64));
            }
            ComPtr<IDbTable> cursor;
            ASSERT_EQ(table->OpenCursor(cursor.GetAddressOf()), S_OK);
            for (const Step& step : c.steps) {
                const TypedValue v = IntValue(STGVT_INT32, step.arg);
                ReadValue read;
                // 9 is overwritten by a working Seek, whose status is compared below. For the
                // moves the status is not checked; a wrong move shows in the values that follow.
                DWORD status = 9, moved = 0;
                switch (step.op) {
                case SetN:
                case SetM:
                    // A failed ASSERT in a step ends the whole test, so the rows after it are not
                    // run.
                    ASSERT_EQ(cursor->SetValue(step.op == SetN ? "N" : "M", &v), S_OK);
                    break;
                case ExpectN:
                case ExpectM:
                    ASSERT_EQ(cursor->GetValue(step.op == ExpectN ? "N" : "M", read.out()), S_OK);
                    EXPECT_EQ(read->i32, step.arg);
                    break;
                case SeekTo:
                    ASSERT_EQ(cursor->Seek(ids.at(step.arg), &status), S_OK);
                    EXPECT_EQ(status, KDSTG_STATUS_OK);
                    break;
                case Next:
                    ASSERT_EQ(cursor->MoveNext(&status, 1, &moved), S_OK);
                    break;
                case Previous:
                    ASSERT_EQ(cursor->MovePrevious(&status, 1, &moved), S_OK);
                    break;
                case First:
                    ASSERT_EQ(cursor->MoveFirst(&status), S_OK);
                    break;
                case Update:
                    ASSERT_EQ(cursor->Update(), S_OK);
                    break;
                }
            }
        }
        // Called while the file is closed, between the changes and the reading back.
        ExpectSound(path);
        ComPtr<IStgElement> root = OpenStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table;
        ASSERT_EQ(root->OpenTable("t", table.GetAddressOf()), S_OK);
        ComPtr<IDbTable> cursor;
        ASSERT_EQ(table->OpenCursor(cursor.GetAddressOf()), S_OK);
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(i);
            // The status pointer may be null. Looking the records up by id keeps the comparison
            // independent of the order in which the new cursor lists them.
            ASSERT_EQ(cursor->Seek(ids[i], nullptr), S_OK);
            ReadValue nv, mv;
            ASSERT_EQ(cursor->GetValue("N", nv.out()), S_OK);
            ASSERT_EQ(cursor->GetValue("M", mv.out()), S_OK);
            EXPECT_EQ(nv->i32, c.after[i].n);
            EXPECT_EQ(mv->i32, c.after[i].m);
        }
    }
}

// Several threads, each with its own cursor over one table object, read every record and
// its stream value at the same time.
TEST(StorageCursorThreads, ParallelReadersOfOneTable)
{
    const std::string path = HomePath("parallel.kds");
    const FieldDefinition fields[] = {
        { "N", STGFT_INT32, 0, 0, 0, 1 },
        { "S", STGFT_STREAM, 0, 0, 0, 0 },
    };
    constexpr int kRecords = 20;
    {
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table;
        ULONGLONG id = 0;
        ASSERT_EQ(
            root->CreateTable("t", 3, fields, table.ReleaseAndGetAddressOf(), &id, nullptr), S_OK);
        for (int i = 0; i < kRecords; ++i) {
            ComPtr<IDbRecord> r;
            ASSERT_EQ(table->CreateRecord(r.ReleaseAndGetAddressOf()), S_OK);
            const TypedValue n = IntValue(STGVT_INT32, i);
            r->SetValue("N", &n);
            // Record i holds 5000 + i bytes from seed i, so a reader can make the expected bytes
            // again from the record's number alone. The lengths, 5000 to 5019, are above the
            // default page size of 4096.
            const std::string data = RandomBytes(5000 + i, i);
            // A byte block is given to a stream field and comes back as a stream value, which is
            // why the readers call StreamBytes. The value borrows data, which lives until after
            // the Save.
            const TypedValue s = BytesValue(data.data(), static_cast<DWORD>(data.size()));
            r->SetValue("S", &s);
            ASSERT_EQ(r->Save(), S_OK);
        }
    }
    for (DWORD access : { kReadOnly, kReadWrite }) {
        ComPtr<IStgElement> root = OpenStorageFile(path, access);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table;
        ASSERT_EQ(root->OpenTable("t", table.ReleaseAndGetAddressOf()), S_OK);
        // A thread adds 1 after five complete rounds. Any mismatch makes it return early, so a
        // single failed read leaves the count below 4.
        std::atomic<int> good { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int round = 0; round < 5; ++round) {
                    // The table and the counter are shared by reference; the cursor, the values
                    // and the counts belong to the thread. A new cursor in each round makes
                    // opening run alongside the reading of other threads too.
                    ComPtr<IDbTable> cursor;
                    if (table->OpenCursor(cursor.ReleaseAndGetAddressOf()) != S_OK || !cursor)
                        return;
                    DWORD status = 0, moved = 0;
                    int seen = 0;
                    do {
                        ReadValue n, s;
                        // The number of records seen is also the N expected next, so this checks
                        // the order as well as the contents.
                        if (cursor->GetValue("N", n.out()) != S_OK || n->i32 != seen)
                            return;
                        if (cursor->GetValue("S", s.out()) != S_OK
                            || s.StreamBytes() != RandomBytes(5000 + seen, seen))
                            return;
                        ++seen;
                        // At the last record the status is no longer 0 and the loop ends with seen
                        // at 20. If the end were not reported, a matching extra record would bring
                        // it to 21, which ends the loop and fails the comparison with kRecords.
                        cursor->MoveNext(&status, 1, &moved);
                    } while (status == 0 && seen <= kRecords);
                    if (seen != kRecords)
                        return;
                }
                ++good;
            });
        }
        // Every thread is joined before the count is read and before the table and root they refer
        // to are released.
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(good.load(), 4) << (access == kReadOnly ? "read-only" : "read-write");
    }
}

TEST(StorageCursorEmpty, ACursorWithoutRecords)
{
    ComPtr<IStgElement> root = CreateStorageFile(HomePath("empty.kds"));
    ASSERT_TRUE(root);
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    ASSERT_EQ(
        root->CreateTable("t", 1, kFields, table.ReleaseAndGetAddressOf(), &id, nullptr), S_OK);
    ComPtr<IDbTable> c;
    ASSERT_EQ(table->OpenCursor(c.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(c);
    // 9 is no expected result. The status is set back to it between the calls, so the end status
    // of one move cannot pass for that of the next.
    DWORD count = 9, status = 9, moved = 9;
    ASSERT_EQ(c->GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Having no records is not an error for the moves: they return S_OK and report the end in the
    // status. Reading, setting and deleting need a current record and give E_FAIL.
    ASSERT_EQ(c->MoveNext(&status, 1, &moved), S_OK);
    EXPECT_EQ(status, KDSTG_STATUS_END);
    status = 9;
    ASSERT_EQ(c->MoveFirst(&status), S_OK);
    EXPECT_EQ(status, KDSTG_STATUS_END);
    status = 9;
    ASSERT_EQ(c->MoveLast(&status), S_OK);
    EXPECT_EQ(status, KDSTG_STATUS_END);
    DWORD atStart = 9;
    // Neither the return value nor the outputs are checked: the call just has to come back from an
    // empty cursor.
    c->MovePrevious(&atStart, 1, &moved);
    ReadValue v;
    EXPECT_EQ(c->GetValue("N", v.out()), E_FAIL); // no current record
    const TypedValue n = IntValue(STGVT_INT32, 1);
    EXPECT_EQ(c->SetValue("N", &n), E_FAIL);
    EXPECT_EQ(c->GetFieldInfo("N", nullptr), E_FAIL);
    EXPECT_EQ(c->Delete(), E_FAIL);
    // The refused SetValue has left nothing waiting, so there is nothing to store and the call
    // succeeds.
    EXPECT_EQ(c->Update(), S_OK);
    // Seek answers as it does on a filled cursor for an unknown id: S_OK, with the miss in the
    // status.
    ASSERT_EQ(c->Seek(5, &status), S_OK);
    EXPECT_EQ(status, KDSTG_STATUS_NOTFOUND);
}

} // namespace
