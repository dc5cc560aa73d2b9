// tests/platform/afx/object_test.cpp
//
// Run-time classes (kind tests, creation by class and by name) and the exception protocol:
// thrown by pointer, deleted by the catcher, and the TRY/CATCH macros deleting exactly once
// whether or not the handler calls Delete itself.
#include "platform/afx/exceptions.h"
#include "platform/afx/object.h"

#include <gtest/gtest.h>

#include <cstring>

class CAnimal : public CObject {
    DECLARE_DYNAMIC(CAnimal)
};
IMPLEMENT_DYNAMIC(CAnimal, CObject)

class CDog : public CAnimal {
    DECLARE_DYNCREATE(CDog)
public:
    int m_legs = 4;
};
IMPLEMENT_DYNCREATE(CDog, CAnimal)

TEST(CObject, RuntimeClassInformation)
{
    CDog dog;
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CDog)));
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CAnimal)));
    EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_STREQ(dog.GetRuntimeClass()->m_lpszClassName, "CDog");
    EXPECT_EQ(dog.GetRuntimeClass()->m_nObjectSize, static_cast<int>(sizeof(CDog)));
    EXPECT_FALSE(dog.IsSerializable());

    CObject* made = RUNTIME_CLASS(CDog)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CDog, made)->m_legs, 4);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CException, made), nullptr);
    delete made;

    EXPECT_EQ(RUNTIME_CLASS(CAnimal)->CreateObject(), nullptr); // not DYNCREATE
    EXPECT_EQ(CRuntimeClass::FromName("CDog"), RUNTIME_CLASS(CDog));
    EXPECT_EQ(CRuntimeClass::FromName("CArchiveException"), RUNTIME_CLASS(CArchiveException));
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    CObject* byName = CRuntimeClass::CreateObject("CDog");
    EXPECT_NE(byName, nullptr);
    delete byName;
}

namespace {

int g_live = 0;

class CCountedException : public CException {
public:
    CCountedException() { ++g_live; }
    ~CCountedException() override { --g_live; }
};

} // namespace

TEST(CException, CatchMacrosDeleteExactlyOnce)
{
    // The handler leaves the exception alone: END_CATCH deletes it.
    TRY
    {
        throw new CCountedException;
    }
    CATCH(CException, e)
    {
        EXPECT_EQ(g_live, 1);
    }
    END_CATCH
    EXPECT_EQ(g_live, 0);

    // The handler deletes it itself: no second delete (ASan would report one).
    TRY
    {
        throw new CCountedException;
    }
    CATCH(CException, e)
    {
        e->Delete();
    }
    END_CATCH
    EXPECT_EQ(g_live, 0);

    // THROW_LAST hands it on intact to the outer handler.
    try {
        TRY
        {
            throw new CCountedException;
        }
        CATCH(CException, e)
        {
            THROW_LAST();
        }
        END_CATCH
    } catch (CException* e) {
        EXPECT_EQ(g_live, 1);
        e->Delete();
    }
    EXPECT_EQ(g_live, 0);

    // THROW(e) of the caught exception hands it on as well.
    try {
        TRY
        {
            THROW(new CCountedException);
        }
        CATCH(CException, e)
        {
            THROW(e);
        }
        END_CATCH
    } catch (CException* e) {
        EXPECT_EQ(g_live, 1);
        e->Delete();
    }
    EXPECT_EQ(g_live, 0);

    // AND_CATCH picks the first matching class.
    int which = 0;
    TRY
    {
        AfxThrowArchiveException(CArchiveException::badSchema, "album.dat");
    }
    CATCH(CFileException, e)
    {
        which = 1;
    }
    AND_CATCH(CArchiveException, e)
    {
        which = 2;
        EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
        EXPECT_NE(e->GetErrorMessage().Find("album.dat"), -1);
    }
    END_CATCH
    EXPECT_EQ(which, 2);
}

TEST(CException, FileCausesFromWin32Errors)
{
    struct Case {
        LONG error;
        int cause;
    };
    const Case cases[] = {
        { ERROR_FILE_NOT_FOUND, CFileException::fileNotFound },
        { ERROR_PATH_NOT_FOUND, CFileException::badPath },
        { ERROR_ACCESS_DENIED, CFileException::accessDenied },
        { ERROR_SHARING_VIOLATION, CFileException::sharingViolation },
        { ERROR_DISK_FULL, CFileException::diskFull },
        { ERROR_HANDLE_EOF, CFileException::endOfFile },
        { ERROR_NEGATIVE_SEEK, CFileException::badSeek },
        { 12345, CFileException::genericException },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;

    char small[8];
    CMemoryException mem;
    EXPECT_TRUE(mem.GetErrorMessage(small, sizeof small));
    EXPECT_EQ(std::strlen(small), 7u); // cut and terminated
}
