// tests/explorer/entry_form_values_test.cpp
//
// The entry form's values: several items and "<multiple values>", three-state categories,
// saving (silently, or asked in a data window), renaming through the Name field; and the
// field clipboard: the table's stored form, hostile blocks, round trips through the private
// format and through plain text.
#include "explorer/entry_form_values.h"

#include "platform/win32/user/user.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stands in for both interfaces the form talks to, so GetFieldDocument can return this same
// object. Answers are constants or come from the public members, which a test sets before it
// drives the form; calls that matter are recorded for checking afterwards. Item pointers are held
// without ownership, so the test's ComPtr variables have to keep the items alive.
class FakeDocument : public IEntryFormDocument, public IFieldDocument {
public:
    // IFieldDocument
    BOOL IsAlbumDocument() const override { return TRUE; }
    const CStringArray& GetCustomFieldNames() const override { return customNames; }
    BOOL GetCategoryName(DWORD, CString&) const override { return FALSE; }

    // IEntryFormDocument
    const IFieldDocument* GetFieldDocument() const override { return this; }
    BOOL IsReadOnly() const override { return FALSE; }
    BOOL IsDataDocument() const override { return dataDocument; }
    BOOL ContainsItem(const CBaseItem* item) const override
    {
        // Items are compared by address, and one counts as present until a test puts it into
        // removed. No list of members has to be kept in step with what the form is given.
        for (CBaseItem* gone : removed)
            if (gone == item)
                return FALSE;
        return TRUE;
    }
    BOOL StoreItem(CBaseItem* item) override
    {
        // Only the pointer is recorded, and nothing clears the list, so counts run over all saves
        // made with this document.
        stored.push_back(item);
        return TRUE;
    }
    // The path comes back unchanged, so the text typed into the Name field is also the path a test
    // expects in m_path.
    CString ResolveItemPath(LPCTSTR path) const override { return path; }
    void OnItemPathChanged(CBaseItem*, LPCTSTR oldPath) override { renamedFrom = oldPath; }
    void StartSynchronizer() override { ++synchronizerStarts; }
    void EnsureFolderMarker() override { }
    void AnnounceSavedItem(LPCTSTR path) override { announced.push_back(path); }
    void UpdateViewsAfterSave(const std::vector<CBaseItem*>&) override { ++viewUpdates; }
    void GetCategoryRows(std::vector<std::pair<CString, DWORD>>& rows) const override
    {
        // Row index and category id differ on purpose: row 0 is id 1, row 1 is id 5, row 2 is id
        // 9. GetCategoryCheck and SetCategoryCheck take the row, while an item's categoryIds hold
        // the id.
        rows = { { "A", 1 }, { "B", 5 }, { "C", 9 } };
    }
    int AskUser(LPCTSTR text, UINT) override
    {
        // The question is logged before the preset answer is returned, and the flags are ignored.
        // A test therefore sets answer before the action that may ask.
        questions.push_back(text);
        return answer;
    }

    CStringArray customNames;
    // FALSE behaves as an album, whose saves ask nothing; TRUE makes the form ask before it saves.
    BOOL dataDocument = FALSE;
    std::vector<CBaseItem*> removed;
    std::vector<CBaseItem*> stored;
    std::vector<std::string> announced;
    std::vector<std::string> questions;
    CString renamedFrom;
    int synchronizerStarts = 0;
    int viewUpdates = 0;
    int answer = IDYES;
};

// Field numbers as the tests tie them to item data: 0 is the path, 11 the categories, 12 the
// keywords, 15 the URL, 16 the comments and 48 the first custom value.
const std::vector<int> kFields = { 0, 10, 11, 12, 14, 15, 16, 48 };

// Returns a raw pointer that carries the reference from new. Each caller hands it straight to
// ComPtr::Adopt, which takes that reference over without adding one. The categories are ids, not
// row numbers.
CAlbumItem* NewItem(const char* path, const char* keywords, std::vector<DWORD> categories = {})
{
    auto* item = new CAlbumItem;
    item->m_path = path;
    item->m_fields.keywords = keywords;
    for (DWORD c : categories)
        item->m_fields.categoryIds.Add(c);
    return item;
}

// Copies the ids in stored order, so comparing the result with a vector checks the order as well
// as the content.
std::vector<DWORD> Categories(const CBaseItem* item)
{
    std::vector<DWORD> out;
    for (INT_PTR i = 0; i < item->m_fields.categoryIds.GetSize(); ++i)
        out.push_back(item->m_fields.categoryIds[i]);
    return out;
}

} // namespace

TEST(EntryFormValues, SeveralItemsShowMultipleValuesAndKeepTheirOwn)
{
    FakeDocument doc;
    // The keywords differ only in case, "a" against "A", which must already count as different
    // values. Category 1 is in all three items, 5 in two of them and 9 in none, giving one row for
    // each check state.
    auto a = ComPtr<CAlbumItem>::Adopt(NewItem("/p/a.jpg", "a", { 1, 5 }));
    auto b = ComPtr<CAlbumItem>::Adopt(NewItem("/p/b.jpg", "A", { 1, 5 }));
    auto c = ComPtr<CAlbumItem>::Adopt(NewItem("/p/c.jpg", "a", { 1 }));
    a->m_fields.url = b->m_fields.url = c->m_fields.url = "http://x";
    CEntryFormValues form(doc, kFields);
    std::vector<CBaseItem*> items = { a.Get(), b.Get(), c.Get() };
    form.SetItems(&items);
    EXPECT_TRUE(form.IsSeveral());
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(form.GetFieldText(12), CString(kMultipleValues));
    EXPECT_EQ(form.GetFieldText(15), CString("http://x"));
    // The paths differ too, yet the name shows empty with several items instead of the multiple
    // values text.
    EXPECT_EQ(form.GetFieldText(0), CString(""));
    EXPECT_EQ(form.GetCategoryCheck(0), CategoryCheck::Checked);
    EXPECT_EQ(form.GetCategoryCheck(1), CategoryCheck::Indeterminate);
    EXPECT_EQ(form.GetCategoryCheck(2), CategoryCheck::Unchecked);

    // Only the comment and row 2 are touched. The save must write these to all three items and
    // leave every untouched field alone.
    form.SetFieldText(16, "shared comment");
    form.SetCategoryCheck(2, CategoryCheck::Checked);
    EXPECT_TRUE(form.SaveChanges(FALSE)); // an album saves without asking
    EXPECT_TRUE(doc.questions.empty());
    // The keywords were displayed as kMultipleValues; had that text been saved, both items would
    // have lost their own spelling.
    EXPECT_EQ(a->m_fields.keywords, CString("a"));
    EXPECT_EQ(b->m_fields.keywords, CString("A"));
    EXPECT_EQ(c->m_fields.comments, CString("shared comment"));
    // Row 2 adds id 9 behind the ids already there, so { 1, 5 } becomes { 1, 5, 9 }.
    EXPECT_EQ(Categories(a.Get()), std::vector<DWORD>({ 1, 5, 9 }));
    EXPECT_EQ(Categories(c.Get()), std::vector<DWORD>({ 1, 9 })); // 5 stayed as it was
    EXPECT_EQ(doc.stored.size(), 3u);
    EXPECT_EQ(doc.announced, std::vector<std::string>({ "/p/a.jpg", "/p/b.jpg", "/p/c.jpg" }));
    // One save of three items refreshes the views once, not once per item.
    EXPECT_EQ(doc.viewUpdates, 1);
    EXPECT_FALSE(form.IsModified());
}

TEST(EntryFormValues, DataWindowAsksAndNoDropsTheEdits)
{
    FakeDocument doc;
    doc.dataDocument = TRUE;
    doc.answer = IDNO;
    auto a = ComPtr<CAlbumItem>::Adopt(NewItem("/p/a.jpg", "old"));
    CEntryFormValues form(doc, kFields);
    std::vector<CBaseItem*> items = { a.Get() };
    form.SetItems(&items);
    form.SetFieldText(12, "new");
    form.SetItems(nullptr); // leaving saves pending edits first
    // Exactly one question for the single pending edit; the No then leaves the item's keywords at
    // "old" and nothing stored.
    EXPECT_EQ(doc.questions.size(), 1u);
    EXPECT_EQ(a->m_fields.keywords, CString("old"));
    EXPECT_EQ(doc.synchronizerStarts, 1);
    EXPECT_TRUE(doc.stored.empty());

    doc.answer = IDYES;
    // SetItems(nullptr) left the form without items, so the item has to be chosen and edited again
    // before Yes can be tried.
    form.SetItems(&items);
    form.SetFieldText(12, "new");
    EXPECT_TRUE(form.SaveChanges(FALSE));
    EXPECT_EQ(a->m_fields.keywords, CString("new"));
}

TEST(EntryFormValues, RenameKeepsTheCaseAndItemsThatLeftAreNotStored)
{
    FakeDocument doc;
    auto a = ComPtr<CAlbumItem>::Adopt(NewItem("/p/a.jpg", ""));
    CEntryFormValues form(doc, kFields);
    std::vector<CBaseItem*> items = { a.Get() };
    form.SetItems(&items);
    EXPECT_EQ(form.GetFieldText(0), CString("/p/a.jpg"));
    // The new name mixes upper and lower case in both stem and extension, so any folding on the
    // way to m_path would show.
    form.SetFieldText(0, "/p/Holiday.JPG");
    EXPECT_TRUE(form.SaveChanges(TRUE));
    EXPECT_EQ(a->m_path, CString("/p/Holiday.JPG"));
    EXPECT_EQ(doc.renamedFrom, CString("/p/a.jpg"));

    form.SetFieldText(12, "x");
    // The item leaves the document after the edit but before the save, so membership has to be
    // checked at save time, not just when the items are set.
    doc.removed.push_back(a.Get());
    // Saving still reports success when its only item is gone, and the form drops that item from
    // its own list.
    EXPECT_TRUE(form.SaveChanges(TRUE));
    EXPECT_EQ(doc.stored.size(), 1u); // only the first save
    EXPECT_TRUE(form.GetItems().empty());
}

TEST(EntryFormValues, UndoAndClear)
{
    FakeDocument doc;
    auto a = ComPtr<CAlbumItem>::Adopt(NewItem("/p/a.jpg", "k", { 1 }));
    CEntryFormValues form(doc, kFields);
    std::vector<CBaseItem*> items = { a.Get() };
    form.SetItems(&items);
    // Clearing counts as a pending edit. With no save in between, undo can still bring back the
    // keywords "k" and the check on row 0.
    form.OnClearAllFields();
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(form.GetFieldText(12), CString(""));
    EXPECT_EQ(form.GetFieldText(0), CString("/p/a.jpg")); // the name stays
    EXPECT_EQ(form.GetCategoryCheck(0), CategoryCheck::Unchecked);
    form.OnUndoAllChanges();
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(form.GetFieldText(12), CString("k"));
    EXPECT_EQ(form.GetCategoryCheck(0), CategoryCheck::Checked);
}

TEST(FieldValueTable, StoredFormFollowsTheBuckets)
{
    // Entries are written bucket by bucket, the bucket being the key modulo 17. Keys 10, 0, 27 and
    // 12 fall into buckets 10, 0, 10 and 12, which gives the stored order 0, 27, 10, 12. Setting
    // 10 again must not move it ahead of 27.
    CFieldValueTable table;
    table.SetAt(10, "label");
    table.SetAt(0, "name");
    table.SetAt(27, "x"); // 27 % 17 == 10: newer than 10 in the same bucket
    table.SetAt(12, "k");
    table.SetAt(10, "label2"); // replaces in place
    const std::vector<BYTE> bytes = table.ToClipboardBytes();
    // Numbers are little-endian: four bytes of version, two of count, then for each entry a
    // four-byte key, a one-byte text length and the text without a terminating null.
    const std::vector<BYTE> expected = {
        0x09,
        0x00,
        0x01,
        0x00, // version
        0x04,
        0x00, // count
        0x00,
        0x00,
        0x00,
        0x00,
        4,
        'n',
        'a',
        'm',
        'e', //
        27,
        0x00,
        0x00,
        0x00,
        1,
        'x', //
        10,
        0x00,
        0x00,
        0x00,
        6,
        'l',
        'a',
        'b',
        'e',
        'l',
        '2', //
        12,
        0x00,
        0x00,
        0x00,
        1,
        'k',
    };
    EXPECT_EQ(bytes, expected);
    CFieldValueTable back;
    ASSERT_TRUE(back.FromClipboardBytes(bytes.data(), bytes.size()));
    // Read back in stored order, entries of one bucket come out newest first again, so only
    // the content is compared.
    auto sorted = [](std::vector<std::pair<DWORD, CString>> e) {
        // Sorting by key alone is enough, because a table holds one entry per key.
        std::sort(
            e.begin(), e.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        return e;
    };
    EXPECT_EQ(sorted(back.GetEntries()), sorted(table.GetEntries()));
}

TEST(FieldValueTable, HostileBlocksAreRefusedWhole)
{
    CFieldValueTable table;
    // This entry must survive every refused block, which shows that a failed read neither clears
    // the table nor leaves it half filled.
    table.SetAt(1, "kept");
    std::vector<BYTE> good;
    {
        CFieldValueTable t;
        t.SetAt(10, "label");
        good = t.ToClipboardBytes();
    }
    std::vector<BYTE> wrongVersion = good;
    wrongVersion[0] = 0x08;
    // After the version comes a count word of 0xFFFF, followed by the 32-bit value 0x7FFFFFFF. No
    // entries follow, so the count must not be believed before the data is there.
    std::vector<BYTE> hugeCount = { 0x09, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F };
    std::vector<BYTE> longText = good;
    // Offset 10 is the first text's length: 4 bytes of version, 2 of count and 4 of key come
    // before it. It was 5 for "label".
    longText[10] = 0xFF; // a text length beyond the block
    // The empty block may pass a null pointer with size 0. The last block loses two bytes, so its
    // text announces five characters and holds three.
    const std::vector<std::vector<BYTE>> blocks = { {}, { 0x09 }, wrongVersion, hugeCount, longText,
        std::vector<BYTE>(good.begin(), good.end() - 2) };
    for (const auto& block : blocks) {
        EXPECT_FALSE(table.FromClipboardBytes(block.data(), block.size()));
        CString text;
        EXPECT_TRUE(table.Lookup(1, text));
        EXPECT_EQ(table.GetCount(), 1);
    }
}

TEST(FieldClipboard, PrivateFormatRestoresEveryField)
{
    FakeDocument doc;
    // Quotes here and the tab in the comment are characters the plain text form has to treat
    // specially; the private format must carry them unchanged.
    auto a = ComPtr<CAlbumItem>::Adopt(NewItem("/p/a.jpg", "sea \"blue\"", { 1, 9 }));
    a->m_fields.comments = "line one\twith tab";
    a->m_fields.customValues.Add("Rome");
    CEntryFormValues from(doc, kFields);
    std::vector<CBaseItem*> items = { a.Get() };
    from.SetItems(&items);
    CFieldValueTable copied;
    from.CollectFieldValues(copied);
    CString categories;
    ASSERT_TRUE(copied.Lookup(11, categories));
    // Categories travel as names joined by semicolons, not as ids: 1 and 9 become "A;C", and the
    // paste has to turn the names back into rows 0 and 2.
    EXPECT_EQ(categories, CString("A;C"));
    from.OnCopyAllFields(nullptr);

    auto b = ComPtr<CAlbumItem>::Adopt(NewItem("/p/b.jpg", ""));
    CEntryFormValues to(doc, kFields);
    std::vector<CBaseItem*> target = { b.Get() };
    to.SetItems(&target);
    doc.answer = IDNO; // keep the target's name
    ASSERT_TRUE(to.OnPasteAllFields(nullptr));
    // Both forms share this document, so the count also shows that copying asked nothing.
    EXPECT_EQ(doc.questions.size(), 1u);
    EXPECT_EQ(to.GetFieldText(0), CString("/p/b.jpg"));
    EXPECT_EQ(to.GetFieldText(12), CString("sea \"blue\""));
    EXPECT_EQ(to.GetFieldText(16), CString("line one\twith tab"));
    EXPECT_EQ(to.GetFieldText(48), CString("Rome"));
    EXPECT_EQ(to.GetCategoryCheck(0), CategoryCheck::Checked);
    EXPECT_EQ(to.GetCategoryCheck(1), CategoryCheck::Unchecked);
    EXPECT_EQ(to.GetCategoryCheck(2), CategoryCheck::Checked);
    // Pasting only fills the form as an edit; the target item gets the values with the save that
    // follows.
    EXPECT_TRUE(to.IsModified());
    EXPECT_TRUE(to.SaveChanges(TRUE));
    EXPECT_EQ(b->m_fields.keywords, CString("sea \"blue\""));
    EXPECT_EQ(Categories(b.Get()), std::vector<DWORD>({ 1, 9 }));
}

TEST(FieldClipboard, PlainTextRoundTripKeepsTheValues)
{
    FakeDocument doc;
    auto a = ComPtr<CAlbumItem>::Adopt(NewItem("/p/a.jpg", "say \"hi\"", { 1 }));
    a->m_fields.thumbLabel = "tab\there";
    CEntryFormValues form(doc, kFields);
    std::vector<CBaseItem*> items = { a.Get() };
    form.SetItems(&items);
    CFieldValueTable copied;
    form.CollectFieldValues(copied);
    const CString text = CEntryFormValues::FormatFieldsAsText(copied);

    // Another program kept only the text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying the clipboard also removes any private format left by an earlier copy, so the paste
    // has only the text to work with.
    EmptyClipboard();
    // CF_TEXT ends at a null character, hence the extra byte, and SetClipboardData expects a
    // movable block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(text.GetLength()) + 1);
    memcpy(
        GlobalLock(block), static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength()) + 1);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so the test must not free it.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();

    auto b = ComPtr<CAlbumItem>::Adopt(NewItem("", ""));
    CEntryFormValues to(doc, { 10, 12, 16 });
    std::vector<CBaseItem*> target = { b.Get() };
    to.SetItems(&target);
    ASSERT_TRUE(to.OnPasteAllFields(nullptr));
    // The pieces go to the fields in the form's order, their quotes undone.
    CFieldValueTable parsed;
    to.ParsePlainText(text, parsed);
    const auto entries = copied.GetEntries();
    CString label, keywords;
    ASSERT_TRUE(parsed.Lookup(10, label));
    ASSERT_TRUE(parsed.Lookup(12, keywords));
    // Pieces are matched by position, not by the field they came from: the first goes to 10 and
    // the second to 12, the first two fields of this form. That is why they are compared with the
    // copied entries by index.
    EXPECT_EQ(label, entries[0].second);
    EXPECT_EQ(keywords, entries[1].second);
}

TEST(FieldClipboard, PlainTextPiecesAndLineEnds)
{
    FakeDocument doc;
    CEntryFormValues form(doc, { 10, 11, 12, 16 });
    // Both line ends must stop the reading, with no carriage return left on "two" and nothing
    // taken from the second line.
    for (const char* text : { "one\ttwo\r\nignored", "one\ttwo\nignored" }) {
        CFieldValueTable table;
        form.ParsePlainText(text, table);
        CString v;
        ASSERT_TRUE(table.Lookup(10, v));
        EXPECT_EQ(v, CString("one"));
        ASSERT_TRUE(table.Lookup(12, v)); // 11 takes no plain text
        EXPECT_EQ(v, CString("two"));
        // Two pieces fill 10 and 12; field 16 gets no entry at all rather than an empty one.
        EXPECT_FALSE(table.Lookup(16, v));
    }
    CFieldValueTable table;
    // The quoted tab does not split, so there are four pieces for three usable fields: "a\tb" goes
    // to 10, "c" to 12, "d" to 16, and "e" is left over under key 0xFFFFFFFF.
    form.ParsePlainText("\"a\tb\"\tc\td\te", table);
    CString v;
    ASSERT_TRUE(table.Lookup(10, v));
    EXPECT_EQ(v, CString("a\tb"));
    EXPECT_TRUE(table.Lookup(static_cast<DWORD>(-1), v)); // beyond the fields
    EXPECT_EQ(v, CString("e"));
}

// The Exif of the picture chosen before never stands for the next one's: a file without Exif
// (or one that cannot be read) shows its metadata fields empty.
TEST(EntryFormValues, AnotherItemsMetadataIsNeverShownAsTheChosenOnes)
{
    constexpr int kMake = -271;
    FakeDocument doc;
    CEntryFormValues values(doc, { kMake });
    // Neither path is meant to exist, so the value can come only from what is set on the item
    // here, not from reading a picture.
    ComPtr<CAlbumItem> withExif = ComPtr<CAlbumItem>::Adopt(NewItem("/no/such/p1.jpg", "sea"));
    withExif->SetMetadataValue(kMake, "TourCam");
    withExif->SetMetadataRead();
    ComPtr<CAlbumItem> without = ComPtr<CAlbumItem>::Adopt(NewItem("/no/such/p2.jpg", "sand"));

    std::vector<CBaseItem*> first { withExif.Get() };
    values.SetItems(&first);
    EXPECT_EQ(std::string(values.GetFieldText(kMake)), "TourCam");
    std::vector<CBaseItem*> next { without.Get() };
    // The form is reused without clearing it first, since a value kept from the previous item
    // could show only then.
    values.SetItems(&next);
    EXPECT_EQ(std::string(values.GetFieldText(kMake)), "") << "the last picture's Make";
}
