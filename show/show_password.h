// show/show_password.h
//
// The show password block: 128 bytes built from a password of at most 115 characters,
//   0   DWORD checksum of bytes 4..127     119 DWORD first fixed word
//   4   the password's bytes, then zeros   123 DWORD second fixed word
//                                          127 BYTE  the password's length
// then raised to a public exponent modulo a 1024-bit modulus (big_number.h) and stored as 128
// bytes, least significant first. A player checks a typed password by building the same
// block and comparing. The modulus, exponent, fixed words and checksum steps must be the
// same in the export and the player; they are settings (section "Presentation") whose
// defaults are the values every copy of the program ships with.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

inline constexpr size_t kShowPasswordBlockSize = 128;
inline constexpr size_t kMaxShowPasswordLength = 115;

struct ShowPasswordParameters {
    CString modulusText; // 256 upper-case hex digits, least significant byte first
    DWORD exponent;
    DWORD fixedWord1;
    DWORD fixedWord2;
    DWORD stepOdd; // checksum shift step after an odd sum
    DWORD stepEven; // ... after an even sum
};

// The values the program ships with.
ShowPasswordParameters DefaultShowPasswordParameters();
// The settings "PasswordModulus", "PasswordExponent", "PasswordWord1", "PasswordWord2",
// "PasswordStepOdd" and "PasswordStepEven" of section "Presentation", each defaulting to
// the shipped value.
ShowPasswordParameters GetShowPasswordParameters();

// The checksum of the 124 bytes at offsets 4..127 of a block.
DWORD ShowPasswordChecksum(const BYTE* bytes, size_t count, DWORD stepOdd, DWORD stepEven);

// The plain 128-byte block (before exponentiation). FALSE for no password or one longer
// than 115 bytes.
BOOL BuildPlainPasswordBlock(
    LPCSTR password, const ShowPasswordParameters& params, BYTE block[kShowPasswordBlockSize]);
// The stored value of "psw". FALSE, out untouched, for a password the block cannot hold or
// parameters the exponentiation refuses (a malformed or zero modulus).
BOOL BuildShowPasswordBlock(
    LPCSTR password, const ShowPasswordParameters& params, BYTE out[kShowPasswordBlockSize]);
// TRUE when the typed password gives the stored value.
BOOL CheckShowPassword(
    LPCSTR typed, const BYTE* stored, size_t storedSize, const ShowPasswordParameters& params);
