// tests/imageedit/user_filter_file_test.cpp
//
// User filter files: the header the writer writes, a filter through a file and back, headers
// and payloads that are refused whole with the filter left as it was, and saving that never
// leaves a half-written file.
#include "imageedit/filter_functions.h"
#include "imageedit/user_filter_file.h"
#include "tests/imageedit/function_test_util.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace function_test;
using property_set_test::Bytes;

namespace {

// The tests put user filter files together in memory, pass them through the reader and writer, and
// judge the outcome by bytes. Two filters count as equal when SaveToStream gives the same bytes
// for both, so this helper is the yardstick before and after a read. FileOf wraps a parameter
// payload in a header whose words can be bent one at a time, and Sharpen gives the filter that a
// refused read must leave as it was. The last test repeats the round trip through a real file in
// the fixture's folder.
Bytes UserFilterFileSaved(IImageFunction* f)
{
    ComPtr<IStream> stream = property_set_test::NewStream();
    EXPECT_EQ(f->SaveToStream(stream.Get()), S_OK);
    return property_set_test::StreamBytes(stream.Get());
}

std::vector<BYTE> Matrix(const std::vector<int32_t>& coefficients)
{
    // Four bytes per coefficient, in the machine's own order: { 2 } becomes 02 00 00 00 on a
    // little-endian machine.
    std::vector<BYTE> bytes(coefficients.size() * 4);
    std::memcpy(bytes.data(), coefficients.data(), bytes.size());
    return bytes;
}

// A 3 x 3 sharpening filter.
ComPtr<IImageFunction> Sharpen()
{
    // The coefficients add up to 5 - 4 = 1 and the divisor is 1. The negative bias travels as a
    // DWORD, so -3 is stored as 0xFFFFFFFD.
    return Make(900,
        { { PID_CUSTOM_DIVISOR, 1 }, { PID_CUSTOM_BIAS, DWORD(-3) }, { PID_CUSTOM_SIZE, 3 },
            Block(PID_CUSTOM_MATRIX, Matrix({ 0, -1, 0, -1, 5, -1, 0, -1, 0 })) });
}

// A file of the given header words around a payload of the given parameters.
Bytes FileOf(const std::vector<Param>& params, DWORD version = kUserFilterVersion,
    DWORD reserved = 0, long lengthChange = 0)
{
    ComPtr<IStream> stream = property_set_test::NewStream();
    ParamSet(params)->Save(stream.Get());
    const Bytes payload = property_set_test::StreamBytes(stream.Get());
    // Just the eight signature characters, with no terminator; the three DWORDs that follow bring
    // the header to 8 + 12 = 20 bytes.
    Bytes file(kUserFilterSignature, kUserFilterSignature + 8);
    property_set_test::PutDword(file, version);
    property_set_test::PutDword(file, reserved);
    // Only the stated length changes, never the payload itself, so a change of 1 claims a byte the
    // file does not have. The sum is made in long, which lets a negative change bring the length
    // down to 0.
    property_set_test::PutDword(file, DWORD(long(payload.size()) + lengthChange));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

TEST(UserFilterFile, TheWriterWritesTheHeaderBeforeTheFiltersStoredForm)
{
    auto f = Sharpen();
    std::vector<BYTE> bytes;
    ASSERT_EQ(WriteUserFilter(f.Get(), bytes), S_OK);
    ASSERT_GT(bytes.size(), size_t(kUserFilterHeaderSize));
    const Bytes header(bytes.begin(), bytes.begin() + 20);
    // The stored length counts the payload alone, without the 20 header bytes.
    const DWORD length = DWORD(bytes.size() - 20);
    // Numbers are little-endian: 09 00 01 00 is version 0x00010009. The two high length bytes are
    // expected to be 0, which holds while the payload stays under 65536 bytes.
    const Bytes want = { 'K', 'D', 'F', 'I', 'L', 'T', 'E', 'R', 0x09, 0x00, 0x01, 0x00, 0, 0, 0, 0,
        BYTE(length), BYTE(length >> 8), 0, 0 };
    EXPECT_EQ(header, want);
    // The payload is byte for byte what SaveToStream gives, with nothing added or reordered.
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.end()), UserFilterFileSaved(f.Get()));
    // Into a filter with the defaults: the same parameters.
    auto fresh = Make(900);
    ASSERT_EQ(ReadUserFilter(bytes.data(), bytes.size(), fresh.Get()), S_OK);
    EXPECT_EQ(UserFilterFileSaved(fresh.Get()), UserFilterFileSaved(f.Get()));
    // Only the custom filter has user filter files.
    auto other = Make(890);
    EXPECT_EQ(WriteUserFilter(other.Get(), bytes), E_INVALIDARG);
    EXPECT_EQ(ReadUserFilter(bytes.data(), bytes.size(), other.Get()), E_INVALIDARG);
}

TEST(UserFilterFile, DamagedFilesAreRefusedWholeAndTheFilterKeepsItsParameters)
{
    // Divisor, size and matrix all differ from Sharpen's, so a reader that applied even one of
    // them before refusing would change the saved bytes.
    const std::vector<Param> sound = { { PID_CUSTOM_DIVISOR, 2 }, { PID_CUSTOM_SIZE, 1 },
        Block(PID_CUSTOM_MATRIX, Matrix({ 2 })) };
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes badSignature = FileOf(sound);
    // One letter in lower case is enough: the signature is compared exactly.
    badSignature[0] = 'k';
    // The version 0x0001000A is one above the one the writer writes. "No payload" subtracts the
    // empty set's own length, so the header says 0 although bytes follow. Adding 0x7FFFFFF0 to a
    // payload of 16 bytes or more gives at least 0x80000000, which is negative as a signed 32-bit
    // number. The 12 x 12 matrix has its full 576 bytes, so its refusal is not for missing
    // coefficients; size 3 needs nine coefficients and gets four.
    const Case cases[] = {
        { "a newer version", FileOf(sound, 0x0001000A) },
        { "a reserved word", FileOf(sound, kUserFilterVersion, 1) },
        { "no payload", FileOf({}, kUserFilterVersion, 0, -long(FileOf({}).size() - 20)) },
        { "a payload longer than the file", FileOf(sound, kUserFilterVersion, 0, 1) },
        { "a payload past every limit", FileOf(sound, kUserFilterVersion, 0, 0x7FFFFFF0) },
        { "another signature", badSignature },
        { "a short header", Bytes(kUserFilterSignature, kUserFilterSignature + 8) },
        { "a matrix of 12 x 12",
            FileOf({ { PID_CUSTOM_SIZE, 12 }, Block(PID_CUSTOM_MATRIX, Bytes(12 * 12 * 4, 1)) }) },
        { "a size of 0", FileOf({ { PID_CUSTOM_SIZE, 0 }, Block(PID_CUSTOM_MATRIX, {}) }) },
        { "fewer coefficients than the size",
            FileOf({ { PID_CUSTOM_SIZE, 3 }, Block(PID_CUSTOM_MATRIX, Matrix({ 1, 2, 3, 4 })) }) },
        { "coefficients without a size", FileOf({ Block(PID_CUSTOM_MATRIX, Matrix({ 1 })) }) },
        { "a size without coefficients",
            FileOf({ { PID_CUSTOM_SIZE, 1 }, { PID_CUSTOM_BIAS, 9 } }) },
        { "a payload that is no stored set",
            [] {
                Bytes b = FileOf(std::vector<Param> { { PID_CUSTOM_BIAS, 1 } });
                // Byte 20 is the first after the header, so the header stays valid and the refusal
                // must come from the payload.
                b[20] ^= 0xFF;
                return b;
            }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new filter for each case, so that one case cannot colour the next.
        auto f = Sharpen();
        const Bytes before = UserFilterFileSaved(f.Get());
        EXPECT_EQ(ReadUserFilter(c.file.data(), c.file.size(), f.Get()), E_INVALIDARG);
        EXPECT_EQ(UserFilterFileSaved(f.Get()), before);
    }
    // An older version, a payload of divisor and bias alone and bytes after the payload are
    // all fine.
    auto f = Sharpen();
    Bytes older = FileOf({ { PID_CUSTOM_DIVISOR, 7 } }, 0x00010008);
    // The header's length does not count this extra byte.
    older.push_back(0xEE);
    ASSERT_EQ(ReadUserFilter(older.data(), older.size(), f.Get()), S_OK);
    auto want = Sharpen();
    // A Load of the same single parameter sets the expectation: a payload that names only the
    // divisor must act like that Load, without touching anything more.
    Load(want.Get(), { { PID_CUSTOM_DIVISOR, 7 } });
    EXPECT_EQ(UserFilterFileSaved(f.Get()), UserFilterFileSaved(want.Get()));
}

using UserFilterFiles = FilesTest;

TEST_F(UserFilterFiles, SavingReplacesTheFileWholeOrNotAtAll)
{
    const std::string path = PathOf("sharpen.kdf");
    {
        // The inner block closes the stream, so the old text is on disk before the save replaces
        // it.
        std::ofstream old(path, std::ios::binary);
        old << "an older file";
    }
    auto f = Sharpen();
    ASSERT_EQ(SaveUserFilterFile(path.c_str(), f.Get()), S_OK);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<BYTE> written;
    ASSERT_EQ(WriteUserFilter(f.Get(), written), S_OK);
    EXPECT_EQ(onDisk, written);
    // The save works under the name with ".saving" added; access returning nonzero shows that no
    // such file remains.
    EXPECT_NE(access((path + ".saving").c_str(), F_OK), 0); // nothing left beside it

    auto loaded = Make(900);
    ASSERT_EQ(LoadUserFilterFile(path.c_str(), loaded.Get()), S_OK);
    EXPECT_EQ(UserFilterFileSaved(loaded.Get()), UserFilterFileSaved(f.Get()));

    // A folder that does not exist: nothing written, a clear failure.
    const std::string nowhere = m_folder + "/missing/x.kdf";
    // Trouble with the file system gives E_FAIL, while a wrong function or damaged contents give
    // E_INVALIDARG.
    EXPECT_EQ(SaveUserFilterFile(nowhere.c_str(), f.Get()), E_FAIL);
    EXPECT_EQ(LoadUserFilterFile(nowhere.c_str(), loaded.Get()), E_FAIL);
    // Another function refused before the file is touched.
    EXPECT_EQ(SaveUserFilterFile(path.c_str(), Make(890).Get()), E_INVALIDARG);
    // The file is read again because the refused save must have left the bytes of the earlier
    // successful one.
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(
        Bytes((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), written);
}

} // namespace
