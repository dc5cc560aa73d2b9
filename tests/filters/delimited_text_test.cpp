// tests/filters/delimited_text_test.cpp
//
// The delimited text data source: the reading table (qualifiers, junk after a closing
// qualifier, quoted line breaks, carriage returns, 0x1A, empty lines), the line limit, files
// written by Python's csv module read back field for field, and the writer read back by the
// reader.
#include "filters/internal/text_data_source.h"
#include "tests/filters/filter_test_util.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using corvacnv::CTextDataSource;
using corvacnv::TextOptions;
using filters_test::ReadEverything;
using filters_test::ReadResult;
using filters_test::Record;

TextOptions Options(char delimiter, char qualifier, int firstRowNames)
{
    TextOptions o;
    o.delimiter = delimiter;
    o.qualifier = qualifier;
    o.firstRowNames = firstRowNames;
    return o;
}

ReadResult ReadBytes(const std::string& bytes, const TextOptions& options)
{
    const std::string path = glimmora::test::HomePath("in.txt");
    glimmora::test::WriteFileBytes(path, bytes);
    HANDLE file = CreateFile(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    ComPtr<IKdxDataSource> source;
    EXPECT_EQ(CTextDataSource::CreateReader(file, options, source.GetAddressOf()), S_OK);
    EXPECT_EQ(source->Start(), S_OK);
    ReadResult result = ReadEverything(source.Get());
    EXPECT_EQ(source->Close(), S_OK);
    return result;
}

std::vector<Record> Rows(std::initializer_list<std::vector<std::string>> rows)
{
    std::vector<Record> out;
    for (const auto& row : rows) {
        Record r;
        for (size_t i = 0; i < row.size(); ++i)
            r[static_cast<int>(i)] = row[i];
        out.push_back(r);
    }
    return out;
}

TEST(DelimitedText, ReadingTable)
{
    // Qualifier ', delimiter comma, no names line.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Record> records;
    };
    const Case cases[] = {
        { "delimiter inside quotes", "'a,b',c\n", Rows({ { "a,b", "c" } }) },
        { "doubled qualifier", "'it''s',x\n", Rows({ { "it's", "x" } }) },
        { "junk after the closing qualifier", "'x'junk,y\n", Rows({ { "x", "y" } }) },
        { "empty middle field", "a,,b\n", Rows({ { "a", "", "b" } }) },
        { "delimiter at the end", "a,b,\n", Rows({ { "a", "b" } }) },
        { "quoted line break", "'line1\nline2',z\n", Rows({ { "line1\nline2", "z" } }) },
        { "CR LF line ends", "a,b\r\nc,d\r\n", Rows({ { "a", "b" }, { "c", "d" } }) },
        { "lone CR stays", "a\rb,c\n", Rows({ { "a\rb", "c" } }) },
        { "two qualifiers as a value", "''''''\n", Rows({ { "''" } }) },
        { "four qualifiers collapse to two", "a''''b\n", Rows({ { "a''b" } }) },
        { "last line without line feed", "a,b\nc", Rows({ { "a", "b" }, { "c" } }) },
        { "0x1A ends the records", "a,b\n\x1A\nc,d\n", Rows({ { "a", "b" } }) },
        { "an empty line is skipped", "a,b\n\nc,d\n", Rows({ { "a", "b" }, { "c", "d" } }) },
        { "a stray qualifier inside a field", "O'Brien,x\nnext,y\n",
            Rows({ { "O'Brien", "x" }, { "next", "y" } }) },
        { "unclosed qualifier runs to the end", "'open,x\nmore", Rows({ { "open,x\nmore" } }) },
        { "empty file", "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = ReadBytes(c.bytes, Options(',', '\'', 0));
        EXPECT_EQ(r.records, c.records);
        EXPECT_EQ(r.last, S_OK);
    }
}

TEST(DelimitedText, NamesFromTheFirstLineOrMadeUp)
{
    const ReadResult named = ReadBytes("n1;n2;n3\n1;2;3\n4;5;6\n", Options(';', 0, 1));
    EXPECT_EQ(named.names, (std::vector<std::string> { "n1", "n2", "n3" }));
    EXPECT_EQ(named.records, Rows({ { "1", "2", "3" }, { "4", "5", "6" } }));

    const ReadResult unnamed = ReadBytes("a\tb\tc\nd\te\tf\n", Options('\t', 0, 0));
    EXPECT_EQ(unnamed.names, (std::vector<std::string> { "Field1", "Field2", "Field3" }));
    EXPECT_EQ(unnamed.records, Rows({ { "a", "b", "c" }, { "d", "e", "f" } }));

    // An empty first line names nothing, and the records follow.
    const ReadResult empty = ReadBytes("\r\n'x','y'\r\n", Options(',', '\'', 1));
    EXPECT_TRUE(empty.names.empty());
    EXPECT_EQ(empty.records, Rows({ { "x", "y" } }));
}

TEST(DelimitedText, OverlongLinesEndTheImportWithAFailure)
{
    const std::string longest(corvacnv::kMaxLineBytes, 'x');
    const ReadResult fits = ReadBytes("a\n" + longest + "\nb\n", Options(',', '\'', 0));
    ASSERT_EQ(fits.records.size(), 3u);
    EXPECT_EQ(fits.records[1].at(0).size(), corvacnv::kMaxLineBytes);

    // 98,301 bytes: the records before it are read, then the failure, not a quiet end.
    const ReadResult tooLong = ReadBytes("a\n" + longest + "x\nb\n", Options(',', '\'', 0));
    EXPECT_EQ(tooLong.records, Rows({ { "a" } }));
    EXPECT_EQ(tooLong.last, KDX_E_LINE_TOO_LONG);

    // A million columns is a line far beyond the limit: refused the same way, as names too.
    std::string columns;
    for (int i = 0; i < 1000000; ++i)
        columns += "x,";
    const ReadResult wide = ReadBytes(columns + "\n1,2\n", Options(',', '"', 1));
    EXPECT_TRUE(wide.names.empty());
    EXPECT_TRUE(wide.records.empty());
    EXPECT_EQ(wide.last, KDX_E_LINE_TOO_LONG);

    // A quoted field that never closes cannot make a line grow without bound either.
    const ReadResult open = ReadBytes("'" + std::string(200000, '\n'), Options(',', '\'', 0));
    EXPECT_EQ(open.last, KDX_E_LINE_TOO_LONG);
}

TEST(DelimitedText, FilesOfPythonsCsvModuleReadBackFieldForField)
{
    if (!filters_test::ProgramExists("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::string path = glimmora::test::HomePath("excel.csv");
    // Each row's fields; the same rows are written by Python in the Excel dialect (quote
    // character '"', doubled inside, CR LF line ends, quotes only where needed).
    const char* script = R"(
import csv, sys
rows = [
    ["name", "comment", "number", "empty", "last"],
    ["plain", "with, comma", "1", "", "x"],
    ["quote \" inside", "line\nbreak", "2", "", "y"],
    ["\"\"", "crlf\r\ninside", "3", "", "z"],
    ["Łódź", "東京 ; tab\there", "-4.5", "", "end"],
    ["'apostrophe'", " spaced ", "0", "", "w"],
]
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    csv.writer(f, dialect="excel").writerows(rows)
)";
    ASSERT_EQ(filters_test::RunProgram({ "python3", "-c", script, path }), 0);
    HANDLE file = CreateFile(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ComPtr<IKdxDataSource> source;
    ASSERT_EQ(
        CTextDataSource::CreateReader(file, Options(',', '"', 1), source.GetAddressOf()), S_OK);
    const ReadResult r = ReadEverything(source.Get());
    EXPECT_EQ(r.names, (std::vector<std::string> { "name", "comment", "number", "empty", "last" }));
    EXPECT_EQ(r.records,
        Rows({
            { "plain", "with, comma", "1", "", "x" },
            { "quote \" inside", "line\nbreak", "2", "", "y" },
            { "\"\"", "crlf\r\ninside", "3", "", "z" },
            { "Łódź", "東京 ; tab\there", "-4.5", "", "end" },
            { "'apostrophe'", " spaced ", "0", "", "w" },
        }));
    EXPECT_EQ(r.last, S_OK);
}

// Writes the records through a writer with the options and declared names; the file's bytes.
std::string Export(const TextOptions& options, const std::vector<std::string>& names,
    const std::vector<Record>& records)
{
    const std::string path = glimmora::test::HomePath("out.txt");
    std::filesystem::remove(path);
    ComPtr<IKdxDataSource> source;
    EXPECT_EQ(CTextDataSource::CreateWriter(path, options, source.GetAddressOf()), S_OK);
    EXPECT_EQ(source->Start(), S_OK);
    for (size_t i = 0; i < names.size(); ++i) {
        BSTR name = filters_test::Bstr(names[i]);
        EXPECT_EQ(source->CreateField(static_cast<int>(i), name, 0), S_OK);
        SysFreeString(name);
    }
    for (const Record& values : records) {
        ComPtr<IKdxRecord> record = filters_test::MakeRecord(source.Get(), values);
        LONG result = 1;
        EXPECT_EQ(source->SaveRecord(record.Get(), &result), S_OK);
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(source->Stop(), S_OK);
    // Nothing is where the user expects the file until it is complete.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(source->Close(), S_OK);
    return glimmora::test::ReadFileBytes(path);
}

TEST(DelimitedText, WriterQuotesAndKeepsColumnsUnderTheirNames)
{
    EXPECT_EQ(Export(Options(',', '\'', 0), {}, { Record { { 0, "''" } } }), "''''''\r\n");
    // A missing value keeps its empty column.
    EXPECT_EQ(
        Export(Options(',', '\'', 1), { "A", "B", "C" }, { Record { { 0, "a" }, { 2, "c" } } }),
        "'A','B','C'\r\n'a','','c'\r\n");
    // No field declared: the names line is empty; no qualifier: texts as they are.
    EXPECT_EQ(Export(Options(';', 0, 1), {}, { Record { { 0, "a" }, { 1, "b" } } }), "\r\na;b\r\n");

    // What the writer writes, the reader reads, for awkward values and every qualifier.
    const std::vector<std::string> names = { "Title", "Note", "Keywords" };
    const std::vector<Record> records = {
        { { 0, "a,b;c\td" }, { 1, "it's \"quoted\"" }, { 2, "line1\r\nline2\nline3" } },
        { { 0, "" }, { 1, "''" }, { 2, "\"\"" } },
        { { 0, "Łódź" }, { 1, "x" }, { 2, "\x1A not first" } },
    };
    for (char qualifier : { '\'', '"' }) {
        for (char delimiter : { ',', ';', '\t', ' ' }) {
            SCOPED_TRACE(std::string("qualifier ") + qualifier + " delimiter " + delimiter);
            const std::string bytes = Export(Options(delimiter, qualifier, 1), names, records);
            const ReadResult back = ReadBytes(bytes, Options(delimiter, qualifier, 1));
            EXPECT_EQ(back.names, names);
            EXPECT_EQ(back.records, records);
        }
    }
}

TEST(DelimitedText, ReadModeRefusesWritingAndWriteModeReading)
{
    const std::string path = glimmora::test::HomePath("x.txt");
    glimmora::test::WriteFileBytes(path, "a\n");
    HANDLE file = CreateFile(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ComPtr<IKdxDataSource> reader;
    ASSERT_EQ(CTextDataSource::CreateReader(file, Options(',', 0, 1), reader.GetAddressOf()), S_OK);
    BSTR name = filters_test::Bstr("n");
    EXPECT_EQ(reader->CreateField(0, name, 0), E_INVALIDARG);
    BSTR cats = nullptr;
    EXPECT_EQ(reader->GetCategories(&cats), E_NOTIMPL);
    ComPtr<IKdxRecord> record;
    ASSERT_EQ(reader->CreateRecord(record.GetAddressOf()), S_OK);
    LONG result = 0;
    EXPECT_EQ(reader->SaveRecord(record.Get(), &result), S_FALSE);
    EXPECT_EQ(result, -3);

    ComPtr<IKdxDataSource> writer;
    ASSERT_EQ(CTextDataSource::CreateWriter(path, Options(',', 0, 1), writer.GetAddressOf()), S_OK);
    IKdxRecord* none = nullptr;
    EXPECT_EQ(writer->GetNextRecord(&none), E_INVALIDARG);
    EXPECT_EQ(writer->CreateField(CTextDataSource::kMaxFieldNumber + 1, name, 0), E_INVALIDARG);
    EXPECT_EQ(writer->SaveRecord(nullptr, &result), E_INVALIDARG);
    SysFreeString(name);
    // Released before anything was handed over (no Start, no record): the file stays as it
    // was, not emptied.
    writer = nullptr;
    EXPECT_EQ(glimmora::test::ReadFileBytes(path), "a\n");

    // A read-only file or a folder in the way refuses the export before anything is written.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_EQ(CTextDataSource::CreateWriter(path, Options(',', 0, 1), writer.GetAddressOf()),
        E_ACCESSDENIED);
    EXPECT_FALSE(writer);
    EXPECT_EQ(CTextDataSource::CreateWriter(
                  glimmora::test::TempHome(), Options(',', 0, 1), writer.GetAddressOf()),
        E_ACCESSDENIED);
    // No temporary file is left beside it either.
    for (const auto& entry : std::filesystem::directory_iterator(glimmora::test::TempHome()))
        EXPECT_EQ(entry.path().filename().string().find(".~kdx"), std::string::npos)
            << entry.path();
}

} // namespace
