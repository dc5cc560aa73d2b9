// tests/support/build_folders.cpp
#include "tests/support/build_folders.h"

namespace glimmora::test {

// Each folder is a macro fixed at compile time, copied into a function-local static on first call,
// so callers in other units' static initialisers get a constructed string.
const std::string& BuiltFolder()
{
    static const std::string folder = GLIMMORA_BUILT_FOLDER;
    return folder;
}

std::string BuiltFile(const std::string& name)
{
    return BuiltFolder() + "/" + name;
}

const std::string& SourceFolder()
{
    static const std::string folder = GLIMMORA_SOURCE_FOLDER;
    return folder;
}

const std::string& TestDataFolder()
{
    static const std::string folder = GLIMMORA_TEST_DATA_FOLDER;
    return folder;
}

} // namespace glimmora::test
