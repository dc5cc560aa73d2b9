// tests/platform/ole/storage_util.cpp
//
// Listing a folder for the compound-file tests.
#include "tests/platform/ole/storage_util.h"

#include <filesystem>

namespace storage_test {

std::vector<std::string> EntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace storage_test
