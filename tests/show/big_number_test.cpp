// tests/show/big_number_test.cpp
//
// The big numbers against Python's integers: python3 is run at test time with a fixed seed
// to print random operands and the expected results, and every line is replayed here.
#include "show/big_number.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Big-endian hexadecimal (Python's spelling) to a number.
CBigNum FromHex(const std::string& hex)
{
    std::string digits = hex.size() % 2 ? "0" + hex : hex;
    std::vector<BYTE> bytes(digits.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[bytes.size() - 1 - i]
            = static_cast<BYTE>(std::stoul(digits.substr(2 * i, 2), nullptr, 16));
    return CBigNum(bytes.data(), bytes.size());
}

std::string ToHex(const CBigNum& n)
{
    const UINT count = n.SignificantDigits();
    if (count == 0)
        return "0";
    std::string out;
    char buf[8];
    for (UINT i = count; i-- > 0;) {
        std::snprintf(buf, sizeof buf, i + 1 == count ? "%x" : "%04x", n.GetDigit(i));
        out += buf;
    }
    return out;
}

std::string LittleEndianHexUpper(const std::vector<BYTE>& bytes)
{
    std::string out;
    char buf[4];
    for (BYTE b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

std::vector<std::string> RunPython(const char* script)
{
    std::string command = "python3 -c '";
    command += script;
    command += "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> lines;
    if (!pipe)
        return lines;
    char buf[4096];
    std::string line;
    while (std::fgets(buf, sizeof buf, pipe)) {
        line += buf;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    pclose(pipe);
    return lines;
}

// Each line: operation, operands and the expected result, in lower-case big-endian hex.
const char kArithmeticScript[] = R"(
import random
r = random.Random(20261214)
def h(v): return format(v, "x")
for n in [1, 2, 3, 5, 8, 17, 33, 64, 65]:
    for _ in range(6):
        a = r.getrandbits(16 * n) | (r.getrandbits(1) << (16 * n - 1))
        b = r.getrandbits(16 * r.randint(1, n))
        m = r.getrandbits(16 * r.randint(1, n)) | 1
        print("mul", h(a), h(b), h(a * b))
        print("sq", h(a), h(a * a))
        print("add", h(a), h(b), h(a + b))
        if a >= b: print("sub", h(a), h(b), h(a - b))
        print("mod", h(a * b), h(m), h((a * b) % m))
        print("shr", h(a), h(a >> 1))
        print("shl", h(a), h(a << 1))
)";

// Each line: modulus as the password block spells it (little-endian bytes, upper case),
// exponent, input block and expected output block (both little-endian bytes).
const char kModExpScript[] = R"(
import random
r = random.Random(1024)
def le(v): return v.to_bytes(128, "little").hex().upper()
for i in range(24):
    m = r.getrandbits(1024) | (1 << 1023) if i % 3 else r.getrandbits(1000) | 1
    x = r.getrandbits(1024)
    e = [65537, 3, 1, r.getrandbits(32) | 1, r.getrandbits(32)][i % 5]
    print(le(m), e, le(x), le(pow(x, e, m)))
)";

TEST(BigNumber, ArithmeticMatchesPythonIntegers)
{
    const auto lines = RunPython(kArithmeticScript);
    ASSERT_FALSE(lines.empty()) << "python3 gave no cases";
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string op, a, b, c;
        in >> op >> a >> b;
        CBigNum x = FromHex(a);
        CBigNum out;
        std::string expected;
        if (op == "mul") {
            in >> expected;
            Multiply(x, FromHex(b), out);
        } else if (op == "sq") {
            expected = b;
            Square(x, out);
        } else if (op == "add") {
            in >> expected;
            AddInPlace(x, FromHex(b));
            out = x;
        } else if (op == "sub") {
            in >> expected;
            SubtractInPlace(x, FromHex(b));
            out = x;
        } else if (op == "mod") {
            in >> expected;
            const CBigNum m = FromHex(b);
            const CModReducer reducer(m);
            Mod(x, m, reducer, out);
        } else if (op == "shr" || op == "shl") {
            expected = b;
            if (op == "shr")
                x.ShiftRight1();
            else
                x.ShiftLeft1();
            out = x;
        }
        EXPECT_EQ(ToHex(out), expected) << line;
    }
}

TEST(BigNumber, BlockExponentiationMatchesPythonPow)
{
    const auto lines = RunPython(kModExpScript);
    ASSERT_FALSE(lines.empty()) << "python3 gave no cases";
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string modulus, input, expected;
        DWORD exponent = 0;
        in >> modulus >> exponent >> input >> expected;
        std::vector<BYTE> x(128), out(128, 0xAA);
        for (size_t i = 0; i < 128; ++i)
            x[i] = static_cast<BYTE>(std::stoul(input.substr(2 * i, 2), nullptr, 16));
        ASSERT_EQ(ModExpHex(1024, modulus.c_str(), exponent, x.data(), out.data()), 1) << line;
        EXPECT_EQ(LittleEndianHexUpper(out), expected) << "exponent " << exponent;
    }
}

TEST(BigNumber, BlockExponentiationRefusesBadArguments)
{
    const std::string modulus(256, 'F');
    std::vector<BYTE> in(128, 1), out(128, 0x5A);
    struct Case {
        const char* what;
        UINT bits;
        std::string text;
    };
    const Case cases[] = {
        { "bits not a multiple of 16", 1000, std::string(250, 'F') },
        { "no bits", 0, "" },
        { "text too short", 1024, std::string(254, 'F') },
        { "text too long", 1024, std::string(258, 'F') },
        { "lower-case digit", 1024, std::string(255, 'F') + "f" },
        { "not a digit", 1024, std::string(255, 'F') + "G" },
        { "zero modulus", 1024, std::string(256, '0') },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModExpHex(c.bits, c.text.c_str(), 3, in.data(), out.data()), 0) << c.what;
        EXPECT_EQ(out, std::vector<BYTE>(128, 0x5A)) << c.what << ": output untouched";
    }
    EXPECT_EQ(ModExpHex(1024, nullptr, 3, in.data(), out.data()), 0);
    EXPECT_EQ(ModExpHex(1024, modulus.c_str(), 3, nullptr, out.data()), 0);
    EXPECT_EQ(ModExpHex(1024, modulus.c_str(), 3, in.data(), nullptr), 0);
}

TEST(BigNumber, EdgeValues)
{
    const std::string modulus = std::string(254, 'F') + "7F"; // 2^1023 - 1
    std::vector<BYTE> zero(128, 0), out(128, 0x11);
    ASSERT_EQ(ModExpHex(1024, modulus.c_str(), 65537, zero.data(), out.data()), 1);
    EXPECT_EQ(out, zero) << "zero to any positive power is zero";

    std::vector<BYTE> x(128, 0);
    x[0] = 7;
    ASSERT_EQ(ModExpHex(1024, modulus.c_str(), 0, x.data(), out.data()), 1);
    std::vector<BYTE> one(128, 0);
    one[0] = 1;
    EXPECT_EQ(out, one) << "exponent 0 gives 1";

    CBigNum odd;
    EXPECT_FALSE(odd.SetHex("ABC"));
    EXPECT_TRUE(odd.IsZero());
    CBigNum fromZero(0u);
    EXPECT_EQ(fromZero.GetCount(), 0u);
    EXPECT_EQ(fromZero.GetDigits(), nullptr);
    const BYTE three[] = { 0x01, 0x02, 0x03 };
    const CBigNum odd3(three, 3);
    ASSERT_EQ(odd3.GetCount(), 2u);
    EXPECT_EQ(odd3.GetDigit(1), 0x0003) << "the top digit's high byte is zero";

    // Fewer digits than the modulus, leading zeros included: returned unchanged, normalised.
    CBigNum small(5);
    small.Grow(4);
    const CBigNum m = FromHex("123456789abcdef");
    const CModReducer reducer(m);
    CBigNum r;
    Mod(small, m, reducer, r);
    EXPECT_EQ(r.GetCount(), 1u);
    EXPECT_EQ(r.GetDigit(0), 5);
    EXPECT_TRUE(GreaterOrEqual(CBigNum(), CBigNum()));
}

} // namespace
