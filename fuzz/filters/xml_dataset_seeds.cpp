// fuzz/filters/xml_dataset_seeds.cpp
//
// Writes XML dataset files made by our own writer, and a plain XML file to flatten, into the
// folder it is given.
#include "filters/internal/bstr_text.h"
#include "filters/internal/field_record.h"
#include "filters/internal/xml_data_source.h"
#include "fuzz/seed_registry.h"

#include <cstdio>
#include <string>

namespace {

// The number given here is the one that Save's pairs refer to. The string stays ours to free after
// the call.
void Field(IKdxDataSource* source, int number, const char* name, bool custom)
{
    BSTR text = corvacnv::BstrFromUtf8(name);
    source->CreateField(number, text, custom);
    SysFreeString(text);
}

// Fields without a pair are never set, so a record may be sparse.
void Save(IKdxDataSource* source, std::initializer_list<std::pair<int, const char*>> values)
{
    ComPtr<IKdxRecord> record;
    source->CreateRecord(record.GetAddressOf());
    for (const auto& [number, value] : values) {
        BSTR text = corvacnv::BstrFromUtf8(value);
        record->SetFieldValue(number, text);
        SysFreeString(text);
    }
    LONG result = 0;
    source->SaveRecord(record.Get(), &result);
}

// The order matters to the file: start, the two lists, the fields, the records, then stop and
// close. Only a writer that cannot be created makes this return 1.
int MakeSeeds(const std::string& folder)
{
    ComPtr<IKdxDataSource> source;
    if (FAILED(
            corvacnv::CXmlDataSource::CreateWriter(folder + "/dataset.xml", source.GetAddressOf())))
        return 1;
    source->Start();
    // Each name ends with a semicolon, the last one too. The ampersand is a character XML has to
    // escape.
    BSTR text = corvacnv::BstrFromUtf8("A&B;Family;Holiday;");
    source->WriteCategories(text);
    SysFreeString(text);
    text = corvacnv::BstrFromUtf8("Date Taken;Mood;");
    source->WriteCustomFields(text);
    SysFreeString(text);
    Field(source.Get(), 0, "Title", false);
    Field(source.Get(), 1, "categories", false);
    Field(source.Get(), 2, "Date Taken", true);
    Field(source.Get(), 3, "Mood", true);
    // Quotes, an ampersand and angle brackets all in one value, to exercise escaping.
    Save(source.Get(),
        { { 0, "Beach \"day\" & <night>" }, { 1, "Family;Holiday" }, { 2, "2004-03-07" } });
    // Field 2 is skipped, the text holds a line break, and "Nobody" is not among the categories
    // written above.
    Save(source.Get(), { { 0, "two\r\nlines" }, { 1, "a&b;Nobody" }, { 3, "it's" } });
    Save(source.Get(), { { 0, "Łódź 東京" } });
    source->Stop();
    source->Close();
    source = nullptr;

    // Two records of unequal width: the first has a and b, the second only a.
    FILE* f = std::fopen((folder + "/plain.xml").c_str(), "wb");
    if (f) {
        std::fputs("<root><rec><a>1</a><b>2</b></rec><rec><a>3</a></rec></root>\n", f);
        std::fclose(f);
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_filters_xml_dataset", MakeSeeds);
