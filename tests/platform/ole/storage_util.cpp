// tests/platform/ole/storage_util.cpp
//
// Listings for the compound-file tests: a folder's, and gsf's of a file.
#include "tests/platform/ole/storage_util.h"

#include "tests/support/run_tool.h"

#include <filesystem>
#include <sstream>

namespace storage_test {

std::vector<std::string> EntryNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

// `gsf list` lines: "f  <date> <time>  <size> <path>" or "d  <size> <path>".
std::map<std::string, size_t> GsfList(const std::string& file)
{
    std::string out;
    EXPECT_EQ(glimmora::test::RunToolForData({ "gsf", "list", file }, &out), 0);
    std::map<std::string, size_t> listed;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line[0] != 'f')
            continue;
        std::istringstream words(line.substr(1));
        std::vector<std::string> w;
        for (std::string x; words >> x;)
            w.push_back(x);
        if (w.size() >= 2)
            listed[w.back()] = std::stoull(w[w.size() - 2]);
    }
    return listed;
}

} // namespace storage_test
