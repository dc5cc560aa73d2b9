// bench/filters/filters_import_bench.cpp
//
// Importing a dataset of N rows (default 100,000; GLIMMORA_BENCH_ROWS changes it) through the
// filters' readers, beside the tools people would read the same files with: Python's csv
// module for the delimited text and `xmllint --stream` for the XML dataset. Every side reads
// the whole file and touches every value; the best of three runs is reported.
#include "filters/internal/bstr_text.h"
#include "filters/internal/text_data_source.h"
#include "filters/internal/xml_data_source.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Writes one generated table twice into a temporary folder, as CSV text built by hand and as XML
// through the filters' own writer, then times the reading of each file. Value supplies the cells
// of both files, so both sets of readers work on the same data. Each timed run of the filters
// opens its file anew and drains it through ReadAll, while Tool runs an outside program on the
// same path. A time of -1 marks a run that could not be made; Best passes over it and Row prints a
// missing tool as not available.
extern char** environ;

namespace {

using corvacnv::CTextDataSource;
using corvacnv::CXmlDataSource;
using Clock = std::chrono::steady_clock;

const char* const kFieldNames[] = { "Path", "Title", "Comment", "Keywords", "Date" };

// The text depends on the row and field alone, so both writers get the same cell without storing
// the table. Row 1234 gives the path "/photos/trip 12/IMG_1234.jpg" and, as 1234 % 28 is 2, the
// date "2024-07-3 12:00:00": the day has no leading zero.
std::string Value(int row, int field)
{
    switch (field) {
    case 0:
        return "/photos/trip " + std::to_string(row / 100) + "/IMG_" + std::to_string(row) + ".jpg";
    case 1:
        return "Photo " + std::to_string(row);
    case 2:
        // Holds both the delimiter and the quote character, so a CSV reader has to handle quoting
        // and cannot just split at commas.
        return "A comment, with \"quotes\" and a comma for row " + std::to_string(row);
    case 3:
        return "beach; sun; holiday " + std::to_string(row % 17);
    default:
        return "2024-07-" + std::to_string(1 + row % 28) + " 12:00:00";
    }
}

void WriteCsv(const std::string& path, int rows)
{
    std::ofstream out(path, std::ios::binary);
    for (int f = 0; f < 5; ++f)
        out << (f ? "," : "") << kFieldNames[f];
    out << "\r\n";
    for (int r = 0; r < rows; ++r) {
        for (int f = 0; f < 5; ++f) {
            std::string v = Value(r, f);
            // Each value is quoted and its inner quotes doubled: a "b" becomes "a ""b""". The
            // names in the first line go out bare, as none holds a comma or a quote.
            std::string quoted = "\"";
            for (char c : v)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            out << (f ? "," : "") << quoted << "\"";
        }
        out << "\r\n";
    }
}

void WriteXml(const std::string& path, int rows)
{
    ComPtr<IKdxDataSource> source;
    if (CXmlDataSource::CreateWriter(path, source.GetAddressOf()) != S_OK
        || source->Start() != S_OK) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    for (int f = 0; f < 5; ++f) {
        // The string stays ours after the call, so it is freed here, as each value is below.
        BSTR name = corvacnv::BstrFromUtf8(kFieldNames[f]);
        source->CreateField(f, name, 0);
        SysFreeString(name);
    }
    for (int r = 0; r < rows; ++r) {
        ComPtr<IKdxRecord> record;
        source->CreateRecord(record.GetAddressOf());
        for (int f = 0; f < 5; ++f) {
            BSTR value = corvacnv::BstrFromUtf8(Value(r, f).c_str());
            record->SetFieldValue(f, value);
            SysFreeString(value);
        }
        LONG result = 0;
        source->SaveRecord(record.Get(), &result);
    }
    source->Stop();
    source->Close();
}

// Reads every record and every value as the album's import does; the count of values.
long ReadAll(IKdxDataSource* source)
{
    long values = 0;
    if (source->Start() != S_OK)
        return -1;
    for (;;) {
        ComPtr<IKdxRecord> record;
        // A result other than S_OK or a null record ends the reading; the values counted until
        // then are returned.
        if (source->GetNextRecord(record.GetAddressOf()) != S_OK || !record)
            break;
        // Starts from 0 for each record and is passed by address, so the place among the fields
        // carries over from call to call.
        LONG position = 0;
        int number = 0;
        BSTR value = nullptr;
        while (record->GetNextField(&position, &number, &value) == S_OK) {
            ++values;
            SysFreeString(value);
            value = nullptr;
        }
    }
    source->Close();
    return values;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double OursCsv(const std::string& path, long* values)
{
    // The clock starts before the file is opened, so opening and setting up the reader count too.
    const auto start = Clock::now();
    HANDLE file = CreateFile(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Matches what WriteCsv produces: commas, double quotes and a first line of names.
    corvacnv::TextOptions options;
    options.delimiter = ',';
    options.qualifier = '"';
    options.firstRowNames = 1;
    ComPtr<IKdxDataSource> source;
    if (file == INVALID_HANDLE_VALUE
        || CTextDataSource::CreateReader(file, options, source.GetAddressOf()) != S_OK)
        return -1;
    *values = ReadAll(source.Get());
    return Seconds(start);
}

double OursXml(const std::string& path, long* values)
{
    const auto start = Clock::now();
    ComPtr<IKdxDataSource> source;
    if (CXmlDataSource::CreateReader(path, source.GetAddressOf()) != S_OK)
        return -1;
    *values = ReadAll(source.Get());
    return Seconds(start);
}

// Runs a program with its output thrown away; the seconds it took, or -1.
double Tool(std::vector<std::string> args)
{
    // The pointers lead into the strings of args, which is taken by value and so stays alive and
    // unchanged until the program has ended.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; the tool's error messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double took = Seconds(start);
    // A program that ran but ended by a signal or with a nonzero code gives no time, just as one
    // that could not be started.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

// Runs of 0.52, -1 and 0.48 give 0.48; if all three fail the result stays -1.
template <typename F> double Best(F run)
{
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        const double t = run();
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

void Row(const char* what, double ours, double theirs, const char* tool)
{
    // The test also keeps the division from a zero or negative time. Ours 0.30 against 0.60 prints
    // 0.50, so below 1 means the filters were faster.
    if (theirs > 0)
        std::printf("%-5s ours %7.3f s   %-16s %7.3f s   ours / theirs %.2f\n", what, ours, tool,
            theirs, ours / theirs);
    else
        std::printf("%-5s ours %7.3f s   %-16s not available\n", what, ours, tool);
}

} // namespace

int main()
{
    const char* rowsText = std::getenv("GLIMMORA_BENCH_ROWS");
    const int rows = rowsText ? std::atoi(rowsText) : 100000;
    // A writable array, because mkdtemp puts the chosen name in place of the X's; folder points
    // into it.
    char folderTemplate[] = "/tmp/glimmora-filters-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    const std::string csv = std::string(folder) + "/rows.csv";
    const std::string xml = std::string(folder) + "/rows.xml";
    WriteCsv(csv, rows);
    WriteXml(xml, rows);
    std::printf("%d rows of 5 fields\n", rows);

    long csvValues = 0, xmlValues = 0;
    const double oursCsv = Best([&] { return OursCsv(csv, &csvValues); });
    const double python = Best([&] {
        // With -c, sys.argv[1] is the first argument after the script, here the CSV path.
        return Tool({ "python3", "-c",
            "import csv,sys\nn=0\nfor row in csv.reader(open(sys.argv[1], newline='')):\n"
            "    n += len(row)\nprint(n)",
            csv });
    });
    Row("CSV", oursCsv, python, "python3 csv");
    const double oursXml = Best([&] { return OursXml(xml, &xmlValues); });
    const double xmllint = Best([&] { return Tool({ "xmllint", "--stream", "--noout", xml }); });
    Row("XML", oursXml, xmllint, "xmllint --stream");
    std::printf("values read: CSV %ld, XML %ld\n", csvValues, xmlValues);
    // The files go first, since rmdir removes only an empty folder.
    std::remove(csv.c_str());
    std::remove(xml.c_str());
    rmdir(folder);
    return 0;
}
