// tests/filters/filter_test_util.cpp
//
// Helpers of the filter tests.
#include "tests/filters/filter_test_util.h"

#include "filters/internal/bstr_text.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Supplies the filter tests with two kinds of help: finding and running an outside program, and
// moving records between plain maps and the COM interfaces. ReadEverything drains a started source
// into names, records and the code that ended the reading; MakeRecord goes the other way and fills
// a record created by the source itself.
extern char** environ;

namespace filters_test {

int RunProgram(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp needs a null pointer to end the list. The other pointers lead into the strings
    // of argv, which outlive the call.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return 127;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal has no exit code and gives -1, so it cannot pass for a success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ProgramExists(const std::string& name)
{
    const char* path = getenv("PATH");
    std::string paths = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With /usr/bin:/bin the pieces are 0 to 8 and 9 to 13; start then becomes 14, past the length
    // of 13, and the loop ends.
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos)
            end = paths.size();
        if (access((paths.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

BSTR Bstr(const std::string& text)
{
    return corvacnv::BstrFromUtf8(text);
}

ReadResult ReadEverything(IKdxDataSource* source)
{
    ReadResult result;
    LONG count = 0;
    source->GetFieldCount(&count);
    for (int i = 0; i < count; ++i) {
        BSTR name = nullptr;
        if (FAILED(source->GetFieldName(i, &name)))
            break;
        result.names.push_back(corvacnv::Utf8FromBstr(name));
        SysFreeString(name);
    }
    for (;;) {
        IKdxRecord* raw = nullptr;
        result.last = source->GetNextRecord(&raw);
        // S_OK without a record is the normal end, so last stays S_OK then; any other code is kept
        // for the test to check.
        if (result.last != S_OK || !raw)
            break;
        ComPtr<IKdxRecord> record = ComPtr<IKdxRecord>::Adopt(raw);
        Record values;
        // Zero asks the record for a new enumeration; GetNextField replaces it with a cookie, so
        // it must start afresh for each record.
        LONG position = 0;
        int number = 0;
        BSTR value = nullptr;
        while (record->GetNextField(&position, &number, &value) == S_OK) {
            values[number] = corvacnv::Utf8FromBstr(value);
            SysFreeString(value);
        }
        result.records.push_back(values);
    }
    return result;
}

ComPtr<IKdxRecord> MakeRecord(IKdxDataSource* source, const Record& values)
{
    ComPtr<IKdxRecord> record;
    if (FAILED(source->CreateRecord(record.GetAddressOf())))
        return {};
    for (const auto& [number, text] : values) {
        BSTR value = Bstr(text);
        record->SetFieldValue(number, value);
        SysFreeString(value);
    }
    return record;
}

} // namespace filters_test
