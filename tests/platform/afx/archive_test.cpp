// tests/platform/afx/archive_test.cpp
//
// CArchive: exact bytes of every value and of the string and count length prefixes at their
// boundaries, every prefix of a valid archive failing with an archive exception, lengths that
// claim more than the data holds, UTF-16 strings, object tags, text lines, and the mode checks.
#include "platform/afx/archive.h"
#include "platform/afx/collections.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs store(ar) into a memory file and returns the bytes written.
template <class Fn> std::string Store(Fn store)
{
    // The file is declared outside the archive's block, so it outlives the archive and can be read
    // back once the archive is gone.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        // Close flushes what the archive still buffers. Without a flush, the length taken below
        // would miss the last bytes.
        ar.Close();
    }
    const auto n = static_cast<UINT>(file.GetLength());
    std::string bytes(n, '\0');
    // Writing left the position at the end, so a read without this seek would find nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), n);
    return bytes;
}

// Loads from the given bytes; returns the archive exception's cause, or -1 when none.
template <class Fn> int Load(const std::string& bytes, Fn load)
{
    // The memory file works directly on the caller's bytes. Its constructor wants a non-const
    // pointer, hence the cast; the archive is opened for loading, so nothing is written through
    // it.
    CMemFile file(
        reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    // Only archive exceptions are turned into a cause. Anything else, such as std::bad_alloc,
    // leaves Load and fails the test that called it.
    try {
        load(ar);
    } catch (CArchiveException* e) {
        // The cause is copied out first because Delete may free the exception object.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Gives at most max bytes as two-digit hex, so that a mismatch prints readably. Bytes past max are
// not compared: callers with longer data must pass a larger limit.
std::string Hex(const std::string& s, size_t max = 16)
{
    std::string out;
    // Two digits, the space and the terminating zero fill the four chars exactly.
    char b[4];
    for (size_t i = 0; i < s.size() && i < max; ++i) {
        // Without the cast, a byte such as 0xFF could be sign-extended where char is signed and
        // print as FFFFFFFF, which would be cut to the buffer.
        std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(s[i]));
        out += b;
    }
    return out;
}

} // namespace

TEST(CArchive, ValueBytesAreLittleEndianAtFixedWidths)
{
    const std::string bytes = Store([](CArchive& ar) {
        ar << static_cast<BYTE>(0xAB) << 'c' << static_cast<WORD>(0x1234) << static_cast<short>(-2)
           << static_cast<int>(-3) << static_cast<LONG>(0x01020304)
           << static_cast<DWORD>(0xA1B2C3D4u) << 1.5f << 2.0 << static_cast<LONGLONG>(-1)
           << static_cast<ULONGLONG>(0x0102030405060708ull);
    });
    // The lengths are given explicitly because the literals contain zero bytes, at which a plain C
    // string would end. The first part is 1+1+2+2+4+4+4+4 = 22 bytes; 1.5f is 0x3FC00000, stored
    // as 00 00 C0 3F. "c" stands in a literal of its own because it is a hex digit and would
    // otherwise be taken into the \xAB escape.
    const std::string want = std::string("\xAB"
                                         "c"
                                         "\x34\x12"
                                         "\xFE\xFF"
                                         "\xFD\xFF\xFF\xFF"
                                         "\x04\x03\x02\x01"
                                         "\xD4\xC3\xB2\xA1"
                                         "\x00\x00\xC0\x3F",
                                 22)
        + std::string("\x00\x00\x00\x00\x00\x00\x00\x40", 8) + std::string(8, '\xFF')
        + std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8);
    // The whole record is 22+8+8+8 = 46 bytes, so the limit of 64 compares all of it; the default
    // of 16 would stop inside the int values.
    EXPECT_EQ(Hex(bytes, 64), Hex(want, 64));

    BYTE by;
    char ch;
    WORD w;
    short sh;
    int i;
    LONG l;
    DWORD dw;
    float f;
    double d;
    LONGLONG ll;
    ULONGLONG ull;
    // The types must be read in the order they were stored: the bytes carry no type marks, so a
    // different width would shift every later value.
    EXPECT_EQ(Load(bytes,
                  [&](CArchive& ar) {
                      ar >> by >> ch >> w >> sh >> i >> l >> dw >> f >> d >> ll >> ull;
                  }),
        -1);
    EXPECT_EQ(by, 0xAB);
    EXPECT_EQ(ch, 'c');
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(sh, -2);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(l, 0x01020304);
    EXPECT_EQ(dw, 0xA1B2C3D4u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(ll, -1);
    EXPECT_EQ(ull, 0x0102030405060708ull);
}

// Values of every width read through the smallest buffer: groups of 15 bytes put many of them
// across the buffer's end, where a value is read partly before and partly after a refill.
TEST(CArchive, ValuesAcrossBufferRefillsComeBackWhole)
{
    constexpr int kGroups = 100;
    const std::string bytes = Store([](CArchive& ar) {
        for (int k = 0; k < kGroups; ++k)
            ar << static_cast<BYTE>(k) << static_cast<WORD>(0x1234 + k)
               << static_cast<DWORD>(0xA1B2C3D4u + k)
               << static_cast<ULONGLONG>(0x0102030405060708ull + k);
    });
    // A group is 1+2+4+8 = 15 bytes, which shares no factor with the 128-byte buffer, so the
    // buffer's end falls at changing places within the groups.
    ASSERT_EQ(bytes.size(), 15u * kGroups);
    CMemFile file(
        reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<UINT>(bytes.size()));
    // Eight groups take 120 of the 128 bytes. The ninth has its BYTE, WORD and DWORD at 120 to
    // 126, so its ULONGLONG starts at 127, with one byte before the refill and seven after it. The
    // buffer is declared before the archive and so outlives it.
    BYTE buffer[128];
    CArchive ar(&file, CArchive::load, static_cast<int>(sizeof buffer), buffer);
    for (int k = 0; k < kGroups; ++k) {
        SCOPED_TRACE(k);
        BYTE by = 0;
        WORD w = 0;
        DWORD dw = 0;
        ULONGLONG ull = 0;
        ar >> by >> w >> dw >> ull;
        EXPECT_EQ(by, static_cast<BYTE>(k));
        EXPECT_EQ(w, static_cast<WORD>(0x1234 + k));
        EXPECT_EQ(dw, 0xA1B2C3D4u + k);
        EXPECT_EQ(ull, 0x0102030405060708ull + k);
    }
    // The end of the data is still an error, not a value.
    BYTE past = 0;
    // All 1500 bytes are used up here, so the next read has to refill from an exhausted file. The
    // flag also stays false when nothing is thrown, which the check below catches.
    bool atEnd = false;
    try {
        ar >> past;
    } catch (CArchiveException* e) {
        atEnd = e->m_cause == CArchiveException::endOfFile;
        e->Delete();
    }
    EXPECT_TRUE(atEnd);
}

// A length below 255 takes one byte. From 255 on, 0xFF comes first and a WORD follows; from 0xFFFE
// on, the WORD is 0xFFFF and a DWORD follows. 0xFFFE itself already needs the DWORD, because as a
// WORD after 0xFF it marks a UTF-16 string.
TEST(CArchive, StringLengthPrefixAtBoundaries)
{
    struct Case {
        int length;
        std::string prefix;
    };
    const Case cases[] = {
        { 0, std::string("\x00", 1) },
        { 1, "\x01" },
        { 254, "\xFE" },
        { 255, std::string("\xFF\xFF\x00", 3) },
        { 256, std::string("\xFF\x00\x01", 3) },
        { 0xFFFD, "\xFF\xFD\xFF" },
        { 0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7) },
        { 0xFFFF, std::string("\xFF\xFF\xFF\xFF\xFF\x00\x00", 7) },
        { 0x10000, std::string("\xFF\xFF\xFF\x00\x00\x01\x00", 7) },
    };
    for (const auto& c : cases) {
        // The letters repeat every 26 characters, so a piece lost or shifted at a buffer's end
        // changes the text, which a run of one letter would hide.
        std::string text(static_cast<size_t>(c.length), 'x');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        const std::string bytes = Store([&](CArchive& ar) { ar << CString(text); });
        // With the total size settled first, the bytes split cleanly into prefix and text, and the
        // substr below cannot run out of range.
        ASSERT_EQ(bytes.size(), c.prefix.size() + text.size()) << c.length;
        EXPECT_EQ(Hex(bytes.substr(0, c.prefix.size())), Hex(c.prefix)) << c.length;
        CString back;
        EXPECT_EQ(Load(bytes, [&](CArchive& ar) { ar >> back; }), -1) << c.length;
        EXPECT_EQ(back.StdString(), text) << c.length;
    }
}

// Counts start with a WORD, not a byte, so 254 and 255 look alike in form. 0xFFFF is the one
// escape and puts a DWORD behind it: 0x12345678 becomes FF FF 78 56 34 12. Unlike in a string
// length, 0xFFFE is an ordinary count here and stays a WORD.
TEST(CArchive, CountPrefixAtBoundaries)
{
    struct Case {
        DWORD_PTR count;
        std::string bytes;
    };
    const Case cases[] = {
        { 0, std::string("\x00\x00", 2) },
        { 254, std::string("\xFE\x00", 2) },
        { 255, std::string("\xFF\x00", 2) },
        { 0xFFFE, "\xFE\xFF" },
        { 0xFFFF, std::string("\xFF\xFF\xFF\xFF\x00\x00", 6) },
        { 0x10000, std::string("\xFF\xFF\x00\x00\x01\x00", 6) },
        { 0x12345678, "\xFF\xFF\x78\x56\x34\x12" },
    };
    for (const auto& c : cases) {
        const std::string bytes = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(Hex(bytes), Hex(c.bytes)) << c.count;
        // Preset to zero, so for the non-zero counts a load that never assigned it would show in
        // the comparison.
        DWORD_PTR back = 0;
        EXPECT_EQ(Load(bytes, [&](CArchive& ar) { back = ar.ReadCount(); }), -1);
        EXPECT_EQ(back, c.count);
    }
}

// A record using every kind of field: all of it must round-trip, and every strict prefix
// of it must fail with endOfFile, never crash or read beyond the data.
TEST(CArchive, EveryPrefixOfAValidArchiveFailsCleanly)
{
    CStringArray names;
    names.Add("first");
    // 300 characters, like the 260 of the map's value below, need the three-byte length prefix, so
    // some of the cuts fall inside a long prefix as well as inside text.
    names.Add(CString('n', 300));
    CMapStringToString map;
    map.SetAt("k1", "v1");
    map.SetAt("k2", CString('v', 260));
    CDWordArray ids;
    ids.Add(7);
    ids.Add(0xFFFFFFFFu);

    const std::string bytes = Store([&](CArchive& ar) {
        ar << static_cast<DWORD>(0x10009) << CString("title") << 3.25;
        names.Serialize(ar);
        map.Serialize(ar);
        ids.Serialize(ar);
        ar << static_cast<WORD>(1);
    });

    // Reads the fields in the order they were stored. The checks run only for the complete record,
    // since a cut one throws on the way and never reaches them.
    auto readAll = [](CArchive& ar, bool check) {
        DWORD version;
        CString title;
        double d;
        CStringArray n2;
        CMapStringToString m2;
        CDWordArray i2;
        WORD last;
        ar >> version >> title >> d;
        n2.Serialize(ar);
        m2.Serialize(ar);
        i2.Serialize(ar);
        ar >> last;
        if (check) {
            EXPECT_EQ(version, 0x10009u);
            EXPECT_EQ(title, "title");
            EXPECT_EQ(n2.GetSize(), 2);
            EXPECT_EQ(n2[1].GetLength(), 300);
            CString v;
            // The value is looked up by key, so the test does not depend on the order in which the
            // map stored its pairs.
            EXPECT_TRUE(m2.Lookup("k2", v));
            EXPECT_EQ(v.GetLength(), 260);
            EXPECT_EQ(i2[1], 0xFFFFFFFFu);
            EXPECT_EQ(last, 1);
        }
    };
    // The complete record has to load first; otherwise a failure at every prefix would prove
    // nothing about the cuts.
    ASSERT_EQ(Load(bytes, [&](CArchive& ar) { readAll(ar, true); }), -1);
    // Starts with no bytes at all and ends one byte short. The record's last field is a WORD that
    // readAll needs in full, so even the longest prefix lacks something.
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
        const int cause = Load(bytes.substr(0, keep), [&](CArchive& ar) { readAll(ar, false); });
        ASSERT_EQ(cause, CArchiveException::endOfFile) << "prefix " << keep;
    }
}

TEST(CArchive, LengthsClaimingMoreThanTheData)
{
    struct Case {
        const char* what;
        std::string bytes;
        int cause;
    };
    // Lengths that fit a signed 32-bit size are tried and meet the end of the data: FF FFFF
    // F0FFFF7F claims 0x7FFFFFF0 bytes. Larger ones are refused outright with genericException,
    // such as 0xF0FFFFFE. The UTF-16 case belongs there too: its DWORD takes in the "a" and gives
    // 0x617FFFFF units, which at two bytes each is 0xC2FFFFFE bytes, past 2 GiB.
    const Case cases[] = {
        { "byte length",
            std::string("\x10"
                        "abc",
                4),
            CArchiveException::endOfFile },
        { "word length",
            std::string("\xFF\x00\xF0"
                        "abc",
                6),
            CArchiveException::endOfFile },
        { "dword length near 2 GiB",
            std::string("\xFF\xFF\xFF\xF0\xFF\xFF\x7F"
                        "abc",
                10),
            CArchiveException::endOfFile },
        { "dword length above 2 GiB",
            std::string("\xFF\xFF\xFF\xFE\xFF\xFF\xF0"
                        "abc",
                10),
            CArchiveException::genericException },
        { "64-bit length",
            std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 13) + "abc",
            CArchiveException::genericException },
        { "utf-16 length",
            std::string("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\x7F"
                        "ab",
                11),
            CArchiveException::genericException },
    };
    for (const auto& c : cases) {
        CString s;
        EXPECT_EQ(Load(c.bytes, [&](CArchive& ar) { ar >> s; }), c.cause) << c.what;
    }
    // A count far beyond the data: the array fails at the end of it.
    CStringArray a;
    EXPECT_EQ(Load(std::string("\xFF\xFF\xFF\xFF\xFF\x7F\x01"
                               "a",
                       8),
                  [&](CArchive& ar) { a.Serialize(ar); }),
        CArchiveException::endOfFile);
    // The same count over three bytes, for an array whose elements are plain values rather than
    // strings with prefixes.
    CByteArray b;
    EXPECT_EQ(Load(std::string("\xFF\xFF\xFF\xFF\xFF\x7F"
                               "abc",
                       9),
                  [&](CArchive& ar) { b.Serialize(ar); }),
        CArchiveException::endOfFile);
}

// Arrays of values longer than the pieces they are read in: whole when the data is, and
// when it is cut short, failing with the values of the pieces read before the cut.
TEST(CArchive, ValueArraysComeBackWholeOrWithThePiecesBeforeACut)
{
    CDWordArray dwords;
    CWordArray words;
    // Both multipliers are odd, so with wrap-around no two of the 5000 values in either array are
    // equal. A piece that lands in the wrong place or is read twice therefore shows up.
    for (DWORD i = 0; i < 5000; ++i) {
        dwords.Add(i * 2654435761u);
        words.Add(static_cast<WORD>(i * 40503u));
    }
    const std::string dwordBytes = Store([&](CArchive& ar) { dwords.Serialize(ar); });
    const std::string wordBytes = Store([&](CArchive& ar) { words.Serialize(ar); });
    // The same two arrays are loaded again from the cut data below, so they go into that load
    // already holding 5000 values.
    CDWordArray d2;
    CWordArray w2;
    ASSERT_EQ(Load(dwordBytes, [&](CArchive& ar) { d2.Serialize(ar); }), -1);
    ASSERT_EQ(Load(wordBytes, [&](CArchive& ar) { w2.Serialize(ar); }), -1);
    ASSERT_EQ(d2.GetSize(), 5000);
    ASSERT_EQ(w2.GetSize(), 5000);
    for (INT_PTR i = 0; i < 5000; ++i) {
        ASSERT_EQ(d2[i], dwords[i]) << i;
        ASSERT_EQ(w2[i], words[i]) << i;
    }
    // Cut 4 values into the third piece of 2048.
    ASSERT_EQ(Load(dwordBytes.substr(0, 2 + 4100 * 4), [&](CArchive& ar) { d2.Serialize(ar); }),
        CArchiveException::endOfFile);
    // The 2 bytes are the count, since 5000 fits the WORD form; 4100 values follow it.
    ASSERT_EQ(Load(wordBytes.substr(0, 2 + 4100 * 2), [&](CArchive& ar) { w2.Serialize(ar); }),
        CArchiveException::endOfFile);
    // 4100 values are two pieces of 2048 and 4 more. The broken third piece is dropped whole,
    // which leaves 4096, and nothing of the earlier 5000 may remain behind them.
    ASSERT_EQ(d2.GetSize(), 4096);
    ASSERT_EQ(w2.GetSize(), 4096);
    EXPECT_EQ(d2[4095], dwords[4095]);
    EXPECT_EQ(w2[4095], words[4095]);
}

TEST(CArchive, Utf16StringsAreConvertedOnLoad)
{
    // 0xFF, WORD 0xFFFE marks UTF-16; then the length (3) and "hé😀" would be 4 units: use
    // "hé" plus a surrogate pair (U+1F600), 4 units.
    const std::string bytes("\xFF\xFE\xFF\x04"
                            "h\x00\xE9\x00\x3D\xD8\x00\xDE",
        12);
    CString s;
    ASSERT_EQ(Load(bytes, [&](CArchive& ar) { ar >> s; }), -1);
    // The units 0068 and 00E9 become one and two UTF-8 bytes. The pair D83D DE00 must be joined
    // into one code point of four bytes, F0 9F 98 80, not converted as two separate units.
    EXPECT_EQ(s, "h\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(CArchive, ModeChecksAndFilePositionAfterClose)
{
    CMemFile file;
    {
        // The file is still empty. The refused write must leave it so, which the length of exactly
        // 8 further down confirms.
        CArchive ar(&file, CArchive::load);
        int cause = -1;
        try {
            ar << static_cast<DWORD>(1);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        EXPECT_EQ(cause, CArchiveException::readOnly);
    }
    {
        CArchive ar(&file, CArchive::store);
        int cause = -1;
        try {
            DWORD d;
            ar >> d;
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        EXPECT_EQ(cause, CArchiveException::writeOnly);
        // The refused read must not spoil the archive: it still takes these two values, 8 bytes
        // together.
        ar << static_cast<DWORD>(0x11223344) << static_cast<DWORD>(5);
    } // the destructor flushes
    ASSERT_EQ(file.GetLength(), 8u);
    file.SeekToBegin();
    {
        // The default buffer is larger than the file, so reading one DWORD brings in the second
        // one as well.
        CArchive ar(&file, CArchive::load);
        DWORD d;
        ar >> d;
        ar.Close();
    }
    // The archive buffered all 8 bytes but consumed 4: Close puts the file back there.
    EXPECT_EQ(file.GetPosition(), 4u);
}

TEST(CArchive, TextLines)
{
    const std::string bytes = "one\r\ntwo\n\nlast";
    CMemFile file(
        reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CString line;
    std::string seen;
    // ReadString drops the line end, whether CR LF or a bare LF. An empty line still returns true,
    // which gives the "||", and so does a last line without a line end; false comes only when
    // nothing is left.
    while (ar.ReadString(line))
        seen += std::string(line.GetString()) + "|";
    EXPECT_EQ(seen, "one|two||last|");
    // WriteString puts out the bare characters, with no length prefix, no added line end and no
    // change to the CR LF.
    const std::string written = Store([](CArchive& out) { out.WriteString("a\r\nb"); });
    EXPECT_EQ(written, "a\r\nb");
}

// A serializable node that points to another of its kind, enough to build shared references and
// cycles. The pointer is not owned: there is no destructor to follow it, so whoever loads a graph
// deletes its objects one by one.
class CShape : public CObject {
    DECLARE_SERIAL(CShape)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            // Storing the pointer stores the object behind it, which calls Serialize again for an
            // object not yet seen. Loading has to mirror this order, size first.
            ar << m_size << m_pOther;
        } else {
            ar >> m_size;
            CObject* p;
            // In a cycle, this read can name an object whose own Serialize is still running. It
            // works because the archive registers an object before loading its fields.
            ar >> p;
            // The cast is unchecked: reading through a CObject pointer accepts any registered
            // class, so this relies on the data holding a CShape or null here.
            m_pOther = static_cast<CShape*>(p);
        }
    }
    int m_size = 0;
    CShape* m_pOther = nullptr;
};
// The schema number 2 is written beside the class name and compared on load; the byte strings in
// the tests below contain it and must change with it.
IMPLEMENT_SERIAL(CShape, CObject, 2)

TEST(CArchive, ObjectTagsShareRepeatedObjects)
{
    CShape a, b;
    a.m_size = 5;
    b.m_size = 6;
    a.m_pOther = &b;
    b.m_pOther = &a; // a cycle: the second visit writes an object tag
    // Classes and objects share one numbering from 1: the class CShape gets 1, a gets 2 and b gets
    // 3. The high bit marks a class, hence 0x8001 for b's class and plain 2 for the way back to a.
    const std::string bytes
        = Store([&](CArchive& ar) { ar << &a << static_cast<CObject*>(nullptr); });
    // new class (FFFF, schema 2, name), size 5, then class tag 0x8001 for b, size 6, then
    // object tag 2 (a), then the null tag.
    const std::string want = std::string("\xFF\xFF\x02\x00\x06\x00"
                                         "CShape"
                                         "\x05\x00\x00\x00"
                                         "\x01\x80"
                                         "\x06\x00\x00\x00"
                                         "\x02\x00"
                                         "\x00\x00",
        26);
    EXPECT_EQ(Hex(bytes, 40), Hex(want, 40));

    CObject* first = nullptr;
    // Preset to a value that is not null, so the null check below proves that the stored null tag
    // was really read.
    CObject* second = reinterpret_cast<CObject*>(1);
    ASSERT_EQ(Load(bytes,
                  [&](CArchive& ar) {
                      // Asking for CShape makes the archive check the class, which the static_cast
                      // below depends on. The second read passes nullptr and accepts any class.
                      first = ar.ReadObject(RUNTIME_CLASS(CShape));
                      second = ar.ReadObject(nullptr);
                  }),
        -1);
    auto* la = static_cast<CShape*>(first);
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(la->m_size, 5);
    ASSERT_NE(la->m_pOther, nullptr);
    EXPECT_EQ(la->m_pOther->m_size, 6);
    // The cycle must close on the very same object; a second copy of a would have equal fields but
    // another address.
    EXPECT_EQ(la->m_pOther->m_pOther, la);
    // The other object goes first because its pointer is read through la. Each of the two is
    // deleted once, although they point to each other.
    delete la->m_pOther;
    delete la;
}

TEST(CArchive, DamagedObjectTags)
{
    struct Case {
        const char* what;
        std::string bytes;
        int cause;
    };
    // A tag of 0x8005 means class 5 and 9 means object 9, neither of them registered; 0x7FFF
    // announces a DWORD index, here 0x10000000. The overlong name claims 255 characters with none
    // following, and is expected to fail as a bad class rather than at the end of the data. Schema
    // 7 meets the registered 2.
    const Case cases[] = {
        { "unknown class",
            std::string("\xFF\xFF\x02\x00\x03\x00"
                        "CXy",
                9),
            CArchiveException::badClass },
        { "wrong schema",
            std::string("\xFF\xFF\x07\x00\x06\x00"
                        "CShape",
                12),
            CArchiveException::badSchema },
        { "class name too long", std::string("\xFF\xFF\x02\x00\xFF\x00", 6),
            CArchiveException::badClass },
        { "class index never stored", "\x05\x80", CArchiveException::badIndex },
        { "object index never stored", std::string("\x09\x00", 2), CArchiveException::badIndex },
        { "big object index", std::string("\xFF\x7F\x00\x00\x00\x10", 6),
            CArchiveException::badIndex },
        { "cut inside the object",
            std::string("\xFF\xFF\x02\x00\x06\x00"
                        "CShape\x05\x00",
                14),
            CArchiveException::endOfFile },
    };
    for (const auto& c : cases) {
        // With nullptr no class is demanded, so a badClass here comes from the tag itself and not
        // from a mismatch with the caller's wish.
        EXPECT_EQ(Load(c.bytes, [&](CArchive& ar) { ar.ReadObject(nullptr); }), c.cause) << c.what;
    }
    // A class that is not the one asked for.
    EXPECT_EQ(Load(std::string("\xFF\xFF\x02\x00\x06\x00"
                               "CShape\x05\x00\x00\x00\x00\x00",
                       16),
                  [&](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(CStringArray)); }),
        CArchiveException::badClass);
}

TEST(CArchive, RecordsOverBytesComeBackWholeOrNotAtAll)
{
    const CString name = "Beach, 2009";
    // The record is 16 bytes: 4 for the number, 1 for the length prefix and 11 for the text.
    const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) { ar << DWORD(7) << name; });
    // An empty vector is how a failed store reports itself, so this has to be ruled out before the
    // bytes are used.
    ASSERT_FALSE(bytes.empty());
    DWORD number = 0;
    CString read;
    EXPECT_TRUE(
        LoadFromBytes(bytes.data(), bytes.size(), [&](CArchive& ar) { ar >> number >> read; }));
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(read, name);

    // Cut short anywhere, the record is refused, never thrown past the caller.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(LoadFromBytes(
            size ? bytes.data() : nullptr, size, [&](CArchive& ar) { ar >> number >> read; }));
    }
    // Having no bytes is not an error in itself: a reader that asks for nothing succeeds, whereas
    // size 0 in the loop above fails because its reader wants a number.
    EXPECT_TRUE(LoadFromBytes(nullptr, 0, [](CArchive&) {}));

    // A record that sizes its lists from a count in the bytes may run out of memory on a
    // damaged one: that is a refusal like any other.
    EXPECT_FALSE(
        LoadFromBytes(bytes.data(), bytes.size(), [](CArchive&) { throw std::bad_alloc(); }));
    // A store that fails gives nothing rather than half a record.
    EXPECT_TRUE(StoreToBytes([](CArchive& ar) {
        // Four bytes are already stored when the exception comes, so the empty result shows that
        // they were discarded.
        ar << DWORD(1);
        AfxThrowArchiveException(CArchiveException::genericException);
    }).empty());
}
