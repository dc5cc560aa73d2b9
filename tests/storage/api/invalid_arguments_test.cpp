// tests/storage/api/invalid_arguments_test.cpp
//
// A call refused for its arguments changes nothing: every method of every interface is called
// with each argument it must refuse, the result is checked, and the file, closed again, must
// hold the very bytes of the same session without that call (and still open cleanly). The
// objects a session opens are the same in both runs, so what opening them writes (a record
// element, an id) is the same on both sides.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

using namespace glimmora::test;

namespace {

// The array is passed to CreateTable without a length. In these arrays the last member is 1 on an
// entry with another after it and 0 on the final one, so keep that pattern when adding a field.
// Field names are matched by case: a case below sets "n" and expects the same refusal as for a
// name that does not exist.
const FieldDefinition kInvalidArgumentsFields[] = {
    { "N", STGFT_INT32, 0, 0, 0, 1 },
    { "T", STGFT_LONGTEXT, 0, 0, 0, 1 },
    { "S", STGFT_STREAM, 0, 0, 0, 0 },
};
// The two entries share a name but differ in type, so the refusal has to come from comparing
// names, not from finding two equal definitions.
const FieldDefinition kTwice[]
    = { { "A", STGFT_INT32, 0, 0, 0, 1 }, { "A", STGFT_INT16, 0, 0, 0, 0 } };
// The bad entry comes second, after a good one, so a check that stops at the first entry would let
// this list through.
const FieldDefinition kUnnamed[]
    = { { "A", STGFT_INT32, 0, 0, 0, 1 }, { nullptr, STGFT_INT32, 0, 0, 0, 0 } };
const FieldDefinition kTypeZero[] = { { "A", 0, 0, 0, 0, 0 } };
// The type is computed from STGFT_BLOB, so a field type added directly after it would make this
// definition valid and the case that uses it would fail. Move the constant along with the list of
// types.
const FieldDefinition kTypeBeyond[] = { { "A", STGFT_BLOB + 1, 0, 0, 0, 0 } };

// Ids of the elements the starting file holds.
struct Ids {
    // Zero means "not created". The ids start at 0 so that a starting file that could not be built
    // is recognisable: the first test stops when the record's id is still 0.
    ULONGLONG storage = 0;
    ULONGLONG stream = 0;
    ULONGLONG table = 0;
    ULONGLONG record = 0;
};

// The starting file: a storage with a stream in it, a stream, and a table with one record.
Ids MakeStartingFile(const std::string& path)
{
    Ids ids;
    // The root is declared before the other objects and so is released last when the function
    // returns. By then the whole file is closed, which the callers depend on, as they read its
    // bytes straight afterwards.
    ComPtr<IStgElement> root = CreateStorageFile(path);
    if (!root)
        return ids;
    // The storage "s" lies directly under the root and is given one bucket. Its id serves later
    // both as a valid child of the root and as an id of the wrong kind, where a stream or a record
    // is asked for.
    ComPtr<IStgElement> storage = NewStorage(root.Get(), "s", 1, &ids.storage);
    NewStream(storage.Get(), "inner", "inner bytes");
    ids.stream = NewStream(root.Get(), "t", RandomBytes(5000, 3));
    ComPtr<IDbTableSource> table;
    // The number after the name is the bucket count, 2 here, and not the number of fields, which
    // is 3.
    EXPECT_EQ(root->CreateTable(
                  "table", 2, kInvalidArgumentsFields, table.GetAddressOf(), &ids.table, nullptr),
        S_OK);
    ComPtr<IDbRecord> record;
    EXPECT_EQ(table->CreateRecord(record.GetAddressOf()), S_OK);
    const TypedValue n = IntValue(STGVT_INT32, 7);
    const TypedValue t = TextValue(u"seven");
    // The length is given by hand: "stream of seven" is 6 + 1 + 2 + 1 + 5 = 15 characters, so the
    // terminating zero is left out. Change the number together with the text.
    const TypedValue s = BytesValue("stream of seven", 15);
    EXPECT_EQ(record->SetValue("N", &n), S_OK);
    EXPECT_EQ(record->SetValue("T", &t), S_OK);
    EXPECT_EQ(record->SetValue("S", &s), S_OK);
    EXPECT_EQ(record->Save(), S_OK);
    ReadValue id;
    // The record's id is not among the values set above. It is read like a field, under a reserved
    // name, and arrives as a signed 64-bit value, hence the cast to the unsigned type the ids use.
    EXPECT_EQ(record->GetValue(KDSTG_RECORD_ID_FIELD, id.out()), S_OK);
    ids.record = static_cast<ULONGLONG>(id->i64);
    return ids;
}

// Tells which way a session enters the file: from the root element, or through a database
// connection. The two fill separate sets of Session members, so a case may only touch the members
// of the way it names; the others are null. It is also the key under which the shared control
// files are kept.
enum class Through { File, Connection };

// Everything one session opens, in a fixed order, and the out-arguments the calls write to:
// a refused call leaves each of them null.
struct Session {
    // All the objects of one way in are opened, whichever of them the case needs. Fatal gtest
    // assertions cannot be used in a constructor, so a failed step is recorded with EXPECT and
    // null checks decide whether the steps that depend on it still run.
    Session(const std::string& file, Through through, const Ids& starting)
        : ids(starting)
        , path(file)
    {
        if (through == Through::Connection) {
            IUnknown* object = nullptr;
            EXPECT_EQ(kdStgOpenDBConnection(path.c_str(), "", kReadWrite, 0, &object), 0u);
            // The connection comes back as a plain IUnknown and is cast, not queried, to
            // IDbConnectionInit. That holds only as long as the pointer handed out is that very
            // interface; IDbConnection is then asked for in the regular way.
            connectionInit
                = ComPtr<IDbConnectionInit>::Adopt(static_cast<IDbConnectionInit*>(object));
            connection = connectionInit.As<IDbConnection>(IID_IDbConnection);
            return;
        }
        root = OpenStorageFile(path);
        if (!root)
            return;
        rootControl = root.As<IStgElementControl>(IID_IStgElementControl);
        EXPECT_EQ(root->OpenStorage("s", storage.GetAddressOf()), S_OK);
        stream = OpenStreamByName(root.Get(), "t");
        if (stream) {
            // TRUE asks for a read-only view. Besides its own cases, the view serves wherever a
            // call needs a live stream object that is not a chain.
            EXPECT_EQ(stream->OpenStream(view.GetAddressOf(), TRUE), S_OK);
            transacted = stream.As<ITransactedElement>(IID_ITransactedElement);
        }
        EXPECT_EQ(root->OpenTable("table", table.GetAddressOf()), S_OK);
        if (!table)
            return;
        tableDefinition = table.As<ITableDefinition>(IID_ITableDefinition);
        tableControl = table.As<IStgElementControl>(IID_IStgElementControl);
        tableStorage = table.As<ITableStorage>(IID_ITableStorage);
        EXPECT_EQ(table->OpenCursor(cursor.GetAddressOf()), S_OK);
        loader = cursor.As<IDbTableLoader>(IID_IDbTableLoader);
        // The record is opened by the id noted when the starting file was made, so cases that save
        // it rewrite the one record the table holds rather than adding another.
        if (tableStorage)
            EXPECT_EQ(tableStorage->OpenRecord(ids.record, record.GetAddressOf()), S_OK);
        recordLink = record.As<IDbRecordLink>(IID_IDbRecordLink);
        // A chain made for the record: released unsaved with it, in both sessions alike.
        if (record && record->CreateStream(chain.GetAddressOf()) == S_OK)
            pagedFile = chain.As<IPagedFile>(IID_IPagedFile);
    }

    // Nothing a refused call could have handed out.
    bool NothingHandedOut() const
    {
        // The value counts as untouched while its type is 0, the state it was initialised to. The
        // id is not covered here, as RunSession checks it separately, and the detail code is not
        // checked at all, so a refused call may write one.
        return !outElement && !outStream && !outTable && !outRecord && !outCursor && !outView
            && !outName && outValue.type == 0;
    }

    Ids ids;
    std::string path;
    // Members are released in reverse order of declaration: the connection objects first, then the
    // record before its chain, and the root last. Moving a declaration changes the order in which
    // the objects close, and with it possibly what they write on the way out.
    ComPtr<IStgElement> root, storage;
    ComPtr<IStgElementControl> rootControl, tableControl;
    ComPtr<IStgStream> stream;
    ComPtr<ITransactedElement> transacted;
    ComPtr<IPageStream> view, chain;
    ComPtr<IDbTableSource> table;
    ComPtr<ITableDefinition> tableDefinition;
    ComPtr<ITableStorage> tableStorage;
    ComPtr<IDbTable> cursor;
    ComPtr<IDbTableLoader> loader;
    ComPtr<IDbRecord> record;
    ComPtr<IDbRecordLink> recordLink;
    ComPtr<IPagedFile> pagedFile;
    ComPtr<IDbConnectionInit> connectionInit;
    ComPtr<IDbConnection> connection;

    // The out-arguments are raw pointers since a passing case leaves them null and there is
    // nothing to release. A method with an out-type that has no slot here must check its own
    // local, as the CreateRecordElement case does.
    IStgElement* outElement = nullptr;
    IStgStream* outStream = nullptr;
    IDbTableSource* outTable = nullptr;
    IDbRecord* outRecord = nullptr;
    IDbTable* outCursor = nullptr;
    IPageStream* outView = nullptr;
    char* outName = nullptr;
    // The braces zero the value, which NothingHandedOut needs: without them its type would start
    // out indeterminate.
    TypedValue outValue {};
    // Starts at 0 and must still be 0 after the call, so a creation that is refused may not report
    // the id it would have used.
    ULONGLONG outId = 0;
    DWORD detail = 0;
};

// One refused call with the result it must give. The cases are filled by position, so one that
// needs a follow-up step must also spell out the way in, even when that is the default.
struct Case {
    // Together with the description below this labels a failure, since the cases all run in one
    // loop of one test.
    const char* iface;
    const char* what;
    // Makes the call on the session it is given and returns its result. It captures no session,
    // because a new one is opened for the run with the call.
    std::function<HRESULT(Session&)> call;
    HRESULT expected;
    Through through = Through::File;
    // Run in both sessions after the call, so that a refused call that left the object
    // changed shows in what the object writes next.
    std::function<void(Session&)> after = {};
};

// The storage element's methods, answered by a storage and by a table's own directory (which
// has no streams: E_NOTIMPL there).
struct ElementCase {
    const char* what;
    std::function<HRESULT(IStgElement*, Session&)> call;
    // The result expected when the root answers the call.
    HRESULT storage;
    // The result expected when the table's own directory answers the same call.
    HRESULT table;
};

// Lists the calls once, to be made on two objects. Here a missing out-pointer or enumeration entry
// gives E_POINTER, a bad input E_INVALIDARG, and a well-formed request that cannot be met E_FAIL.
// The table's directory answers the stream methods with E_NOTIMPL whatever is wrong with the
// arguments, so for those the second code differs from the first.
std::vector<ElementCase> ElementCases()
{
    const HRESULT notimpl = E_NOTIMPL;
    // The null is kept in a typed variable and captured by value: the lambdas run long after this
    // function has returned, so a capture by reference would dangle.
    StgEnumEntry* none = nullptr;
    return {
        { "BeginEnum without an entry",
            [=](IStgElement* e, Session&) { return e->BeginEnum(none); }, E_POINTER, E_POINTER },
        { "EndEnum without an entry", [=](IStgElement* e, Session&) { return e->EndEnum(none); },
            E_POINTER, E_POINTER },
        { "NextEnum without an entry", [=](IStgElement* e, Session&) { return e->NextEnum(none); },
            E_POINTER, E_POINTER },
        { "NextEnum of an enumeration never begun",
            [](IStgElement* e, Session&) {
                // The entry is filled by hand and never passed to BeginEnum, so its first member
                // matches no enumeration that was started. The pointer itself is fine, which is
                // why the answer is E_FAIL and not E_POINTER.
                StgEnumEntry entry { 0xBAD, 0, 0 };
                return e->NextEnum(&entry);
            },
            E_FAIL, E_FAIL },
        { "GetChildName without an out-pointer",
            [](IStgElement* e, Session& s) { return e->GetChildName(s.ids.storage, nullptr); },
            E_POINTER, E_POINTER },
        { "GetName without an out-pointer",
            [](IStgElement* e, Session&) { return e->GetName(nullptr); }, E_POINTER, E_POINTER },
        { "OpenStorageById without an out-pointer",
            [](IStgElement* e, Session& s) { return e->OpenStorageById(s.ids.storage, nullptr); },
            E_POINTER, E_POINTER },
        { "OpenStorage without a name",
            [](IStgElement* e, Session& s) { return e->OpenStorage(nullptr, &s.outElement); },
            E_INVALIDARG, E_INVALIDARG },
        { "OpenStorage without an out-pointer",
            [](IStgElement* e, Session&) { return e->OpenStorage("s", nullptr); }, E_POINTER,
            E_POINTER },
        { "CreateStorage without a name",
            [](IStgElement* e, Session& s) {
                return e->CreateStorage(nullptr, 1, &s.outElement, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateStorage with no buckets",
            [](IStgElement* e, Session& s) {
                // Zero buckets is the lower bound of the count; the starting file shows that 1 is
                // accepted.
                return e->CreateStorage("new", 0, &s.outElement, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateStorage with the largest bucket count",
            [](IStgElement* e, Session& s) {
                // This count is refused as an argument, before the file's size comes into it. The
                // next case uses a count that passes this check.
                return e->CreateStorage("new", 0xFFFFFFFFu, &s.outElement, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateStorage with more buckets than the file can give",
            [](IStgElement* e, Session& s) {
                // 0x7FFFFFFF is accepted as an argument and fails only when the storage is to be
                // made, hence E_FAIL instead of E_INVALIDARG. It is the case where a creation
                // could stop halfway, so the later comparison of bytes also shows that nothing of
                // the attempt stays in the file.
                return e->CreateStorage("new", 0x7FFFFFFFu, &s.outElement, &s.outId, &s.detail);
            },
            E_FAIL, E_FAIL },
        { "CreateStorage without an out-pointer",
            [](IStgElement* e, Session& s) {
                // The name and count are good and the other two out-arguments are given, so the
                // missing element pointer is the sole reason to refuse. It has to be noticed
                // before anything is created, or a storage would be left that the caller never
                // received.
                return e->CreateStorage("new", 1, nullptr, &s.outId, &s.detail);
            },
            E_POINTER, E_POINTER },
        { "DestroyElement of an id that is no child",
            [](IStgElement* e, Session& s) { return e->DestroyElement(0x12345, &s.detail); },
            E_FAIL, E_FAIL },
        { "DestroyElement of id 0",
            [](IStgElement* e, Session& s) { return e->DestroyElement(0, &s.detail); }, E_FAIL,
            E_FAIL },
        { "OpenStreamById without an out-pointer",
            [](IStgElement* e, Session& s) { return e->OpenStreamById(s.ids.stream, nullptr); },
            E_POINTER, notimpl },
        { "OpenStreamById of a storage",
            [](IStgElement* e, Session& s) {
                // The id does exist under the root but belongs to a storage, so finding the child
                // is not enough: its kind has to be checked as well.
                return e->OpenStreamById(s.ids.storage, &s.outStream);
            },
            E_FAIL, notimpl },
        { "OpenStream without a name",
            [](IStgElement* e, Session& s) { return e->OpenStream(nullptr, &s.outStream); },
            E_INVALIDARG, notimpl },
        { "OpenStream without an out-pointer",
            [](IStgElement* e, Session&) { return e->OpenStream("t", nullptr); }, E_POINTER,
            notimpl },
        { "CreateStream without a name",
            [](IStgElement* e, Session& s) {
                return e->CreateStream(nullptr, &s.outStream, &s.outId, &s.detail);
            },
            E_INVALIDARG, notimpl },
        { "CreateStream without an out-pointer",
            [](IStgElement* e, Session& s) {
                return e->CreateStream("new", nullptr, &s.outId, &s.detail);
            },
            E_POINTER, notimpl },
        { "CreateTable without a name",
            [](IStgElement* e, Session& s) {
                return e->CreateTable(
                    nullptr, 1, kInvalidArgumentsFields, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateTable without fields",
            [](IStgElement* e, Session& s) {
                return e->CreateTable("new", 1, nullptr, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateTable with no buckets",
            [](IStgElement* e, Session& s) {
                // The fields are the ones the starting file's table was made with, which leaves
                // the bucket count as the only thing wrong.
                return e->CreateTable(
                    "new", 0, kInvalidArgumentsFields, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateTable naming a field twice",
            [](IStgElement* e, Session& s) {
                return e->CreateTable("new", 1, kTwice, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateTable with a field without a name",
            [](IStgElement* e, Session& s) {
                return e->CreateTable("new", 1, kUnnamed, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateTable with field type 0",
            [](IStgElement* e, Session& s) {
                // Type 0 and the case after it test the two ends of the range of field types. Each
                // list has a single field with a proper name, so the type alone is at fault.
                return e->CreateTable("new", 1, kTypeZero, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateTable with a field type beyond the last",
            [](IStgElement* e, Session& s) {
                return e->CreateTable("new", 1, kTypeBeyond, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, E_INVALIDARG },
        { "CreateTable without an out-pointer",
            [](IStgElement* e, Session& s) {
                // As with CreateStorage, the missing out-pointer must be found before the table is
                // made; otherwise the file would gain a table.
                return e->CreateTable(
                    "new", 1, kInvalidArgumentsFields, nullptr, &s.outId, &s.detail);
            },
            E_POINTER, E_POINTER },
        { "OpenTable without a name",
            [](IStgElement* e, Session& s) { return e->OpenTable(nullptr, &s.outTable); },
            E_INVALIDARG, E_INVALIDARG },
        { "OpenTable without an out-pointer",
            [](IStgElement* e, Session&) { return e->OpenTable("table", nullptr); }, E_POINTER,
            E_POINTER },
    };
}

// The element control, answered by a storage and by a table alike.
struct ControlCase {
    const char* what;
    std::function<HRESULT(IStgElementControl*, Session&)> call;
    HRESULT expected;
};

// These cases need one expected code, as a storage and a table must answer alike. The SetChild
// cases that test the kind or the id pass the session's real chain, so that the chain is not what
// gets refused.
std::vector<ControlCase> ControlCases()
{
    return {
        { "SetChild without a chain",
            [](IStgElementControl* c, Session& s) {
                return c->SetChild(s.ids.stream, nullptr, STGKIND_STREAM, &s.detail);
            },
            E_INVALIDARG },
        { "SetChild with an object that is no chain",
            [](IStgElementControl* c, Session& s) {
                // SetChild's parameter accepts a view as well as a paged file, so the compiler
                // cannot rule this out. The method has to find out at run time that the object is
                // not a chain.
                return c->SetChild(s.ids.stream, s.view.Get(), STGKIND_STREAM, &s.detail);
            },
            E_INVALIDARG },
        { "SetChild with kind 0",
            [](IStgElementControl* c, Session& s) {
                // The id belongs to no child, so the kind is the only reason to refuse. If the
                // call went through, the directory would gain an entry, which the comparison of
                // the files would show.
                return c->SetChild(0x12345, s.pagedFile.Get(), 0, &s.detail);
            },
            E_INVALIDARG },
        { "SetChild with a kind beyond the last",
            [](IStgElementControl* c, Session& s) {
                // Computed from STGKIND_RECORD, so a kind added directly after it would turn this
                // into a valid call.
                return c->SetChild(0x12345, s.pagedFile.Get(), STGKIND_RECORD + 1, &s.detail);
            },
            E_INVALIDARG },
        { "SetChild with the enumeration end's id",
            [](IStgElementControl* c, Session& s) {
                // Id 0 marks the end of an enumeration. A child stored under it would cut short
                // the listing of the children, so it is refused although the chain and the kind
                // are good.
                return c->SetChild(0, s.pagedFile.Get(), STGKIND_RECORD, &s.detail);
            },
            E_INVALIDARG },
        { "SetChild with the root's id",
            [](IStgElementControl* c, Session& s) {
                return c->SetChild(1, s.pagedFile.Get(), STGKIND_RECORD, &s.detail);
            },
            E_INVALIDARG },
        { "Open without a registry",
            [](IStgElementControl* c, Session&) { return c->Open(6, nullptr, TRUE); },
            E_INVALIDARG },
        { "Open through another file's registry",
            [](IStgElementControl* c, Session&) {
                // The address of an int stands in for a registry of another file. The method may
                // compare this pointer but must not call through it, as there is no object behind
                // it; a refusal therefore has to come before the first use. It is static so that
                // the address stays valid beyond the call.
                static int other;
                return c->Open(6, reinterpret_cast<IElementRegistry*>(&other), TRUE);
            },
            E_INVALIDARG },
    };
}

// Joins the lists into one. The element and control cases are entered twice, once for the root and
// once for the table, with the object bound in a small wrapper; the cases for the other interfaces
// follow as they are.
std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const ElementCase& c : ElementCases()) {
        // The wrapper copies the call, because the list it comes from is gone once the loop ends.
        // The description is copied only as a pointer, which is enough for string literals.
        cases.push_back({ "IStgElement (storage)", c.what,
            [call = c.call](Session& s) { return call(s.root.Get(), s); }, c.storage });
        // The table's ITableDefinition is passed where an IStgElement is expected, so the calls
        // reach the table's own directory through the same methods as the root's.
        cases.push_back({ "ITableDefinition", c.what,
            [call = c.call](Session& s) { return call(s.tableDefinition.Get(), s); }, c.table });
    }
    for (const ControlCase& c : ControlCases()) {
        cases.push_back({ "IStgElementControl (storage)", c.what,
            [call = c.call](Session& s) { return call(s.rootControl.Get(), s); }, c.expected });
        cases.push_back({ "IStgElementControl (table)", c.what,
            [call = c.call](Session& s) { return call(s.tableControl.Get(), s); }, c.expected });
    }

    const TypedValue text = TextValue(u"changed");
    // The lambdas below capture these values by copy and pass the address of their own copy, so
    // they do not depend on this function's locals when they run.
    const TypedValue number = IntValue(STGVT_INT32, 99);
    // 99 would fit the 32-bit field, so the refusal must come from the type of the value and not
    // from its size: no silent narrowing.
    const TypedValue wideNumber = IntValue(STGVT_INT64, 99);
    // Saving the record afterwards writes whatever its values hold by then.
    const auto save = [](Session& s) { EXPECT_EQ(s.record->Save(), S_OK); };
    // An update saves what the cursor was told to change.
    const auto update = [](Session& s) { EXPECT_EQ(s.cursor->Update(), S_OK); };
    // Here a missing out-pointer still gives E_POINTER, but GetValue on a cursor or a record
    // answers a missing out-value with E_INVALIDARG. Setters are followed by a save or an update,
    // because a value wrongly taken over would otherwise stay in memory and never reach the bytes
    // that are compared.
    std::vector<Case> more = {
        // IStgStream and ITransactedElement (the latter has no arguments).
        { "IStgStream", "OpenStream for reading without an out-pointer",
            [](Session& s) { return s.stream->OpenStream(nullptr, TRUE); }, E_POINTER },
        { "IStgStream", "OpenStream for writing without an out-pointer",
            [](Session& s) { return s.stream->OpenStream(nullptr, FALSE); }, E_POINTER },
        { "IStgStream", "GetName without an out-pointer",
            [](Session& s) { return s.stream->GetName(nullptr); }, E_POINTER },
        // IPageStream: a read-only view and a record's chain.
        { "IPageStream (view)", "Read into no buffer",
            [](Session& s) { return s.view->Read(nullptr, 4, nullptr); }, E_POINTER },
        { "IPageStream (view)", "Write to a read-only view",
            [](Session& s) { return s.view->Write("x", 1, nullptr); }, E_FAIL },
        { "IPageStream (view)", "Seek from an unknown origin",
            [](Session& s) { return s.view->Seek(0, STREAM_SEEK_END + 1, nullptr); },
            E_INVALIDARG },
        { "IPageStream (view)", "Commit of a read-only view",
            [](Session& s) { return s.view->Commit(); }, E_FAIL },
        { "IPageStream (chain)", "Read into no buffer",
            [](Session& s) { return s.chain->Read(nullptr, 4, nullptr); }, E_POINTER },
        { "IPageStream (chain)", "Write from no buffer",
            [](Session& s) { return s.chain->Write(nullptr, 4, nullptr); }, E_POINTER },
        { "IPageStream (chain)", "Seek from an unknown origin",
            [](Session& s) { return s.chain->Seek(0, 0x7F, nullptr); }, E_INVALIDARG },
        // IPagedFile.
        { "IPagedFile", "WriteAt from no buffer",
            [](Session& s) { return s.pagedFile->WriteAt(0, 4, nullptr, nullptr); }, E_POINTER },
        { "IPagedFile", "SetPositionState beyond the page",
            [](Session& s) {
                // The page is the chain's own first page, so only the offset within it is out of
                // range.
                return s.pagedFile->SetPositionState(
                    s.pagedFile->GetFirstPageNumber(), 0xFFFFFFFFu, 0);
            },
            E_INVALIDARG },
        { "IPagedFile", "SetPositionState on a page of no chain",
            [](Session& s) { return s.pagedFile->SetPositionState(1, 0, 0); }, E_INVALIDARG },
        { "IPagedFile", "SetPositionState on a page of another chain",
            [](Session& s) { return s.pagedFile->SetPositionState(6, 0, 0); }, E_INVALIDARG,
            Through::File,
            [](Session& s) {
                // Where the chain stands decides where this write goes.
                DWORD written = 0;
                // Five bytes, the length of "after". The control session writes them too, so if
                // the refused call had moved the chain's position they would land elsewhere and
                // the two files would differ.
                EXPECT_EQ(s.chain->Write("after", 5, &written), S_OK);
                EXPECT_EQ(s.chain->Commit(), S_OK);
            } },
        { "IPagedFile", "LoadFirstPage without an out-pointer",
            [](Session& s) { return s.pagedFile->LoadFirstPage(nullptr); }, E_POINTER },
        { "IPagedFile", "SetFirstPage without a page",
            [](Session& s) { return s.pagedFile->SetFirstPage(nullptr); }, E_POINTER },
        // IDbTableSource and ITableStorage.
        { "IDbTableSource", "CreateRecord without an out-pointer",
            [](Session& s) { return s.table->CreateRecord(nullptr); }, E_POINTER },
        { "IDbTableSource", "OpenCursor without an out-pointer",
            [](Session& s) { return s.table->OpenCursor(nullptr); }, E_POINTER },
        { "ITableStorage", "CreateRecordElement of a storage",
            [](Session& s) {
                // Session has no slot for a raw element, so NothingHandedOut cannot see this
                // pointer and the case checks it itself.
                IStgRawElement* out = nullptr;
                const HRESULT hr = s.tableStorage->CreateRecordElement(
                    nullptr, STGKIND_STORAGE, &out, &s.outId, &s.detail);
                EXPECT_EQ(out, nullptr);
                return hr;
            },
            E_FAIL },
        { "ITableStorage", "CreateRecordElement without an out-pointer",
            [](Session& s) {
                // The kind is the right one here, unlike in the case before, which leaves the
                // missing out-pointer as the only fault.
                return s.tableStorage->CreateRecordElement(
                    nullptr, STGKIND_RECORD, nullptr, &s.outId, &s.detail);
            },
            E_POINTER },
        { "ITableStorage", "OpenRecord without an out-pointer",
            [](Session& s) { return s.tableStorage->OpenRecord(s.ids.record, nullptr); },
            E_POINTER },
        { "ITableStorage", "OpenRecord of an id that is no record",
            [](Session& s) { return s.tableStorage->OpenRecord(s.ids.storage, &s.outRecord); },
            E_FAIL },
        // IDbTable.
        { "IDbTable", "GetRecordCount without an out-pointer",
            [](Session& s) { return s.cursor->GetRecordCount(nullptr); }, E_POINTER },
        { "IDbTable", "GetPosition without an out-pointer",
            [](Session& s) { return s.cursor->GetPosition(nullptr); }, E_POINTER },
        { "IDbTable", "GetFieldInfo (fields are not described)",
            [](Session& s) { return s.cursor->GetFieldInfo("N", nullptr); }, E_INVALIDARG },
        { "IDbTable", "GetValue without a field",
            [](Session& s) { return s.cursor->GetValue(nullptr, &s.outValue); }, E_INVALIDARG },
        { "IDbTable", "GetValue without an out-value",
            [](Session& s) { return s.cursor->GetValue("N", nullptr); }, E_INVALIDARG },
        { "IDbTable", "GetValue of an unknown field",
            [](Session& s) { return s.cursor->GetValue("nope", &s.outValue); }, E_INVALIDARG },
        { "IDbTable", "SetValue without a field",
            [=](Session& s) { return s.cursor->SetValue(nullptr, &number); }, E_INVALIDARG,
            Through::File, update },
        { "IDbTable", "SetValue without a value",
            [](Session& s) { return s.cursor->SetValue("N", nullptr); }, E_INVALIDARG,
            Through::File, update },
        { "IDbTable", "SetValue of an unknown field",
            [=](Session& s) { return s.cursor->SetValue("nope", &number); }, E_INVALIDARG,
            Through::File, update },
        { "IDbTable", "SetValue of a value of another type",
            [=](Session& s) { return s.cursor->SetValue("N", &text); }, E_INVALIDARG, Through::File,
            update },
        { "IDbTable", "Clone without an out-pointer",
            [](Session& s) { return s.cursor->Clone(nullptr); }, E_POINTER },
        // IDbRecord.
        { "IDbRecord", "GetFieldInfo (fields are not described)",
            [](Session& s) { return s.record->GetFieldInfo("N", nullptr); }, E_INVALIDARG },
        { "IDbRecord", "GetValue without a field",
            [](Session& s) { return s.record->GetValue(nullptr, &s.outValue); }, E_INVALIDARG },
        { "IDbRecord", "GetValue without an out-value",
            [](Session& s) { return s.record->GetValue("N", nullptr); }, E_INVALIDARG },
        { "IDbRecord", "SetValue without a field",
            [=](Session& s) { return s.record->SetValue(nullptr, &number); }, E_INVALIDARG,
            Through::File, save },
        { "IDbRecord", "SetValue without a value",
            [](Session& s) { return s.record->SetValue("N", nullptr); }, E_INVALIDARG,
            Through::File, save },
        { "IDbRecord", "SetValue of an unknown field",
            [=](Session& s) { return s.record->SetValue("n", &number); }, E_INVALIDARG,
            Through::File, save },
        { "IDbRecord", "SetValue of a wider number",
            [=](Session& s) { return s.record->SetValue("N", &wideNumber); }, E_INVALIDARG,
            Through::File, save },
        { "IDbRecord", "SetValue of text into a stream",
            [=](Session& s) { return s.record->SetValue("S", &text); }, E_INVALIDARG, Through::File,
            save },
        { "IDbRecord", "SetValue of a stream that is no chain",
            [](Session& s) {
                // The value is of the stream kind that the field "S" takes, so a check of types
                // alone would pass it. What must be refused is the object inside, a read-only view
                // of another stream.
                const TypedValue v = StreamValue(s.view.Get());
                return s.record->SetValue("S", &v);
            },
            E_INVALIDARG, Through::File, save },
        { "IDbRecord", "CreateStream without an out-pointer",
            [](Session& s) { return s.record->CreateStream(nullptr); }, E_POINTER, Through::File,
            save },
        // IDbRecordLink.
        { "IDbRecordLink", "RemoveStream without a chain",
            [](Session& s) { return s.recordLink->RemoveStream(nullptr); }, E_INVALIDARG },
        { "IDbRecordLink", "AddStream of an object that is no chain",
            [](Session& s) { return s.recordLink->AddStream(s.view.Get()); }, E_INVALIDARG,
            Through::File, save },
        { "IDbRecordLink", "SetDataElement without an element",
            [](Session& s) { return s.recordLink->SetDataElement(nullptr); }, E_INVALIDARG,
            Through::File, save },
        // IDbConnectionInit and IDbConnection.
        { "IDbConnectionInit", "Open without a path",
            [](Session& s) {
                return s.connectionInit->Open(nullptr, "", kReadWrite, 0, &s.detail);
            },
            E_INVALIDARG, Through::Connection },
        { "IDbConnectionInit", "Open with an inner path that names no storage",
            [](Session& s) {
                // In the string itself there is a single backslash: the path goes into "s", which
                // exists, and then asks for "nowhere", which does not. The failure thus comes
                // after the first step has succeeded.
                return s.connectionInit->Open(
                    s.path.c_str(), "s\\nowhere", kReadWrite, 0, &s.detail);
            },
            E_FAIL, Through::Connection,
            [](Session& s) {
                // The connection still works on the storage it had.
                ComPtr<IDbTableSource> table;
                // The table lies under the root and not in "s", so opening it also shows that the
                // connection did not stay at the place where the failed path ended.
                EXPECT_EQ(s.connection->OpenTable("table", table.GetAddressOf()), S_OK);
            } },
        { "IDbConnection", "OpenTable without a name",
            [](Session& s) { return s.connection->OpenTable(nullptr, &s.outTable); }, E_INVALIDARG,
            Through::Connection },
        { "IDbConnection", "OpenTable without an out-pointer",
            [](Session& s) { return s.connection->OpenTable("table", nullptr); }, E_POINTER,
            Through::Connection },
        { "IDbConnection", "CreateTable without a name",
            [](Session& s) {
                return s.connection->CreateTable(
                    nullptr, 1, kInvalidArgumentsFields, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, Through::Connection },
        { "IDbConnection", "CreateTable with no buckets",
            [](Session& s) {
                // The connection takes the same arguments as the storage element and must refuse
                // them with the same codes, so a change to one list of CreateTable cases usually
                // belongs in the other too.
                return s.connection->CreateTable(
                    "new", 0, kInvalidArgumentsFields, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, Through::Connection },
        { "IDbConnection", "CreateTable naming a field twice",
            [](Session& s) {
                return s.connection->CreateTable(
                    "new", 1, kTwice, &s.outTable, &s.outId, &s.detail);
            },
            E_INVALIDARG, Through::Connection },
        { "IDbConnection", "CreateTable without an out-pointer",
            [](Session& s) {
                return s.connection->CreateTable(
                    "new", 1, kInvalidArgumentsFields, nullptr, &s.outId, &s.detail);
            },
            E_POINTER, Through::Connection },
    };
    // The entries are moved out of the temporary list, which is not used again.
    for (Case& c : more)
        cases.push_back(std::move(c));
    return cases;
}

// The file after one session over a copy of the starting bytes: the objects opened, call
// made (when given), after run (when given), everything released.
std::string RunSession(
    const std::string& path, const std::string& start, const Ids& ids, const Case& c, bool withCall)
{
    // Starts from the same bytes on each run, so nothing written by an earlier case can reach this
    // one.
    WriteFileBytes(path, start);
    {
        // The inner scope ends the session before the file is read: the objects may write when
        // they are released, and those bytes belong to the result.
        Session s(path, c.through, ids);
        if (withCall) {
            // These checks do not stop the run, so a case with a wrong result still goes on to the
            // comparison of the files and shows whether it also changed something.
            EXPECT_EQ(c.call(s), c.expected);
            EXPECT_TRUE(s.NothingHandedOut());
            EXPECT_EQ(s.outId, 0u);
        }
        // Runs with or without the call, so what it writes is the same on both sides unless the
        // call left something behind.
        if (c.after)
            c.after(s);
    }
    return ReadFileBytes(path);
}

// Makes one starting file, then compares two sessions for each case, one with the call and one
// without. The comparison is with the control and not with the starting bytes, because opening the
// objects may itself write to the file.
TEST(StorageInvalidArguments, ARefusedCallChangesNothing)
{
    const std::string startPath = HomePath("start.kds");
    const Ids ids = MakeStartingFile(startPath);
    // Without the record the sessions would open the wrong things and fail in many places, so the
    // test stops here instead.
    ASSERT_NE(ids.record, 0u);
    const std::string start = ReadFileBytes(startPath);
    // The call and its control use separate files, so the one from the call is still there for the
    // checks that follow the comparison.
    const std::string path = HomePath("call.kds");
    const std::string controlPath = HomePath("control.kds");

    // A session without the call leaves what the objects it opens leave: the control is made
    // once for each way in, and for each case that runs something after the call.
    std::map<Through, std::string> controls;
    for (const Case& c : AllCases()) {
        // Names the case in the message of a failure inside this pass. A fatal assertion further
        // down ends the whole test, and the remaining cases do not run.
        SCOPED_TRACE(std::string(c.iface) + ": " + c.what);
        std::string control;
        if (c.after)
            control = RunSession(controlPath, start, ids, c, false);
        else if (const auto kept = controls.find(c.through); kept != controls.end())
            control = kept->second;
        else
            control = controls[c.through] = RunSession(controlPath, start, ids, c, false);
        const std::string after = RunSession(path, start, ids, c, true);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the contents of both files
        // when they differ.
        EXPECT_TRUE(after == control) << "the file changed";
        // The file opens cleanly and still holds the record as it was.
        ExpectSound(path);
        // Equal files could both be wrong in the same way, so the file is also opened afresh and
        // its content checked. These objects are released at the end of the pass, before the next
        // session writes over the same path.
        ComPtr<IStgElement> root = OpenStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IDbTableSource> table;
        ASSERT_EQ(root->OpenTable("table", table.GetAddressOf()), S_OK);
        ComPtr<IDbTable> cursor;
        ASSERT_EQ(table->OpenCursor(cursor.GetAddressOf()), S_OK);
        // The cursor is placed on the record by its id, so the value read next belongs to that
        // record wherever the table keeps it.
        ASSERT_EQ(cursor->Seek(ids.record, nullptr), S_OK);
        ReadValue n;
        ASSERT_EQ(cursor->GetValue("N", n.out()), S_OK);
        // 7 is the value given when the starting file was made. The cases try to set 99, so a
        // value that got through would be told apart.
        EXPECT_EQ(n->i32, 7);
    }
}

// Compares directly with the starting bytes, without a control session, which is stricter: here
// even opening the file may not change it. The calls all go to the root.
TEST(StorageInvalidArguments, TheStartingFileIsUnchangedByCallsThatNeedNoSetUp)
{
    // Calls on objects whose opening writes nothing leave the very bytes the file started
    // with: a storage, a stream and a table opened, a wrong call made, all closed again.
    const std::string path = HomePath("plain.kds");
    const Ids ids = MakeStartingFile(path);
    const std::string start = ReadFileBytes(path);
    {
        ComPtr<IStgElement> root = OpenStorageFile(path);
        ASSERT_TRUE(root);
        IStgStream* stream = nullptr;
        IDbTableSource* table = nullptr;
        IStgElement* storage = nullptr;
        // One id is shared by the creating calls below, so a single check at the end shows that
        // none of them reported a new element.
        ULONGLONG id = 0;
        DWORD detail = 0;
        EXPECT_EQ(root->CreateStorage("new", 1, nullptr, &id, &detail), E_POINTER);
        EXPECT_EQ(root->CreateStream("new", nullptr, &id, &detail), E_POINTER);
        EXPECT_EQ(
            root->CreateTable("new", 1, kInvalidArgumentsFields, nullptr, &id, &detail), E_POINTER);
        // The one call in this group that passes the check of its arguments and fails while
        // creating, and so the likeliest to leave something in the file.
        EXPECT_EQ(root->CreateStorage("new", 0x7FFFFFFFu, &storage, &id, &detail), E_FAIL);
        EXPECT_EQ(root->OpenStreamById(ids.storage, &stream), E_FAIL);
        EXPECT_EQ(root->CreateTable("new", 1, kTypeBeyond, &table, &id, &detail), E_INVALIDARG);
        EXPECT_EQ(id, 0u);
    }
    // The root was released at the end of the block above, so these are the bytes of the closed
    // file.
    EXPECT_TRUE(ReadFileBytes(path) == start);
    // No element was left behind: the root's children are the ones the file started with.
    ComPtr<IStgElement> root = OpenStorageFile(path);
    ASSERT_TRUE(root);
    std::vector<ULONGLONG> children;
    for (const auto& [id, kind] : Children(root.Get()))
        children.push_back(id);
    // The order counts in this comparison: storage, stream, table, as they were created. The
    // stream "inner" and the record are not in the list, since they are children of "s" and of the
    // table and not of the root.
    EXPECT_EQ(children, (std::vector<ULONGLONG> { ids.storage, ids.stream, ids.table }));
}

} // namespace
