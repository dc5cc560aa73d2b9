// show/big_number.h
//
// Unsigned big numbers of 16-bit digits (least significant first) and modular
// exponentiation of fixed-size byte blocks, which is all the show password block needs.
// Reduction uses two tables of 256 precomputed multiples of the modulus instead of
// division: each step is a binary search and one subtraction.
//
// The digit array read as bytes is the number in little-endian byte order, so byte blocks
// and hexadecimal texts go in and out least significant byte first.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <cstddef>

class CModReducer;

class CBigNum {
public:
    CBigNum() = default;
    CBigNum(const CBigNum& other);
    explicit CBigNum(DWORD value);
    // (n + 1) / 2 digits holding the bytes, byte 0 least significant; n 0 or no bytes: zero.
    CBigNum(const BYTE* bytes, size_t n);
    ~CBigNum();
    CBigNum& operator=(const CBigNum& other);

    void Assign(const CBigNum& other);
    void SetU32(DWORD value);
    // An even, non-zero number of characters of "0123456789ABCDEF", each pair one byte from
    // byte 0 upward (high nibble first). Anything else leaves the number zero and gives
    // FALSE.
    BOOL SetHex(LPCSTR text);
    void SetBytes(const BYTE* bytes, size_t n);
    void Free();
    void SetZeroSize(UINT n); // n zero digits
    void Grow(UINT n); // extends to n digits keeping the value when n exceeds the count
    UINT SignificantDigits() const;
    void Normalize(); // drops leading zero digits; all zero frees the number

    BOOL IsZero() const;
    BOOL IsOdd() const;
    void ShiftRight1();
    void ShiftLeft1();

    UINT GetCount() const { return m_count; }
    UINT GetCapacity() const { return m_capacity; }
    const WORD* GetDigits() const { return m_digits; }
    WORD GetDigit(UINT i) const { return i < m_count ? m_digits[i] : 0; }
    // The low n bytes of the value, zero-padded at the top.
    void CopyBytes(BYTE* out, size_t n) const;

private:
    friend class CModReducer;
    friend void AddInPlace(CBigNum& a, const CBigNum& b);
    friend void SubtractInPlace(CBigNum& a, const CBigNum& b);
    friend void Multiply(const CBigNum& a, const CBigNum& b, CBigNum& out);
    friend void Square(const CBigNum& a, CBigNum& out);
    friend void Mod(const CBigNum& x, const CBigNum& m, const CModReducer& reducer, CBigNum& out);

    void Reserve(UINT n); // capacity of at least n digits; the digits beyond count are junk

    UINT m_count = 0; // digits in use; 0 is the value zero
    UINT m_capacity = 0; // digits the array holds
    WORD* m_digits = nullptr; // owned
};

// TRUE when a >= b, ignoring leading zero digits (also when both are zero).
BOOL GreaterOrEqual(const CBigNum& a, const CBigNum& b);
void AddInPlace(CBigNum& a, const CBigNum& b);
// a = a - b; a must not be below b.
void SubtractInPlace(CBigNum& a, const CBigNum& b);
void Multiply(const CBigNum& a, const CBigNum& b, CBigNum& out);
void Square(const CBigNum& a, CBigNum& out);

// The multiples k * m * 256 and k * m (k = 0..255) of one modulus, each n digits long where
// n is the modulus's significant digits plus one.
class CModReducer {
public:
    explicit CModReducer(const CBigNum& m);

    UINT GetDigitCount() const { return m_n; }
    // r = r mod m for r < 65536 * m.
    void Reduce(CBigNum& r) const;

private:
    void TableStep(CBigNum& r, const CBigNum* table) const;

    UINT m_n;
    CBigNum m_shifted[256];
    CBigNum m_plain[256];
};

// out = x mod m. A zero modulus gives zero.
void Mod(const CBigNum& x, const CBigNum& m, const CModReducer& reducer, CBigNum& out);
// out = base^exp mod m by right-to-left binary exponentiation (exp 0 gives 1). A zero
// modulus gives zero.
void ModExp(const CBigNum& base, const CBigNum& exp, const CBigNum& m, CBigNum& out);

// output (bits / 8 bytes) = input (bits / 8 bytes) ^ exponent mod the modulus given as
// bits / 4 hexadecimal characters. 1 on success; 0, with the output untouched, when bits
// is not a positive multiple of 16, a pointer is missing, the modulus text has the wrong
// length or a character outside "0123456789ABCDEF", or the modulus is zero.
int ModExpHex(UINT bits, LPCSTR modulusText, DWORD exponent, const BYTE* input, BYTE* output);
