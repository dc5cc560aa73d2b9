// tests/core/text_template_test.cpp
//
// The text template engine: the expansion table, special values and their order, the
// lookup order of placeholders and the engine's results.
#include "core/text_template.h"
#include "platform/ole/com_ptr.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// A document with the fields of a table; "Exif Make" reads the metadata on first use.
class FakeFields : public ITemplateFieldSource {
public:
    // The index is ignored, as one fake stands for a single document. The map compares names
    // case-sensitively, so "Name" is found and "name" is not. On a miss, value stays untouched and
    // FALSE tells the caller that the field is unknown, which differs from a known field with
    // empty text such as "Comments".
    BOOL GetDocumentFieldText(int, LPCTSTR name, CString& value) const override
    {
        auto it = fields.find(name);
        if (it == fields.end())
            return FALSE;
        value = it->second.c_str();
        return TRUE;
    }
    BOOL IsParkingDocument() const override { return parking; }
    // Answers whatever the parking flag says. A blank result for a custom field while parking is
    // FALSE therefore comes from the engine, not from this fake.
    BOOL GetItemCustomFieldText(LPCTSTR name, CString& value) const override
    {
        auto it = ownCustom.find(name);
        if (it == ownCustom.end())
            return FALSE;
        value = it->second.c_str();
        return TRUE;
    }
    CString GetItemFileTitle() const override { return "beach"; }
    BOOL GetExifFieldText(LPCTSTR name, CString& value) const override
    {
        // Only the part after the "Exif " prefix is compared here, ignoring case, so both "Make"
        // and "MAKE" give "Canon".
        if (CString(name).CompareNoCase("make") != 0)
            return FALSE;
        ++metadataReads;
        value = "Canon";
        return TRUE;
    }

    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> ownCustom;
    BOOL parking = FALSE;
    mutable int metadataReads = 0;
};

// Expands with a fresh engine on each call, so no text or state carries over from one case to the
// next. Both fields and values may be null. The checks are EXPECT because ASSERT cannot be used in
// a function that returns a value.
std::string Expand(
    const char* templ, const ITemplateFieldSource* fields, const TemplateValueList* values)
{
    ComPtr<ITextTemplate> engine;
    EXPECT_EQ(CreateTextTemplateEngine(engine.GetAddressOf()), S_OK);
    CString out;
    EXPECT_EQ(engine->Expand(0, fields, values, templ, &out), S_OK);
    return std::string(out);
}

} // namespace

TEST(TextTemplate, ExpansionTable)
{
    FakeFields item;
    item.fields = { { "Name", "beach.jpg" }, { "Dimensions", "640 x 480" },
        { "Color resolution", "24 bits" }, { "Size", "12 KB" }, { "Format", "JPEG" },
        { "Comments", "" }, { "Keywords", "sea" } };
    TemplateValueList values;
    AddSpecialTemplateFields(values, kTemplatePageNumber | kTemplateDate, FALSE, FALSE);
    // Fixed texts replace whatever the entries held, so the expected results don't depend on the
    // clock.
    SetTemplateValue(values, kTemplatePageNumber, "3");
    SetTemplateValue(values, kTemplateDate, "2024-05-10");

    // Several rows pin down how blanks are cleaned up. In the first, Comments is empty and stands
    // alone on the last line, so the line break before it goes too and the result ends in "JPEG".
    // With " and more" behind it, the line has text and the break stays.
    struct Case {
        const char* templ;
        const char* expected;
    } cases[] = {
        { "<Name> (<Dimensions> <Color resolution>) <Size>\r\n<Format>\r\n<Comments>",
            "beach.jpg (640 x 480 24 bits) 12 KB\r\nJPEG" },
        { "a<b<Name>", "a<bbeach.jpg" },
        { "x <Nope> y", "x  y" },
        { "1 > 0 <Keywords>", "1 > 0 sea" },
        { "<date> page <PAGE NUMBER>", "2024-05-10 page 3" }, // special names ignore case
        { "<name>", "" }, // document fields are matched exactly
        { "<Name without Extension>", "beach" },
        { "<Exif Make>/<Exif MAKE>/<exif Make>", "Canon/Canon/" }, // the prefix is exact
        { "<Exif Name>", "" }, // an EXIF placeholder is never a document field
        { "<Format>\r\n<Comments> and more", "JPEG\r\n and more" },
        { "<Format>\n<Comments>", "JPEG" },
        { "<Format>\r\n<Comments>\r\nlast", "JPEG\r\nlast" },
        { "  <Keywords> \r\n", "sea" },
        { "unfinished <Name", "unfinished" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(c.templ, &item, &values), c.expected) << c.templ;
    FreeTemplateValues(values);
    // The list holds plain pointers to its entries; freeing them also empties it, so the same list
    // can be filled again.
    EXPECT_EQ(values.GetSize(), 0);
}

TEST(TextTemplate, WithoutADocumentOnlySpecialValuesAreFound)
{
    TemplateValueList values;
    // Setting a value in an empty list adds the entry. The blank left after "#7" by the unknown
    // Name is trimmed from the end.
    SetTemplateValue(values, kTemplateImageIndex, "7");
    EXPECT_EQ(Expand("#<Image index> <Name>", nullptr, &values), "#7");
    EXPECT_EQ(Expand("<Image index>", nullptr, nullptr), "");
    FreeTemplateValues(values);
}

TEST(TextTemplate, LookupOrderAndParkingCustomFields)
{
    FakeFields item;
    // "Date" exists both as a document field and as a special value, so the result shows which is
    // looked up first.
    item.fields = { { "Date", "document date" } };
    item.ownCustom = { { "Place", "Rome" } };
    TemplateValueList values;
    SetTemplateValue(values, kTemplateDate, "special date");
    EXPECT_EQ(Expand("<Date>", &item, &values), "special date");
    EXPECT_EQ(Expand("<Place>", &item, &values), "");
    item.parking = TRUE;
    EXPECT_EQ(Expand("<Place>", &item, &values), "Rome");
    FreeTemplateValues(values);
}

TEST(TextTemplate, SpecialFieldsComeInTheirOrder)
{
    TemplateValueList values;
    AddSpecialTemplateFields(values, 0x3FF, TRUE, FALSE);
    std::vector<std::string> names;
    // The list stores untyped pointers, hence the cast. The names are copied as strings, so they
    // can still be compared independently of the entries.
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        names.push_back(std::string(static_cast<TemplateValue*>(values[i])->name));
    EXPECT_EQ(names,
        std::vector<std::string>({ "Date", "Long date", "Time", "Page number", "Image index",
            "Total pages", "Total images", "Image page", "Total image pages" }));
    EXPECT_FALSE(static_cast<TemplateValue*>(values[0])->value.IsEmpty()); // the current date
    EXPECT_TRUE(static_cast<TemplateValue*>(values[3])->value.IsEmpty());
    FreeTemplateValues(values);
    // With the last argument TRUE, both flags yield an entry; the longer list above, made with
    // FALSE, has no album name.
    AddSpecialTemplateFields(values, kTemplateAlbumName | kTemplateTime, FALSE, TRUE);
    EXPECT_EQ(values.GetSize(), 2);
    EXPECT_TRUE(static_cast<TemplateValue*>(values[0])->value.IsEmpty()); // no current time asked
    FreeTemplateValues(values);
    // 3 has two bits set, so it is no single flag and gets an empty name.
    EXPECT_EQ(GetSpecialFieldName(3), CString(""));
}

TEST(TextTemplate, EngineResults)
{
    EXPECT_EQ(CreateTextTemplateEngine(nullptr), E_INVALIDARG);
    ComPtr<ITextTemplate> engine;
    ASSERT_EQ(CTextTemplateEngine::Create(engine.GetAddressOf()), S_OK);
    EXPECT_EQ(engine->SetText("<Name>"), S_OK);
    CString text;
    EXPECT_EQ(engine->GetText(&text), S_OK);
    EXPECT_EQ(text, CString("<Name>"));
    EXPECT_EQ(engine->GetText(nullptr), E_INVALIDARG);
    CString out = "kept ";
    // Null fields and values are accepted elsewhere, so it is the null template that is refused
    // here, and the null output on the next call.
    EXPECT_EQ(engine->Expand(0, nullptr, nullptr, nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(engine->Expand(0, nullptr, nullptr, "x", nullptr), E_INVALIDARG);
    EXPECT_EQ(engine->ShowFieldMenu(nullptr, 0, 0, nullptr, FALSE, nullptr), E_INVALIDARG);
    void* other = nullptr;
    EXPECT_EQ(engine->QueryInterface(IID_NULL, &other), E_NOTIMPL);
    // The count itself is checked: one more and back to the creator's.
    engine->AddRef();
    // Creation leaves the count at 1, AddRef makes it 2 and Release returns the 1 that remains,
    // which the ComPtr gives up at the end of the test.
    EXPECT_EQ(engine->Release(), 1u);
}
