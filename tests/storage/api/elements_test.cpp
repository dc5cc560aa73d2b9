// tests/storage/api/elements_test.cpp
//
// Storages inside storages through IStgElement: ids from the file's counter, names and
// lookups, enumeration in id order, deletion with the bucket trimmed behind the last live
// entry (checked in the file's bytes), reuse of deleted entries, destroying whole subtrees,
// and a tree written here and read back by a second process.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>

using namespace glimmora::test;

namespace {

// The first page of the child with that id, found in the root's buckets.
uint64_t ChildPage(const RawStorageFile& raw, uint64_t storagePage, uint64_t id)
{
    // Walks the child entries of all the storage's buckets. A deleted entry can stay in its
    // bucket, so the id alone is not enough and the deleted flag has to be checked too.
    for (const ChildEntry& e : raw.ReadChildren(raw.ReadStorageHeader(storagePage))) {
        if (e.id == id && e.deleted == 0)
            return e.firstPage;
    }
    // ADD_FAILURE does not stop the test: the caller goes on with page 0, so the messages after
    // this one are usually consequences of it.
    ADD_FAILURE() << "no live child " << id;
    return 0;
}

TEST(StorageElements, IdsComeFromTheCounterAndAreWrittenAtOnce)
{
    // The counter holds the last id given out, not the next one: it reads 2 once "first" has id 2,
    // and 4 once "nested" has id 4.
    const std::string path = HomePath("ids.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG id = 0;
    ComPtr<IStgElement> first = NewStorage(root.Get(), "first", 1, &id);
    EXPECT_EQ(id, 2u);
    // The raw loader reads the file by its path and knows nothing of the open element, so the
    // value is found only if creating the storage has already written it.
    EXPECT_EQ(RawStorageFile::Load(path).IdCounter(), 2u); // while the file is open
    const ULONGLONG streamId = NewStream(root.Get(), "stream", "x");
    EXPECT_EQ(streamId, 3u);
    ULONGLONG nested = 0;
    // Created inside "first" rather than the root, yet it continues the same sequence: ids are
    // unique across the file, not per storage.
    NewStorage(first.Get(), "nested", 2, &nested);
    EXPECT_EQ(nested, 4u);
    EXPECT_EQ(RawStorageFile::Load(path).IdCounter(), 4u);

    // Raw view: the root's bucket holds entries {1, 2, header page, 0} and {2, 3, ...}.
    RawStorageFile raw = RawStorageFile::Load(path);
    const StorageHeader rootHeader = raw.ReadStorageHeader(raw.RootPage());
    const auto entries = raw.ReadBucket(rootHeader.bucketPages.at(0));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, STGKIND_STORAGE);
    EXPECT_EQ(entries[0].id, 2u);
    EXPECT_EQ(entries[0].deleted, 0u);
    EXPECT_EQ(entries[1].kind, STGKIND_STREAM);
    EXPECT_EQ(entries[1].id, 3u);
    EXPECT_EQ(raw.ReadStreamName(entries[1].firstPage), "stream");
    const StorageHeader firstHeader = raw.ReadStorageHeader(entries[0].firstPage);
    EXPECT_EQ(firstHeader.buckets, 1u);
    EXPECT_EQ(firstHeader.id, 2u);
    EXPECT_EQ(firstHeader.name, "first");
    // A storage's header and buckets are consecutive pages.
    ASSERT_EQ(firstHeader.bucketPages.size(), 1u);
    // Only the first bucket is compared, since "first" was created with one: its header is at page
    // p and the bucket at p + 1.
    EXPECT_EQ(firstHeader.bucketPages[0], entries[0].firstPage + 1);
    const StorageHeader nestedHeader
        = raw.ReadStorageHeader(ChildPage(raw, entries[0].firstPage, nested));
    EXPECT_EQ(nestedHeader.name, "nested");
    EXPECT_EQ(nestedHeader.buckets, 2u);
    // The root is released while its child is still held, and the child after it. Both are gone
    // before the file is checked, so the check sees what a closed file looks like.
    root.Reset();
    first.Reset();
    ExpectSound(path);
}

TEST(StorageElements, NamesAndLookups)
{
    const std::string path = HomePath("names.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG twin1 = 0, twin2 = 0, other = 0;
    // The two twins differ only in what their "which" stream holds, and that is how the lookups
    // below tell which of them was opened.
    NewStream(NewStorage(root.Get(), "Twin", 1, &twin1).Get(), "which", "first");
    // Names need not be unique.
    NewStream(NewStorage(root.Get(), "Twin", 1, &twin2).Get(), "which", "second");
    NewStorage(root.Get(), "Other", 1, &other);
    // A stream shares the storages' name, so a lookup that ignored the kind of an entry could
    // return the wrong child.
    NewStream(root.Get(), "Twin", "a stream of the same name");

    // OpenStorage: the first match in id order, without regard to case.
    for (const char* name : { "Twin", "TWIN", "twin" }) {
        // A fresh pointer for each spelling. OpenStorage also returns S_OK when nothing matches,
        // so only a pointer that started out null shows whether something was found.
        ComPtr<IStgElement> found;
        ASSERT_EQ(root->OpenStorage(name, found.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(found) << name;
        // The name comes back as it was stored, whatever spelling was asked for.
        EXPECT_EQ(StorageName(found.Get()), "Twin");
        ComPtr<IStgStream> which = OpenStreamByName(found.Get(), "which");
        ASSERT_TRUE(which);
        EXPECT_EQ(ReadStream(which.Get()), "first") << name;
    }
    char* childName = nullptr;
    ASSERT_EQ(root->GetChildName(twin2, &childName), S_OK);
    EXPECT_EQ(TakeName(childName), "Twin");
    ASSERT_EQ(root->GetChildName(other, &childName), S_OK);
    EXPECT_EQ(TakeName(childName), "Other");
    ComPtr<IStgElement> byId;
    // The second twin cannot be reached by name, because the first match wins; its id is the way
    // to it.
    ASSERT_EQ(root->OpenStorageById(twin2, byId.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(byId);
    EXPECT_EQ(StorageName(byId.Get()), "Twin");

    // A name no child storage bears: S_OK and the out-pointer as it was.
    IStgElement* sentinel = reinterpret_cast<IStgElement*>(0x5678);
    // A plain pointer on purpose: a ComPtr holding this made-up address would call Release through
    // it when it goes out of scope.
    IStgElement* out = sentinel;
    EXPECT_EQ(root->OpenStorage("nobody", &out), S_OK);
    EXPECT_EQ(out, sentinel);
    // Streams and tables are looked up among their own kind only.
    IStgStream* stream = nullptr;
    // "Other" exists, but as a storage. Unlike OpenStorage, a miss here is reported by the result
    // code as well as by the null pointer.
    EXPECT_EQ(root->OpenStream("Other", &stream), E_FAIL);
    EXPECT_EQ(stream, nullptr);
    IDbTableSource* table = nullptr;
    // Both storages and a stream bear this name, but no table does.
    EXPECT_EQ(root->OpenTable("Twin", &table), E_FAIL);
    EXPECT_EQ(table, nullptr);
    ComPtr<IStgStream> twinStream = OpenStreamByName(root.Get(), "tWiN");
    ASSERT_TRUE(twinStream);
    char* streamName = nullptr;
    ASSERT_EQ(twinStream->GetName(&streamName), S_OK);
    EXPECT_EQ(TakeName(streamName), "Twin");

    // Opening by id names the kind it wants.
    ComPtr<IStgElement> notAStorage;
    // The result code is left unchecked here; what counts is that no element comes back for an id
    // that was never given out.
    root->OpenStorageById(1000, notAStorage.ReleaseAndGetAddressOf());
    EXPECT_FALSE(notAStorage);
    ComPtr<IStgStream> notAStream;
    // This id is in use, but by a storage, so asking for a stream under it has to fail rather than
    // hand out the wrong kind of object.
    EXPECT_EQ(root->OpenStreamById(other, notAStream.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_FALSE(notAStream);
}

TEST(StorageElements, NamesKeepTheirBytes)
{
    // Names are single-byte text kept byte for byte: UTF-8, empty, and longer than a page.
    const std::string longName(300, 'n');
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, the "be" of "ber" would become part of the escape.
    const std::string names[] = { "\xC3\x9C"
                                  "ber",
        "", longName, "Tab\tand space" };
    const std::string path = HomePath("bytes.kds");
    std::vector<ULONGLONG> ids;
    {
        // Pages created with 124 have 100-byte data areas, so the 300-byte name cannot fit on one
        // page and has to be stored across several.
        ComPtr<IStgElement> root = CreateStorageFile(path, 124);
        ASSERT_TRUE(root);
        for (const auto& name : names) {
            ULONGLONG id = 0;
            ComPtr<IStgElement> child = NewStorage(root.Get(), name.c_str(), 2, &id);
            // Each string serves as storage name, stream name and stream content, so one list
            // covers all three, including the empty name and the empty stream.
            NewStream(child.Get(), name.c_str(), name);
            ids.push_back(id);
        }
    }
    // The writing root went out of scope above, so the names checked from here on come from the
    // file and not from objects that remember them.
    ComPtr<IStgElement> root = OpenStorageFile(path, kReadOnly);
    ASSERT_TRUE(root);
    RawStorageFile raw = RawStorageFile::Load(path);
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        ComPtr<IStgElement> child;
        ASSERT_EQ(root->OpenStorage(names[i].c_str(), child.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(child);
        EXPECT_EQ(StorageName(child.Get()), names[i]);
        char* childName = nullptr;
        ASSERT_EQ(root->GetChildName(ids[i], &childName), S_OK);
        EXPECT_EQ(TakeName(childName), names[i]);
        // Compares the bytes in the storage's header directly, so an error made alike in writing
        // and reading a name through the interface would still show.
        EXPECT_EQ(raw.ReadStorageHeader(ChildPage(raw, raw.RootPage(), ids[i])).name, names[i]);
        ComPtr<IStgStream> stream = OpenStreamByName(child.Get(), names[i].c_str());
        ASSERT_TRUE(stream);
        EXPECT_EQ(ReadStream(stream.Get()), names[i]);
    }
    // Letter case is ignored for ASCII letters only.
    ComPtr<IStgElement> upper;
    // The first two bytes are the same in both spellings and only "ber" changes case. The literal
    // is split again because B and E are hex digits too.
    ASSERT_EQ(root->OpenStorage("\xC3\x9C"
                                "BER",
                  upper.ReleaseAndGetAddressOf()),
        S_OK);
    EXPECT_TRUE(upper);
}

TEST(StorageElements, EnumerationIsInIdOrderAndASnapshot)
{
    const std::string path = HomePath("enum.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    // Five buckets: ids land in buckets by id modulo 5, so bucket order is not id order.
    ComPtr<IStgElement> parent = NewStorage(root.Get(), "parent", 5);
    ASSERT_TRUE(parent);
    std::vector<std::pair<ULONGLONG, DWORD>> expected;
    // Indexes 0, 3, 6 and 9 become storages with 1, 4, 3 and 2 buckets, and the other eight become
    // streams of i bytes. Ids only grow, so the order of creation is also the id order expected
    // below. The parent has id 2 and the children 3 to 14; a walk bucket by bucket would begin
    // with 5 and 10, the ids that leave 0 modulo 5.
    for (int i = 0; i < 12; ++i) {
        ULONGLONG id = 0;
        if (i % 3 == 0) {
            NewStorage(parent.Get(), "s", 1 + i % 4, &id);
            expected.emplace_back(id, STGKIND_STORAGE);
        } else {
            id = NewStream(parent.Get(), "t", std::string(i, 'x'));
            expected.emplace_back(id, STGKIND_STREAM);
        }
    }
    EXPECT_EQ(Children(parent.Get()), expected);

    // Two enumerations at once have their own handles and places; each is a snapshot.
    StgEnumEntry a {}, b {};
    // BeginEnum already delivers the first entry. One NextEnum therefore puts a on the second
    // child, while b, which is only begun, stands on the first.
    ASSERT_EQ(parent->BeginEnum(&a), S_OK);
    ASSERT_EQ(parent->NextEnum(&a), S_OK);
    ASSERT_EQ(parent->BeginEnum(&b), S_OK);
    EXPECT_NE(a.handle, b.handle);
    EXPECT_EQ(a.id, expected[1].first);
    EXPECT_EQ(b.id, expected[0].first);
    // Added after both enumerations began, so neither may report it; the count of b must still
    // come to 12.
    NewStream(parent.Get(), "late", "");
    // Starts at 1 for the entry BeginEnum delivered. The end marker has kind STGKIND_NONE and id 0
    // and is not counted.
    size_t seen = 1;
    while (b.kind != STGKIND_NONE) {
        ASSERT_EQ(parent->NextEnum(&b), S_OK);
        if (b.kind != STGKIND_NONE)
            ++seen;
    }
    EXPECT_EQ(seen, expected.size());
    EXPECT_EQ(b.id, 0u);
    EXPECT_EQ(parent->EndEnum(&a), S_OK);
    EXPECT_EQ(parent->EndEnum(&b), S_OK);
    EXPECT_EQ(parent->NextEnum(&a), E_FAIL); // ended
    // A handle that was never given out. NextEnum refuses it, but EndEnum accepts it, so ending an
    // enumeration needs no check of the handle beforehand.
    StgEnumEntry unknown { 0xDEADBEEF, 0, 0 };
    EXPECT_EQ(parent->NextEnum(&unknown), E_FAIL);
    EXPECT_EQ(parent->EndEnum(&unknown), S_OK);
    // A new enumeration takes a new snapshot and now includes "late", which gives 13.
    EXPECT_EQ(Children(parent.Get()).size(), expected.size() + 1);

    // An empty storage: the first entry is already the end.
    ComPtr<IStgElement> empty = NewStorage(root.Get(), "empty", 1);
    // Beginning on an empty storage is no error: a caller can test the kind right after BeginEnum
    // and use the same loop as for a full one.
    StgEnumEntry e {};
    ASSERT_EQ(empty->BeginEnum(&e), S_OK);
    EXPECT_EQ(e.kind, STGKIND_NONE);
    EXPECT_EQ(e.id, 0u);
    empty->EndEnum(&e);
}

// Deletion patterns on one bucket of children; the bucket afterwards, entry by entry, as
// 'L' (live) or 'D' (deleted).
struct TrimCase {
    const char* what;
    int children;
    std::vector<int> deleteOrder; // indexes of the children deleted, in order
    // An empty string means that no entries are left, which is not the same as "D", a bucket that
    // still holds one deleted entry.
    const char* bucket;
};

TEST(StorageElements, DeletionTrimsTheBucket)
{
    // A deleted entry inside the bucket is only marked; deleting the last one cuts the bucket back
    // to the last live entry. Deleting 0, 1, 2 gives DLL, DDL and then nothing, as no live entry
    // is left. Deleting 2, 1, 0 gives LL, L and then D, because a bucket down to one entry is not
    // cut. In the last case 11 down to 4 are cut off one by one, leaving LLLL, and deleting 2 then
    // gives LLDL.
    const TrimCase cases[] = {
        { "last of three", 3, { 2 }, "LL" },
        { "middle of three", 3, { 1 }, "LDL" },
        { "first of three", 3, { 0 }, "DLL" },
        { "all of three, first to last", 3, { 0, 1, 2 }, "" },
        { "all of three, last to first: the last one stays", 3, { 2, 1, 0 }, "D" },
        { "later ones after the first", 3, { 1, 2 }, "L" },
        { "a bucket of one entry is not trimmed", 1, { 0 }, "D" },
        { "two of four, then the last", 4, { 1, 2, 3 }, "L" },
        // With 100-byte data areas a bucket of 12 entries spans three pages.
        { "across pages", 12, { 11, 10, 9, 8, 7, 6, 5, 4, 2 }, "LLDL" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("trim" + std::to_string(n++) + ".kds");
        ComPtr<IStgElement> root = CreateStorageFile(path, 124);
        ASSERT_TRUE(root);
        ULONGLONG parentId = 0;
        ComPtr<IStgElement> parent = NewStorage(root.Get(), "parent", 1, &parentId);
        ASSERT_TRUE(parent);
        std::vector<ULONGLONG> ids;
        for (int i = 0; i < c.children; ++i) {
            ULONGLONG id = 0;
            // Alternates the kinds, with storages at even indexes and streams at odd ones, so the
            // patterns cover deleting both.
            if (i % 2)
                id = NewStream(parent.Get(), "s", "stream data");
            else
                NewStorage(parent.Get(), "c", 1, &id);
            ids.push_back(id);
        }
        // Counted after the children are created and before any is deleted, as the baseline for
        // the check that pages were given back.
        const uint64_t used = RawStorageFile::Load(path).CountMarkedUsed();
        for (int i : c.deleteOrder) {
            // Set to a nonzero value first, so the check shows that a successful call really
            // writes 0.
            DWORD detail = 1;
            EXPECT_EQ(parent->DestroyElement(ids[i], &detail), S_OK) << i;
            EXPECT_EQ(detail, 0u);
        }

        RawStorageFile raw = RawStorageFile::Load(path);
        const uint64_t parentPage = ChildPage(raw, raw.RootPage(), parentId);
        const StorageHeader h = raw.ReadStorageHeader(parentPage);
        // The parent has a single bucket, so all its children are in this one and the entries
        // stand in order of creation.
        const auto entries = raw.ReadBucket(h.bucketPages.at(0));
        std::string shape;
        for (const auto& e : entries)
            shape += e.deleted ? 'D' : 'L';
        EXPECT_EQ(shape, c.bucket);
        // The bucket's first page stays; pages cut off it and the deleted children's pages
        // are free again.
        EXPECT_TRUE(raw.IsMarkedUsed(h.bucketPages[0]));
        EXPECT_LT(raw.CountMarkedUsed(), used);
        // An entry takes 24 bytes and a page holds 100, rounded up, with at least the first page
        // kept. Twelve entries are 288 bytes on three pages; the four left in the last case are 96
        // bytes on one, so two pages must have been cut off the chain.
        const size_t pagesNeeded = std::max<size_t>(1, (entries.size() * 24 + 99) / 100);
        EXPECT_EQ(raw.ChainPages(h.bucketPages[0]).size(), pagesNeeded);

        // The index agrees with the bucket.
        std::vector<ULONGLONG> live;
        // Asked through the parent that did the deleting, so this tests what the open object keeps
        // in step with the bucket.
        for (const auto& child : Children(parent.Get()))
            live.push_back(child.first);
        std::vector<ULONGLONG> expected;
        for (int i = 0; i < c.children; ++i) {
            if (std::find(c.deleteOrder.begin(), c.deleteOrder.end(), i) == c.deleteOrder.end())
                expected.push_back(ids[i]);
        }
        EXPECT_EQ(live, expected);
        parent.Reset();
        root.Reset();
        ExpectSound(path);

        // And so does a reopened file.
        root = OpenStorageFile(path, kReadOnly);
        ASSERT_TRUE(root);
        ComPtr<IStgElement> reopened;
        // The same question put to a newly opened file, where the answer can only come from the
        // stored buckets.
        ASSERT_EQ(root->OpenStorageById(parentId, reopened.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(reopened);
        live.clear();
        for (const auto& child : Children(reopened.Get()))
            live.push_back(child.first);
        EXPECT_EQ(live, expected);
    }
}

TEST(StorageElements, ADeletedEntryIsReused)
{
    const std::string path = HomePath("reuse.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG parentId = 0;
    ComPtr<IStgElement> parent = NewStorage(root.Get(), "parent", 1, &parentId);
    ULONGLONG a = 0, b = 0, c = 0;
    NewStorage(parent.Get(), "a", 1, &a);
    NewStorage(parent.Get(), "b", 1, &b);
    NewStorage(parent.Get(), "c", 1, &c);
    // The middle entry is chosen because it stays in the bucket as deleted. Deleting c instead
    // would trim the bucket and leave no entry to reuse.
    ASSERT_EQ(parent->DestroyElement(b, nullptr), S_OK); // a null detail is allowed
    ULONGLONG d = 0;
    NewStorage(parent.Get(), "d", 1, &d);

    RawStorageFile raw = RawStorageFile::Load(path);
    const StorageHeader h = raw.ReadStorageHeader(ChildPage(raw, raw.RootPage(), parentId));
    const auto entries = raw.ReadBucket(h.bucketPages.at(0));
    // Three entries, not four: d took the free place instead of being appended.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, a);
    EXPECT_EQ(entries[1].id, d); // in the deleted entry's place
    EXPECT_EQ(entries[1].deleted, 0u);
    EXPECT_EQ(entries[2].id, c);
    // With ids 3, 4, 5 for a, b, c and 6 for d, the bucket now reads 3, 6, 5. Enumeration must
    // still give 3, 5, 6, so even a single bucket cannot simply be read from front to back.
    const std::vector<std::pair<ULONGLONG, DWORD>> expected
        = { { a, STGKIND_STORAGE }, { c, STGKIND_STORAGE }, { d, STGKIND_STORAGE } };
    EXPECT_EQ(Children(parent.Get()), expected);

    // Deleting what is not there fails and changes nothing.
    DWORD detail = 0;
    // The place that b had now belongs to d. The entry must be found by its id, or this call would
    // destroy d.
    EXPECT_EQ(parent->DestroyElement(b, &detail), E_FAIL);
    EXPECT_EQ(parent->DestroyElement(12345, &detail), E_FAIL);
    EXPECT_EQ(Children(parent.Get()), expected);
}

TEST(StorageElements, DestroyingAStorageFreesItsSubtree)
{
    const std::string path = HomePath("subtree.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG doomedId = 0;
    {
        // A sibling that must survive: its stream is read back at the end, to show that freeing
        // the subtree did not touch its pages.
        ComPtr<IStgElement> keep = NewStorage(root.Get(), "keep", 1);
        NewStream(keep.Get(), "kept", RandomBytes(9000, 1));
        // The doomed storage has several buckets, two levels of storages below it and a large
        // stream, so destroying it has to descend through all of these.
        ComPtr<IStgElement> doomed = NewStorage(root.Get(), "doomed", 3, &doomedId);
        ComPtr<IStgElement> inner = NewStorage(doomed.Get(), "inner", 2);
        NewStorage(inner.Get(), "innermost", 1);
        NewStream(doomed.Get(), "big", RandomBytes(20000, 2));
    }
    // Taken while the subtree still exists. Afterwards its pages can no longer be found from the
    // root, so this copy is what the checks below use to know them.
    RawStorageFile before = RawStorageFile::Load(path);
    std::vector<std::string> problems;
    const auto reachableBefore = before.ReachablePages(problems);
    EXPECT_TRUE(problems.empty());

    ASSERT_EQ(root->DestroyElement(doomedId, nullptr), S_OK);
    RawStorageFile after = RawStorageFile::Load(path);
    const auto reachableAfter = after.ReachablePages(problems);
    EXPECT_TRUE(problems.empty());
    // Every page that belonged to the destroyed storage, its buckets, its child storages and
    // its stream's data is free now.
    for (uint64_t page : reachableBefore) {
        if (std::find(reachableAfter.begin(), reachableAfter.end(), page) == reachableAfter.end())
            continue;
        // A page that is still reachable belongs to what was kept and must not have been freed
        // along with the subtree.
        EXPECT_TRUE(after.IsMarkedUsed(page)) << page;
    }
    // Finds the first data page of the "big" stream in the earlier copy, since the root has no
    // live entry for the storage any more. Both returns must have the same type for the lambda's
    // return type to be deduced, hence uint64_t(0); that value means no stream was found and fails
    // the assertion below.
    const uint64_t bigData = [&] {
        const StorageHeader h
            = before.ReadStorageHeader(ChildPage(before, before.RootPage(), doomedId));
        for (const auto& e : before.ReadChildren(h)) {
            if (e.kind == STGKIND_STREAM)
                return before.ReadStreamDataPage(e.firstPage);
        }
        return uint64_t(0);
    }();
    ASSERT_NE(bigData, 0u);
    for (uint64_t page : before.ChainPages(bigData))
        EXPECT_FALSE(after.IsMarkedUsed(page)) << "stream data page " << page;

    ComPtr<IStgElement> gone;
    // As with any name that is not there, the call succeeds and only the pointer tells that the
    // storage is gone.
    EXPECT_EQ(root->OpenStorage("doomed", gone.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(gone);
    ComPtr<IStgElement> keep;
    ASSERT_EQ(root->OpenStorage("keep", keep.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(keep);
    ComPtr<IStgStream> kept = OpenStreamByName(keep.Get(), "kept");
    ASSERT_TRUE(kept);
    EXPECT_EQ(ReadStream(kept.Get()), RandomBytes(9000, 1));
}

TEST(StorageElements, ZeroBucketsNeverMakeAnUnusableStorage)
{
    // Refused, or given a bucket it can use: either way lookups must work.
    const std::string path = HomePath("zero.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ComPtr<IStgElement> zero;
    ULONGLONG id = 0;
    DWORD detail = 0;
    // Children are placed by id modulo the number of buckets, so with a count of 0 there would be
    // no bucket to put or find them in.
    const HRESULT hr = root->CreateStorage("zero", 0, zero.ReleaseAndGetAddressOf(), &id, &detail);
    if (hr == E_INVALIDARG) {
        EXPECT_FALSE(zero);
        // A refusal must also leave nothing behind: no half-made child may show up in the root.
        EXPECT_TRUE(Children(root.Get()).empty());
    } else {
        ASSERT_EQ(hr, S_OK);
        ASSERT_TRUE(zero);
        ULONGLONG child = 0;
        // Adding a child and opening it by id both have to pick a bucket, so the two together show
        // that the storage is usable.
        NewStorage(zero.Get(), "child", 1, &child);
        ComPtr<IStgElement> found;
        ASSERT_EQ(zero->OpenStorageById(child, found.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_TRUE(found);
    }
    ComPtr<IDbTableSource> table;
    const FieldDefinition fields[] = { { "F", STGFT_INT32, 0, 0, 0, 0 } };
    const HRESULT tableHr
        = root->CreateTable("t", 0, fields, table.ReleaseAndGetAddressOf(), &id, &detail);
    if (tableHr == E_INVALIDARG) {
        EXPECT_FALSE(table);
    } else {
        ASSERT_EQ(tableHr, S_OK);
        ComPtr<IDbRecord> record;
        // For a table the proof is a record that can be created and saved.
        ASSERT_EQ(table->CreateRecord(record.ReleaseAndGetAddressOf()), S_OK);
        EXPECT_EQ(record->Save(), S_OK);
    }
    zero.Reset();
    table.Reset();
    root.Reset();
    ExpectSound(path);
}

// Random creation, rewriting and deletion of storages and streams in a small tree, against a
// model of what each storage holds; the file is checked after every batch and reopened.
TEST(StorageElements, ATreeAgainstAModel)
{
    // Children are owned through unique_ptr, so a Node keeps its address while the maps around it
    // change. The list of open elements relies on that, as it holds plain Node pointers.
    struct Node {
        std::map<ULONGLONG, std::string> streams; // id to content
        std::map<ULONGLONG, std::unique_ptr<Node>> storages;
    };
    const std::string path = HomePath("model.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path, 124);
    ASSERT_TRUE(root);
    Node model;
    // A fixed seed, so that the generator gives the same numbers on every run.
    std::mt19937 gen(99);

    // Every storage of the model with its open element, parents before children.
    std::vector<std::pair<Node*, ComPtr<IStgElement>>> open;
    auto reopenAll = [&](IStgElement* top) {
        open.clear();
        open.emplace_back(&model, ComPtr<IStgElement>());
        open.back().second = ComPtr<IStgElement>(top);
        // The list grows while it is walked, which is how the whole tree gets visited level by
        // level. It has to go by index, because emplace_back can move the vector and would
        // invalidate iterators and references into it.
        for (size_t i = 0; i < open.size(); ++i) {
            for (auto& [id, child] : open[i].first->storages) {
                ComPtr<IStgElement> element;
                // A failed ASSERT inside a lambda returns from the lambda only; the test itself
                // carries on with the list as far as it was filled.
                ASSERT_EQ(
                    open[i].second->OpenStorageById(id, element.ReleaseAndGetAddressOf()), S_OK);
                ASSERT_TRUE(element);
                open.emplace_back(child.get(), std::move(element));
            }
        }
    };
    auto check = [&](IStgElement* top) {
        // Opens every storage anew, so the comparison does not depend on the elements the
        // operations worked through.
        reopenAll(top);
        for (auto& [node, element] : open) {
            std::vector<std::pair<ULONGLONG, DWORD>> expected;
            for (auto& [id, content] : node->streams)
                expected.emplace_back(id, STGKIND_STREAM);
            for (auto& [id, child] : node->storages)
                expected.emplace_back(id, STGKIND_STORAGE);
            // Streams and storages were collected one kind after the other, while Children gives
            // them mixed in id order. Ids are unique, so the kind never decides the order.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Children(element.Get()), expected);
            for (auto& [id, content] : node->streams) {
                ComPtr<IStgStream> stream;
                ASSERT_EQ(element->OpenStreamById(id, stream.ReleaseAndGetAddressOf()), S_OK);
                ASSERT_TRUE(stream);
                EXPECT_EQ(ReadStream(stream.Get()), content) << id;
            }
        }
    };

    reopenAll(root.Get());
    for (int batch = 0; batch < 8; ++batch) {
        for (int op = 0; op < 60; ++op) {
            // These names refer into the vector. Adding to it or refilling it can leave them
            // dangling, so the branches that do so make it their last step.
            auto& [node, element] = open[gen() % open.size()];
            // One draw in six creates a storage and two create a stream; the other three rewrite a
            // stream, delete a stream or delete a storage. If the chosen storage has nothing of
            // that kind, the operation is skipped.
            const int what = gen() % 6;
            if (what == 0) {
                ULONGLONG id = 0;
                ComPtr<IStgElement> child = NewStorage(element.Get(), "s", 1 + gen() % 3, &id);
                ASSERT_TRUE(child);
                node->storages[id] = std::make_unique<Node>();
                open.emplace_back(node->storages[id].get(), std::move(child));
            } else if (what <= 2) {
                const std::string content = RandomBytes(gen() % 400, gen());
                node->streams[NewStream(element.Get(), "t", content)] = content;
            } else if (what == 3 && !node->streams.empty()) {
                auto it = node->streams.begin();
                std::advance(it, gen() % node->streams.size());
                ComPtr<IStgStream> stream;
                ASSERT_EQ(
                    element->OpenStreamById(it->first, stream.ReleaseAndGetAddressOf()), S_OK);
                // Old and new content are each 0 to 399 bytes, up to four 100-byte data areas, so
                // rewriting both lengthens and shortens streams.
                it->second = RandomBytes(gen() % 400, gen());
                RewriteStream(stream.Get(), it->second);
            } else if (what == 4 && !node->streams.empty()) {
                auto it = node->streams.begin();
                std::advance(it, gen() % node->streams.size());
                ASSERT_EQ(element->DestroyElement(it->first, nullptr), S_OK);
                node->streams.erase(it);
            } else if (what == 5 && !node->storages.empty()) {
                auto it = node->storages.begin();
                std::advance(it, gen() % node->storages.size());
                // Elements of the doomed subtree are still held in the open list at this point, so
                // the deletion also runs with objects alive for what it destroys.
                ASSERT_EQ(element->DestroyElement(it->first, nullptr), S_OK);
                // Erasing the node frees the model's whole subtree, and the open list still points
                // into it. It must be rebuilt before the next operation picks from it.
                node->storages.erase(it);
                reopenAll(root.Get()); // elements of the destroyed subtree are gone
            }
        }
        check(root.Get());
        open.clear();
        std::vector<std::string> problems;
        // Checks the file's structure from its bytes while the root is still open, so each batch
        // must have left a consistent file without a close.
        RawStorageFile::Load(path).ReachablePages(problems);
        for (const auto& p : problems)
            ADD_FAILURE() << "batch " << batch << ": " << p;
        reopenAll(root.Get());
    }
    open.clear();
    root.Reset();
    // Last comparison after everything was released: the model must match what a fresh read-only
    // open finds in the file.
    root = OpenStorageFile(path, kReadOnly);
    ASSERT_TRUE(root);
    check(root.Get());
    open.clear();
}

TEST(StorageElements, ATreeReadBackByAnotherProcess)
{
    const std::string path = HomePath("tree.kds");
    {
        // The block releases every writing element before the second process starts, so that
        // process reads a file nobody here holds open.
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        ComPtr<IStgElement> a = NewStorage(root.Get(), "A", 2);
        ComPtr<IStgElement> b = NewStorage(a.Get(), "B", 7);
        ComPtr<IStgElement> c = NewStorage(b.Get(), "C", 1);
        NewStream(c.Get(), "leaf", RandomBytes(12345, 3));
        NewStream(a.Get(), "side", "side stream");
    }
    // Each step returns a number of its own, so the status compared below tells which one failed.
    const int status = RunInChild([&] {
        ComPtr<IStgElement> root;
        if (kdStgOpenFile(path.c_str(), kReadOnly, 0, root.ReleaseAndGetAddressOf()) != 0 || !root)
            return 1;
        ComPtr<IStgElement> a, b, c;
        // The storages were created with capital letters and are asked for in small ones. The
        // pointer is tested as well because a name that is not found still gives S_OK.
        if (root->OpenStorage("a", a.ReleaseAndGetAddressOf()) != S_OK || !a)
            return 2;
        if (a->OpenStorage("b", b.ReleaseAndGetAddressOf()) != S_OK || !b)
            return 3;
        if (b->OpenStorage("c", c.ReleaseAndGetAddressOf()) != S_OK || !c)
            return 4;
        ComPtr<IStgStream> leaf;
        if (c->OpenStream("leaf", leaf.ReleaseAndGetAddressOf()) != S_OK || !leaf)
            return 5;
        if (ReadStream(leaf.Get()) != RandomBytes(12345, 3))
            return 6;
        ComPtr<IStgStream> side;
        if (a->OpenStream("side", side.ReleaseAndGetAddressOf()) != S_OK
            || ReadStream(side.Get()) != "side stream")
            return 7;
        // Failures that gtest records in the other process do not reach this one by themselves;
        // status 8 carries them over.
        return ::testing::Test::HasFailure() ? 8 : 0;
    });
    EXPECT_EQ(status, 0);
    ExpectSound(path);
}

} // namespace
