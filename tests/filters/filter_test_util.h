// tests/filters/filter_test_util.h
//
// Helpers of the filter tests: running a tool without a shell, and reading every name and
// record a data source gives, as the album program would.
#pragma once

#include "filters/interface/kdx_filters.h"

#include <map>
#include <string>
#include <vector>

namespace filters_test {

// Runs argv[0] (looked up in PATH) with the arguments, no shell involved; its exit code, or
// -1 when it could not be started, 127 when it is not installed.
int RunProgram(const std::vector<std::string>& argv);
bool ProgramExists(const std::string& name);

using Record = std::map<int, std::string>;

struct ReadResult {
    std::vector<std::string> names; // by number from 0
    std::vector<Record> records;
    HRESULT last = S_OK; // what ended the records: S_OK (a null record) or a failure
};

// GetFieldCount, GetFieldName for each number, then GetNextRecord until it gives no record.
ReadResult ReadEverything(IKdxDataSource* source);

// A record made by the data source holding the values.
ComPtr<IKdxRecord> MakeRecord(IKdxDataSource* source, const Record& values);

BSTR Bstr(const std::string& text); // a new BSTR the caller frees

} // namespace filters_test
