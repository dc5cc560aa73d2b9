// show/big_number.cpp
//
// The digit arithmetic, the reducer tables and the block exponentiation of big_number.h.
// Every digit product fits in 32 bits; carries are kept in 32-bit words.
#include "show/big_number.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// --- storage ---------------------------------------------------------------------------------

CBigNum::CBigNum(const CBigNum& other)
{
    // The in-class defaults have already made this an empty number, so Assign sees no buffer and
    // capacity 0.
    Assign(other);
}

CBigNum::CBigNum(DWORD value)
{
    SetU32(value);
}

CBigNum::CBigNum(const BYTE* bytes, size_t n)
{
    SetBytes(bytes, n);
}

CBigNum::~CBigNum()
{
    Free();
}

CBigNum& CBigNum::operator=(const CBigNum& other)
{
    Assign(other);
    return *this;
}

void CBigNum::Reserve(UINT n)
{
    // Capacity never shrinks here. Otherwise the digits in use move to the new array, and those
    // above them stay uninitialized until the caller fills them.
    if (n <= m_capacity)
        return;
    WORD* digits = new WORD[n];
    if (m_count)
        std::memcpy(digits, m_digits, m_count * sizeof(WORD));
    delete[] m_digits;
    m_digits = digits;
    m_capacity = n;
}

void CBigNum::Assign(const CBigNum& other)
{
    // Without this test a self-assignment would copy the array onto itself, which memcpy does not
    // allow.
    if (this == &other)
        return;
    // A buffer that is large enough is kept, and the old digits need no saving because they are
    // overwritten.
    if (other.m_count > m_capacity) {
        delete[] m_digits;
        m_digits = new WORD[other.m_count];
        m_capacity = other.m_count;
    }
    if (other.m_count)
        std::memcpy(m_digits, other.m_digits, other.m_count * sizeof(WORD));
    m_count = other.m_count;
}

void CBigNum::SetU32(DWORD value)
{
    // Two digits hold any DWORD: 0x12345 becomes 0x2345, 0x0001. Normalize then drops an empty
    // upper digit, and 0 ends up with no digits at all.
    SetZeroSize(2);
    m_digits[0] = static_cast<WORD>(value & 0xFFFF);
    m_digits[1] = static_cast<WORD>(value >> 16);
    Normalize();
}

BOOL CBigNum::SetHex(LPCSTR text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // Clearing first means that each failure return below leaves the number zero.
    Free();
    if (!text)
        return FALSE;
    const size_t length = std::strlen(text);
    if (length == 0 || length % 2 != 0)
        return FALSE;
    std::vector<BYTE> bytes(length / 2);
    for (size_t i = 0; i < length; ++i) {
        const char* hit = std::strchr(kDigits, text[i]);
        // strchr also finds the terminating zero of kDigits, so a hit there is not a digit.
        // Lowercase letters are refused.
        if (!hit || *hit == '\0')
            return FALSE;
        const BYTE nibble = static_cast<BYTE>(hit - kDigits);
        // The even character sets the high nibble and the odd one joins it: "1A2B" gives the bytes
        // 1A, 2B and so the digit 0x2B1A.
        bytes[i / 2] = static_cast<BYTE>(i % 2 == 0 ? nibble << 4 : bytes[i / 2] | nibble);
    }
    SetBytes(bytes.data(), bytes.size());
    return TRUE;
}

void CBigNum::SetBytes(const BYTE* bytes, size_t n)
{
    // The old buffer goes before the bytes are read, so they must not point into this number's own
    // digits.
    Free();
    if (!bytes || n == 0)
        return;
    const UINT count = static_cast<UINT>((n + 1) / 2);
    SetZeroSize(count);
    // Even bytes fill the low half of a digit and odd bytes the high half: 01 02 03 gives 0x0201,
    // 0x0003. Leading zero digits are kept.
    for (size_t i = 0; i < n; ++i)
        m_digits[i / 2] |= static_cast<WORD>(bytes[i] << (8 * (i % 2)));
}

void CBigNum::CopyBytes(BYTE* out, size_t n) const
{
    for (size_t i = 0; i < n; ++i) {
        // GetDigit gives 0 past the count, which pads the output when n is larger than the number.
        const WORD digit = GetDigit(static_cast<UINT>(i / 2));
        out[i] = static_cast<BYTE>(digit >> (8 * (i % 2)));
    }
}

void CBigNum::Free()
{
    delete[] m_digits;
    m_digits = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CBigNum::SetZeroSize(UINT n)
{
    // The old value is discarded, so a larger buffer is allocated without copying.
    if (n > m_capacity) {
        delete[] m_digits;
        m_digits = new WORD[n];
        m_capacity = n;
    }
    if (n)
        std::memset(m_digits, 0, n * sizeof(WORD));
    m_count = n;
}

void CBigNum::Grow(UINT n)
{
    if (n <= m_count)
        return;
    Reserve(n);
    // Reserve leaves the new digits uninitialized, so they must be cleared before they count as
    // part of the value.
    std::memset(m_digits + m_count, 0, (n - m_count) * sizeof(WORD));
    m_count = n;
}

UINT CBigNum::SignificantDigits() const
{
    UINT n = m_count;
    while (n > 0 && m_digits[n - 1] == 0)
        --n;
    return n;
}

void CBigNum::Normalize()
{
    m_count = SignificantDigits();
    // A zero value gives up its buffer too, leaving m_digits null. Code that indexes digits
    // afterwards must call Grow or SetZeroSize first.
    if (m_count == 0)
        Free();
}

// --- arithmetic ------------------------------------------------------------------------------

BOOL CBigNum::IsZero() const
{
    return SignificantDigits() == 0;
}

BOOL CBigNum::IsOdd() const
{
    return m_count != 0 && (m_digits[0] & 1) != 0;
}

void CBigNum::ShiftRight1()
{
    for (UINT i = 0; i < m_count; ++i) {
        // Going upward, the digit above is still unshifted when its low bit is taken. The count
        // stays as it is, even if the top digit becomes 0.
        const WORD above = i + 1 < m_count ? m_digits[i + 1] : 0;
        m_digits[i] = static_cast<WORD>((m_digits[i] >> 1) | ((above & 1) << 15));
    }
}

void CBigNum::ShiftLeft1()
{
    WORD carry = 0;
    for (UINT i = 0; i < m_count; ++i) {
        const WORD out = static_cast<WORD>(m_digits[i] >> 15);
        m_digits[i] = static_cast<WORD>((m_digits[i] << 1) | carry);
        carry = out;
    }
    // A bit leaving the top digit needs a new one: 0x8000 becomes 0x0000, 0x0001.
    if (carry) {
        Grow(m_count + 1);
        m_digits[m_count - 1] = 1;
    }
}

BOOL GreaterOrEqual(const CBigNum& a, const CBigNum& b)
{
    const UINT na = a.SignificantDigits();
    const UINT nb = b.SignificantDigits();
    // With leading zeros ignored, the number with more digits is larger. Equal lengths are decided
    // by the highest digit that differs.
    if (na != nb)
        return na > nb;
    for (UINT i = na; i-- > 0;) {
        if (a.GetDigit(i) != b.GetDigit(i))
            return a.GetDigit(i) > b.GetDigit(i);
    }
    return TRUE;
}

void AddInPlace(CBigNum& a, const CBigNum& b)
{
    if (b.IsZero())
        return;
    if (a.IsZero()) {
        a.Assign(b);
        return;
    }
    // One digit more than the longer operand always has room for the last carry. It is dropped
    // again below if it stayed 0.
    const UINT count = std::max(a.m_count, b.m_count) + 1;
    a.Grow(count);
    DWORD carry = 0;
    for (UINT i = 0; i < count; ++i) {
        const DWORD sum = static_cast<DWORD>(a.m_digits[i]) + b.GetDigit(i) + carry;
        a.m_digits[i] = static_cast<WORD>(sum);
        carry = sum >> 16;
    }
    if (a.m_digits[a.m_count - 1] == 0)
        --a.m_count;
}

void SubtractInPlace(CBigNum& a, const CBigNum& b)
{
    GLIMMORA_ASSERT(GreaterOrEqual(a, b));
    a.Normalize();
    // After this a has at least as many digits as b, so the loop reaches each digit of b, leading
    // zeros included.
    a.Grow(b.m_count);
    DWORD borrow = 0;
    for (UINT i = 0; i < a.m_count; ++i) {
        // Past the end of b with nothing borrowed, the remaining digits of a do not change.
        if (i >= b.m_count && borrow == 0)
            break;
        const DWORD subtrahend = static_cast<DWORD>(b.GetDigit(i)) + borrow;
        const DWORD digit = a.m_digits[i];
        borrow = digit < subtrahend ? 1 : 0;
        // A borrow lends 65536 from the next digit: 0 - 1 stores 0xFFFF and sets borrow. The
        // subtrahend may itself be 0x10000, which also fits the DWORD.
        a.m_digits[i] = static_cast<WORD>(digit + (borrow << 16) - subtrahend);
    }
}

void Multiply(const CBigNum& a, const CBigNum& b, CBigNum& out)
{
    if (a.m_count == 0 || b.m_count == 0) {
        out.Free();
        return;
    }
    // The result is built apart from the operands, so out may be the same object as a or b.
    CBigNum product;
    product.SetZeroSize(a.m_count + b.m_count);
    for (UINT i = 0; i < a.m_count; ++i) {
        DWORD carry = 0;
        const DWORD ai = a.m_digits[i];
        for (UINT j = 0; j < b.m_count; ++j) {
            // ai * bj + digit + carry < 2^32: (2^16 - 1)^2 + 2 (2^16 - 1) = 2^32 - 1.
            const DWORD t = ai * b.m_digits[j] + product.m_digits[i + j] + carry;
            product.m_digits[i + j] = static_cast<WORD>(t);
            carry = t >> 16;
        }
        // Earlier rows reached at most one position lower, so this digit is still 0 and can be set
        // rather than added to.
        product.m_digits[i + b.m_count] = static_cast<WORD>(carry);
    }
    if (product.m_digits[product.m_count - 1] == 0)
        --product.m_count;
    out.Assign(product);
}

void Square(const CBigNum& a, CBigNum& out)
{
    if (a.m_count == 0) {
        out.Free();
        return;
    }
    const UINT n = a.m_count;
    CBigNum result;
    result.SetZeroSize(2 * n);
    // Cross products a[i] * a[j], i < j, summed once ...
    for (UINT i = 0; i < n; ++i) {
        DWORD carry = 0;
        const DWORD ai = a.m_digits[i];
        for (UINT j = i + 1; j < n; ++j) {
            const DWORD t = ai * a.m_digits[j] + result.m_digits[i + j] + carry;
            result.m_digits[i + j] = static_cast<WORD>(t);
            carry = t >> 16;
        }
        if (i + n < 2 * n)
            result.m_digits[i + n] = static_cast<WORD>(carry);
    }
    // ... then doubled, and the squares added on the diagonal.
    result.ShiftLeft1();
    // ShiftLeft1 keeps the count at 2 * n, because twice the cross products is below a squared and
    // so no bit leaves the top.
    result.Grow(2 * n);
    for (UINT i = 0; i < n; ++i) {
        const DWORD sq = static_cast<DWORD>(a.m_digits[i]) * a.m_digits[i];
        DWORD t = static_cast<DWORD>(result.m_digits[2 * i]) + (sq & 0xFFFF);
        result.m_digits[2 * i] = static_cast<WORD>(t);
        DWORD carry = (t >> 16) + (sq >> 16);
        // The carry runs upward until it is used up. The full square fits in 2 * n digits, so it
        // ends within the array.
        for (UINT k = 2 * i + 1; carry != 0 && k < result.m_count; ++k) {
            t = static_cast<DWORD>(result.m_digits[k]) + carry;
            result.m_digits[k] = static_cast<WORD>(t);
            carry = t >> 16;
        }
    }
    result.m_count = std::min(result.m_count, 2 * n);
    if (result.m_digits[result.m_count - 1] == 0)
        --result.m_count;
    out.Assign(result);
}

// --- reduction -------------------------------------------------------------------------------

CModReducer::CModReducer(const CBigNum& m)
    : m_n(m.SignificantDigits() + 1)
{
    // Row 0 is zero but has full length, so TableStep can subtract it like the others and r keeps
    // m_n digits.
    m_shifted[0].SetZeroSize(m_n);
    m_plain[0].SetZeroSize(m_n);

    // m * 256: every byte of m one byte up.
    CBigNum& shifted = m_shifted[1];
    shifted.SetZeroSize(m_n);
    for (UINT i = 0; i + 1 < m_n; ++i) {
        const WORD d = m.GetDigit(i);
        // Each digit is split across two: m = 0x0123 becomes 0x2300, 0x0001, which is 0x12300.
        shifted.m_digits[i] |= static_cast<WORD>(d << 8);
        shifted.m_digits[i + 1] |= static_cast<WORD>(d >> 8);
    }
    m_plain[1].Assign(m);
    m_plain[1].Grow(m_n);

    // Each row is the previous one plus one more multiple. The largest, 255 * 256 * m, is below
    // 65536 * m and so fits in m_n digits. Normalize and Grow bring each row to exactly that
    // length.
    for (int k = 2; k < 256; ++k) {
        m_shifted[k].Assign(m_shifted[k - 1]);
        AddInPlace(m_shifted[k], m_shifted[1]);
        m_shifted[k].Normalize();
        m_shifted[k].Grow(m_n);
        m_plain[k].Assign(m_plain[k - 1]);
        AddInPlace(m_plain[k], m);
        m_plain[k].Normalize();
        m_plain[k].Grow(m_n);
    }
}

void CModReducer::TableStep(CBigNum& r, const CBigNum* table) const
{
    r.Grow(m_n);
    int lo = 0;
    int hi = 255;
    int k = 0;
    for (;;) {
        // Finds the largest k with table[k] <= r. Rounding the middle up makes lo = mid advance
        // even when two rows are left, and row 0 is zero, so a match always exists.
        const int mid = lo + (hi - lo + 1) / 2;
        if (GreaterOrEqual(r, table[mid])) {
            if (mid == hi) {
                k = mid;
                break;
            }
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    SubtractInPlace(r, table[k]);
}

void CModReducer::Reduce(CBigNum& r) const
{
    // The first step brings r below 256 * m, the second below m. For m = 7 and r = 327683, it
    // subtracts 182 * 1792, leaving 1539, then 219 * 7, leaving 6. Swapping the steps would break
    // this, as the plain table reaches only 255 * m.
    TableStep(r, m_shifted);
    TableStep(r, m_plain);
}

void Mod(const CBigNum& x, const CBigNum& m, const CModReducer& reducer, CBigNum& out)
{
    const UINT s = m.SignificantDigits();
    if (s == 0) {
        // Nothing is congruent modulo zero in a way the tables could express.
        out.Free();
        return;
    }
    const UINT sx = x.SignificantDigits();
    // Fewer digits than the modulus means x is already smaller.
    if (sx < s) {
        out.Assign(x);
        out.Normalize();
        return;
    }
    CBigNum r;
    // Long division by digits: r starts with the top s digits of x, which are below 65536 * m as
    // Reduce requires. Each round then moves r up one digit and brings in the next lower digit of
    // x.
    r.SetZeroSize(reducer.GetDigitCount());
    for (UINT j = 0; j < s; ++j)
        r.m_digits[j] = x.GetDigit(sx - s + j);
    UINT i = sx - s;
    for (;;) {
        reducer.Reduce(r);
        if (i == 0)
            break;
        --i;
        // r < m here, so its top digit is free for the shift.
        r.Grow(reducer.GetDigitCount());
        for (UINT j = r.m_count - 1; j > 0; --j)
            r.m_digits[j] = r.m_digits[j - 1];
        r.m_digits[0] = x.GetDigit(i);
    }
    r.Normalize();
    out.Assign(r);
    out.Normalize();
}

void ModExp(const CBigNum& base, const CBigNum& exp, const CBigNum& m, CBigNum& out)
{
    if (m.IsZero()) {
        out.Free();
        return;
    }
    // The tables depend on the modulus alone, so one reducer serves all the steps.
    const auto reducer = std::make_unique<CModReducer>(m);
    CBigNum b(base);
    CBigNum e(exp);
    CBigNum result(1);
    CBigNum t;
    for (;;) {
        // b holds base^(2^i) for bit i of the exponent, and a set bit multiplies it into result.
        // For exponent 5, binary 101, result takes base and then base^4.
        if (e.IsOdd()) {
            Multiply(result, b, t);
            Mod(t, m, *reducer, result);
        }
        e.ShiftRight1();
        // Leaving here saves a squaring that no remaining bit would use.
        if (e.IsZero())
            break;
        Square(b, t);
        Mod(t, m, *reducer, b);
    }
    out.Assign(result);
}

int ModExpHex(UINT bits, LPCSTR modulusText, DWORD exponent, const BYTE* input, BYTE* output)
{
    if (bits == 0 || bits % 16 != 0 || !input || !output || !modulusText)
        return 0;
    // Four bits per character: 512 bits means 128 characters, 64 bytes and 32 digits.
    if (std::strlen(modulusText) != bits / 4)
        return 0;
    CBigNum m;
    if (!m.SetHex(modulusText) || m.IsZero())
        return 0;
    const CBigNum e(exponent);
    // The input is copied before output is written, so both may be the same buffer.
    const CBigNum x(input, bits / 8);
    CBigNum r;
    ModExp(x, e, m, r);
    r.Normalize();
    // A small result is widened to the full block length, so its upper bytes come out as zeros.
    r.Grow(bits / 16);
    r.CopyBytes(output, bits / 8);
    return 1;
}
