// tests/filters/xml_dataset_test.cpp
//
// The XML dataset data source: the file as written (escaping, category ids, element names,
// the time stamp), checked well-formed by xmllint, read back into the same records; any XML
// flattened into records; and hostile documents (entity expansion, external entities,
// malformed input) refused.
#include "filters/internal/bstr_text.h"
#include "filters/internal/xml_data_source.h"
#include "tests/filters/filter_test_util.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>

namespace {

using corvacnv::CXmlDataSource;
using filters_test::Bstr;
using filters_test::ReadEverything;
using filters_test::ReadResult;
using filters_test::Record;

struct Field {
    std::string name;
    bool custom;
};

// Takes the writer through one whole export: Start, categories, custom fields, field names,
// records, Stop, Close. The bytes are read only after Close, and each step is checked with EXPECT,
// so a failed step is reported and the export goes on.
std::string XmlDatasetExport(const std::string& path, const char* categories,
    const char* customFields, const std::vector<Field>& fields, const std::vector<Record>& records)
{
    // A fixed bias in minutes, 5 * 60 + 30 = 330 east of UTC, makes the stamp end in +05:30
    // whatever zone the machine is in. The override is cleared again below so that other tests
    // don't inherit it.
    const LONG bias = -330;
    CXmlDataSource::SetBiasForTesting(&bias);
    ComPtr<IKdxDataSource> source;
    EXPECT_EQ(CXmlDataSource::CreateWriter(path, source.GetAddressOf()), S_OK);
    EXPECT_EQ(source->Start(), S_OK);
    // A null argument is passed on as a null BSTR, which SysFreeString accepts.
    BSTR text = categories ? Bstr(categories) : nullptr;
    EXPECT_EQ(source->WriteCategories(text), S_OK);
    SysFreeString(text);
    text = customFields ? Bstr(customFields) : nullptr;
    EXPECT_EQ(source->WriteCustomFields(text), S_OK);
    SysFreeString(text);
    // The position in the list is the field number, so the keys of each Record must match this
    // order.
    for (size_t i = 0; i < fields.size(); ++i) {
        BSTR name = Bstr(fields[i].name);
        EXPECT_EQ(source->CreateField(static_cast<int>(i), name, fields[i].custom), S_OK);
        SysFreeString(name);
    }
    for (const Record& values : records) {
        ComPtr<IKdxRecord> record = filters_test::MakeRecord(source.Get(), values);
        // Starts at 1 so that the 0 expected below has to come from SaveRecord.
        LONG result = 1;
        EXPECT_EQ(source->SaveRecord(record.Get(), &result), S_OK);
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(source->Stop(), S_OK);
    EXPECT_EQ(source->Close(), S_OK);
    CXmlDataSource::SetBiasForTesting(nullptr);
    return glimmora::test::ReadFileBytes(path);
}

struct Imported {
    HRESULT start;
    ReadResult read;
    std::string categories;
    std::string customFields;
};

// The result of Start is kept and not checked here, and reading goes on even after a failure.
// Tests of faulty documents need both the error and the records read before it.
Imported Import(const std::string& path)
{
    Imported out {};
    ComPtr<IKdxDataSource> source;
    EXPECT_EQ(CXmlDataSource::CreateReader(path, source.GetAddressOf()), S_OK);
    out.start = source->Start();
    out.read = ReadEverything(source.Get());
    // Null beforehand, so freeing it does no harm when the getter fails and sets nothing.
    BSTR text = nullptr;
    if (source->GetCategories(&text) == S_OK)
        out.categories = corvacnv::Utf8FromBstr(text);
    SysFreeString(text);
    text = nullptr;
    if (source->GetCustomFields(&text) == S_OK)
        out.customFields = corvacnv::Utf8FromBstr(text);
    SysFreeString(text);
    EXPECT_EQ(source->Stop(), S_OK);
    return out;
}

// Each call overwrites the same in.xml, so a document has to be read before the next one is
// written.
Imported ImportBytes(const std::string& bytes)
{
    const std::string path = glimmora::test::HomePath("in.xml");
    glimmora::test::WriteFileBytes(path, bytes);
    return Import(path);
}

// The last two names can't be XML element names as they stand: one has a space, the other starts
// with a digit and holds markup characters.
const std::vector<Field> kFields = {
    { "Title", false },
    { "categories", false },
    { "Date Taken", true },
    { "5 stars & <more>", true },
};
// The second record has no field 2 and the third has neither 2 nor 3, so absent fields are covered
// too. The values bring in quotes, markup, CR LF, letters outside ASCII and category names that
// are not in the list.
const std::vector<Record> kRecords = {
    { { 0, "Beach \"day\" & <night>" }, { 1, "Family;Holiday" }, { 2, "2004-03-07" },
        { 3, "yes" } },
    { { 0, "two\r\nlines" }, { 1, "a&b;Nobody" }, { 3, "it's" } },
    { { 0, "Łódź 東京" }, { 1, "Unknown" } },
};

TEST(XmlDataset, WriterEscapesNamesIdsAndTime)
{
    const std::string path = glimmora::test::HomePath("out.xml");
    const std::string xml = XmlDatasetExport(
        path, "A&B;;Family;Holiday;", "Date Taken;5 stars & <more>;", kFields, kRecords);
    // The line feed is part of the search, so the text must run to the end of its line; whatever
    // stands before it on the line is not checked.
    const auto has
        = [&](const std::string& line) { return xml.find(line + "\n") != std::string::npos; };
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_TRUE(std::regex_search(xml,
        std::regex("\n<kdxdataset creator=\"Glimmora\" version=\"1\\.9\" "
                   "created=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+05:30\">\n")));
    EXPECT_TRUE(has("<category id=\"cat-1\">A&amp;B</category>"));
    // The empty piece in "A&B;;Family;Holiday;" uses up no id: A&B is cat-1, Family cat-2 and
    // Holiday cat-3.
    EXPECT_TRUE(has("<category id=\"cat-3\">Holiday</category>"));
    EXPECT_TRUE(has("<customfield>5 stars &amp; &lt;more&gt;</customfield>"));
    EXPECT_TRUE(has("<title>Beach &quot;day&quot; &amp; &lt;night&gt;</title>"));
    EXPECT_TRUE(has("<categories idrefs=\"cat-2 cat-3\">Family;Holiday</categories>"));
    // Names are matched without regard to case, so "a&b" finds cat-1. "Nobody" is not in the list
    // and gets no id, but the text of the element keeps it, and so does a value with no known name
    // at all.
    EXPECT_TRUE(has("<categories idrefs=\"cat-1\">a&amp;b;Nobody</categories>"));
    EXPECT_TRUE(has("<categories idrefs=\"\">Unknown</categories>"));
    EXPECT_TRUE(has("<date_taken>2004-03-07</date_taken>"));
    // A name can't start with a digit, hence the leading underscore. The space, ampersand, space
    // and less-than sign between "stars" and "more" give one underscore each, four in a row.
    EXPECT_TRUE(has("<_5_stars____more_>yes</_5_stars____more_>"));
    // An XML parser turns a raw CR LF into a single LF. Writing the CR as a character reference
    // keeps it, and the LF can stay as it is.
    EXPECT_TRUE(has("<title>two&#13;\nlines</title>"));
    EXPECT_TRUE(
        xml.size() > 20 && xml.substr(xml.size() - 32) == "</table-entities>\n</kdxdataset>\n");

    if (filters_test::ProgramExists("xmllint"))
        EXPECT_EQ(filters_test::RunProgram({ "xmllint", "--noout", path }), 0);
}

TEST(XmlDataset, ExportThenImportGivesTheSameRecords)
{
    const std::string path = glimmora::test::HomePath("round.xml");
    XmlDatasetExport(
        path, "A&B;Family;Holiday;", "Date Taken;5 stars & <more>;", kFields, kRecords);
    const Imported back = Import(path);
    EXPECT_EQ(back.start, S_OK);
    // Field names in order of first appearance; numbers follow them.
    EXPECT_EQ(back.read.names,
        (std::vector<std::string> { "title", "categories", "date_taken", "_5_stars____more_" }));
    // Must hold before the loop, which indexes the records read by the positions of kRecords.
    ASSERT_EQ(back.read.records.size(), kRecords.size());
    // Comparing by number works because the first record holds all four fields in order, so
    // numbering by first appearance gives 0 to 3 as in kFields. A first record lacking a field
    // could shift the numbers.
    for (size_t i = 0; i < kRecords.size(); ++i)
        EXPECT_EQ(back.read.records[i], kRecords[i]) << i;
    EXPECT_EQ(back.read.last, E_FAIL); // after the last record
    EXPECT_EQ(back.categories, "A&B;Family;Holiday;");
    // The custom fields don't keep the order they were written in: "5" sorts before "D". The
    // categories were already in sorted order, so they look unchanged.
    EXPECT_EQ(back.customFields, "5 stars & <more>;Date Taken;");
}

TEST(XmlDataset, AnyXmlIsFlattenedIntoRecords)
{
    const Imported flat = ImportBytes(
        "<root><rec><a>1</a><b>2</b></rec>\n<rec><a>3</a><a>ignored</a></rec></root>");
    EXPECT_EQ(flat.start, S_OK);
    // Every element name takes a number, containers included: root is 0, rec 1, a 2 and b 3. That
    // is why the values sit at 2 and 3. The second <a> of a record does not replace the first, and
    // the line feed between the records adds no value.
    EXPECT_EQ(flat.read.names, (std::vector<std::string> { "root", "rec", "a", "b" }));
    EXPECT_EQ(
        flat.read.records, (std::vector<Record> { { { 2, "1" }, { 3, "2" } }, { { 2, "3" } } }));

    // A file in the Windows code page the product used to write, with € and é.
    const Imported legacy
        = ImportBytes("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                      "<kdxdataset><table-entities><entity><title>\x80 caf\xE9</title>"
                      "</entity></table-entities></kdxdataset>\n");
    EXPECT_EQ(legacy.start, S_OK);
    // Here title has number 0: the container elements of the product's own format take no field
    // numbers, unlike root and rec above. The bytes 0x80 and 0xE9 arrive as UTF-8.
    EXPECT_EQ(legacy.read.records, (std::vector<Record> { { { 0, "€ café" } } }));

    // A line feed in a value arrives as CR LF.
    const Imported lines = ImportBytes("<r><v>one\ntwo</v></r>");
    ASSERT_EQ(lines.read.records.size(), 1u);
    // The root r takes number 0, so v is field 1.
    EXPECT_EQ(lines.read.records[0].at(1), "one\r\ntwo");
}

TEST(XmlDataset, HostileDocumentsAreRefused)
{
    const std::string secret = glimmora::test::HomePath("secret.txt");
    glimmora::test::WriteFileBytes(secret, "TOP SECRET");
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    // Each level holds ten references to the one below, so lol9 would expand to 10^9 copies of the
    // three-letter text, about 3 GB. The base entity has no number, which is why the first level
    // is built differently.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<lolz><a>&lol9;</a></lolz>\n";
    struct Case {
        const char* what;
        std::string bytes;
        HRESULT expected;
    };
    const Case cases[] = {
        { "billion laughs", laughs, KDX_E_XML_ENTITIES },
        { "external entity",
            "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r><a>&x;</a></r>",
            KDX_E_XML_ENTITIES },
        { "external parameter entity",
            "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><r><a>1</a></r>",
            KDX_E_XML_ENTITIES },
        // The external subset is never read, so the undeclared entity is skipped, not fetched.
        { "external DTD", "<!DOCTYPE r SYSTEM \"file://" + secret + "\"><r><a>&undeclared;</a></r>",
            S_OK },
        { "truncated", "<r><a>1</a><b>2", KDX_E_XML_MALFORMED },
        { "not XML", "a,b,c\n", KDX_E_XML_MALFORMED },
        { "empty", "", KDX_E_XML_MALFORMED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Imported r = ImportBytes(c.bytes);
        EXPECT_EQ(r.start, c.expected);
        // Records are searched in every case, also where Start succeeds, as with the external DTD.
        // A single "lol" would pass, but even one expanded level would contain "lollol".
        for (const Record& record : r.read.records) {
            for (const auto& [number, value] : record) {
                EXPECT_EQ(value.find("SECRET"), std::string::npos);
                EXPECT_EQ(value.find("lollol"), std::string::npos);
            }
        }
    }
    // The records read before a fault stay available.
    const Imported partial = ImportBytes("<r><rec><a>1</a></rec><rec><a>2</a>");
    EXPECT_EQ(partial.start, KDX_E_XML_MALFORMED);
    // Only the first rec was closed before the document broke off, so the value 2 is not given out
    // as a record. The fields r and rec take 0 and 1, which puts a at 2.
    EXPECT_EQ(partial.read.records, (std::vector<Record> { { { 2, "1" } } }));
}

TEST(XmlDataset, TextForms)
{
    struct Stamp {
        LONG bias;
        const char* suffix;
    };
    // SYSTEMTIME has the day of the week between month and day: the 0 is Sunday and the 7 is the
    // day.
    const SYSTEMTIME t = { 2004, 3, 0, 7, 9, 5, 0, 0 };
    // The bias is what must be added to local time to get UTC, so its sign is the reverse of the
    // suffix: 570 = 9 * 60 + 30 gives -09:30. A bias of zero is written as Z.
    for (const Stamp& s : { Stamp { -330, "+05:30" }, Stamp { 0, "Z" }, Stamp { 60, "-01:00" },
             Stamp { 570, "-09:30" } })
        EXPECT_EQ(
            corvacnv::FormatTimeStamp(t, s.bias), std::string("2004-03-07T09:05:00") + s.suffix);

    struct Name {
        const char* field;
        const char* element;
    };
    // Capitals become small, characters not allowed in a name become underscores, and one is put
    // in front where the first character can't start a name. The colon goes too, since it would
    // mark a namespace prefix. "Entity" gets an underscore because entity is the element around
    // each record.
    const Name names[] = {
        { "Date Taken", "date_taken" },
        { "Title", "title" },
        { "", "_" },
        { "1st", "_1st" },
        { "a&b<c>", "a_b_c_" },
        { "Größe", "größe" },
        { "x:y", "x_y" },
        { "-dash", "_-dash" },
        { "Entity", "_entity" },
        { "categories", "categories" },
    };
    for (const Name& n : names)
        EXPECT_EQ(corvacnv::ElementNameOfField(n.field), n.element) << n.field;

    // XML 1.0 does not allow the character U+0001, not even as a reference, so U+FFFD takes its
    // place; the tab stays. The literal is split because "\x01b" would be read as one longer hex
    // number.
    EXPECT_EQ(corvacnv::EscapeXmlText("a\x01"
                                      "b\tc\r"),
        "a\xEF\xBF\xBD"
        "b\tc&#13;");
    EXPECT_EQ(corvacnv::EscapeXmlText("\xC3"), "\xEF\xBF\xBD"); // a cut UTF-8 sequence
}

} // namespace

namespace {

TEST(XmlDataset, AFailedWriteIsReportedAndLeavesNoFile)
{
    const std::string path = glimmora::test::HomePath("failed.xml");
    // An earlier file at the target shows whether a failed export touches it: its bytes must still
    // be there at the end.
    glimmora::test::WriteFileBytes(path, "the old file");
    ComPtr<IKdxDataSource> source;
    ASSERT_EQ(CXmlDataSource::CreateWriter(path, source.GetAddressOf()), S_OK);
    ASSERT_EQ(source->Start(), S_OK);
    BSTR name = Bstr("Title");
    source->CreateField(0, name, 0);
    SysFreeString(name);
    {
        // Every write fails from now on: a full disk.
        glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 1, ENOSPC, 0);
        // A value large enough to make the writer write at once.
        ComPtr<IKdxRecord> record
            = filters_test::MakeRecord(source.Get(), { { 0, std::string(100000, 'x') } });
        // Starts at the success value, so the -3 has to be set by the failing call.
        LONG result = 0;
        EXPECT_EQ(source->SaveRecord(record.Get(), &result), KDX_E_WRITE_FAULT);
        EXPECT_EQ(result, -3);
        // The fault is not reported just once: Stop and Close must return it as well, so a caller
        // that looks only at the last result still learns of it.
        EXPECT_EQ(source->Stop(), KDX_E_WRITE_FAULT);
        EXPECT_EQ(source->Close(), KDX_E_WRITE_FAULT);
    }
    EXPECT_EQ(glimmora::test::ReadFileBytes(path), "the old file");
    // Temporary files carry ".~kdx" in their names; none may be left in the folder after the
    // failed Close.
    for (const auto& entry : std::filesystem::directory_iterator(glimmora::test::TempHome()))
        EXPECT_EQ(entry.path().filename().string().find(".~kdx"), std::string::npos)
            << entry.path();
}

} // namespace
