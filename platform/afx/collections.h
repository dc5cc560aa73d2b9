// platform/afx/collections.h
//
// The framework's collections: growable arrays (CArray and the named CStringArray,
// CDWordArray, ...), doubly linked lists walked with POSITION (CList, CObList, CPtrList) and
// hash maps (CMap and the named CMapStringToString, ...).
//
// Maps keep the framework's layout because stored files list entries "in map order": N
// buckets (17 unless InitHashTable says otherwise), bucket = HashKey(key) % N, each bucket a
// list with the newest entry first, and iteration walks buckets 0..N-1. HashKey is
// h = h * 33 + c over a string's bytes (each byte as a signed char, as the original compiler
// saw it) and (key >> 4) over a 32-bit integer or pointer value. Changing a key's value keeps
// its place; removing and re-adding moves it to the front of its bucket.
//
// Index checks: an index outside an array throws CInvalidArgException (by pointer) instead of
// touching memory beside the array; RemoveAt and InsertAt clamp as noted.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/object.h"

#include <algorithm>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class CArchive;

struct __POSITION { };
using POSITION = __POSITION*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

class CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(
        LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    using CException::GetErrorMessage;
};
[[noreturn]] void AfxThrowInvalidArgException();

// ---- arrays ------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray& other)
        : CObject()
        , m_data(other.m_data)
        , m_nGrowBy(other.m_nGrowBy)
    {
    }
    CArray& operator=(const CArray& other)
    {
        m_data = other.m_data;
        return *this;
    }

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // Grows or shrinks to nNewSize; new elements are value-initialised (zero, "", NULL).
    // nGrowBy (when >= 0) only records the framework's growth step.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Check(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Check(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Check(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Sets an element, growing the array when nIndex is past the end.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        if (nIndex >= GetSize())
            SetSize(nIndex + 1);
        m_data[static_cast<size_t>(nIndex)] = newElement;
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    // Returns the index of the first appended element.
    INT_PTR Append(const CArray& src)
    {
        const INT_PTR at = GetSize();
        if (&src == this) {
            const std::vector<TYPE> copy = src.m_data;
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return at;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }
    // Inserts nCount copies at nIndex; an index past the end grows the array first.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        const TYPE value = newElement; // may refer into the array
        if (nIndex > GetSize())
            SetSize(nIndex);
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), value);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            AfxThrowInvalidArgException();
        const std::vector<TYPE> copy = pNewArray->m_data;
        if (nStartIndex > GetSize())
            SetSize(nStartIndex);
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    // Removes up to nCount elements from nIndex; a range past the end is cut at the end.
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex >= GetSize())
            return;
        const INT_PTR n = std::min(nCount, GetSize() - nIndex);
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + n);
    }

    auto begin() { return m_data.begin(); }
    auto end() { return m_data.end(); }
    auto begin() const { return m_data.begin(); }
    auto end() const { return m_data.end(); }

protected:
    size_t Check(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = -1;
};

// count, then each string
class CStringArray : public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)
public:
    void Serialize(CArchive& ar) override;
};

// count, then each DWORD
class CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_SERIAL(CDWordArray)
public:
    void Serialize(CArchive& ar) override;
};

// count, then each WORD
class CWordArray : public CArray<WORD, WORD> {
    DECLARE_SERIAL(CWordArray)
public:
    void Serialize(CArchive& ar) override;
};

// count, then the bytes
class CByteArray : public CArray<BYTE, BYTE> {
    DECLARE_SERIAL(CByteArray)
public:
    void Serialize(CArchive& ar) override;
};

class CUIntArray : public CArray<UINT, UINT> {
    DECLARE_DYNAMIC(CUIntArray)
};

class CPtrArray : public CArray<void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
};

// Holds pointers it does not own; Serialize writes each object with WriteObject.
class CObArray : public CArray<CObject*, CObject*> {
    DECLARE_SERIAL(CObArray)
public:
    void Serialize(CArchive& ar) override;
};

// ---- lists
// ----------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject {
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) { }
    ~CList() override { RemoveAll(); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return Node(Pos(m_pHead))->data; }
    const TYPE& GetHead() const { return Node(Pos(m_pHead))->data; }
    TYPE& GetTail() { return Node(Pos(m_pTail))->data; }
    const TYPE& GetTail() const { return Node(Pos(m_pTail))->data; }

    TYPE RemoveHead()
    {
        CNode* n = Node(Pos(m_pHead));
        TYPE v = n->data;
        Unlink(n);
        return v;
    }
    TYPE RemoveTail()
    {
        CNode* n = Node(Pos(m_pTail));
        TYPE v = n->data;
        Unlink(n);
        return v;
    }
    POSITION AddHead(ARG_TYPE newElement) { return InsertNode(nullptr, m_pHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertNode(m_pTail, nullptr, newElement); }
    void AddHead(const CList* pNewList)
    {
        for (POSITION pos = pNewList->GetTailPosition(); pos;)
            AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(const CList* pNewList)
    {
        for (POSITION pos = pNewList->GetHeadPosition(); pos;)
            AddTail(pNewList->GetNext(pos));
    }
    void RemoveAll()
    {
        while (m_pHead)
            Unlink(m_pHead);
    }

    POSITION GetHeadPosition() const { return Pos(m_pHead); }
    POSITION GetTailPosition() const { return Pos(m_pTail); }
    // The element at rPosition; rPosition moves to the next (NULL after the tail).
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* n = Node(rPosition);
        rPosition = Pos(n->pNext);
        return n->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* n = Node(rPosition);
        rPosition = Pos(n->pNext);
        return n->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* n = Node(rPosition);
        rPosition = Pos(n->pPrev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* n = Node(rPosition);
        rPosition = Pos(n->pPrev);
        return n->data;
    }
    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddHead(newElement);
        CNode* n = Node(position);
        return InsertNode(n->pPrev, n, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddTail(newElement);
        CNode* n = Node(position);
        return InsertNode(n, n->pNext, newElement);
    }
    // The first element equal to searchValue after startAfter (from the head when NULL).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* n = startAfter ? Node(startAfter)->pNext : m_pHead;
        for (; n; n = n->pNext) {
            if (n->data == searchValue)
                return Pos(n);
        }
        return nullptr;
    }
    // The position of the nIndex-th element (0 = head), or NULL.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* n = m_pHead;
        while (nIndex--)
            n = n->pNext;
        return Pos(n);
    }

private:
    static POSITION Pos(CNode* n) { return reinterpret_cast<POSITION>(n); }
    CNode* Node(POSITION pos) const
    {
        // An empty list's GetHead, or a NULL position, is a caller's bug; fail loudly.
        if (!pos || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    POSITION InsertNode(CNode* prev, CNode* next, ARG_TYPE value)
    {
        CNode* n = new CNode { next, prev, value };
        (prev ? prev->pNext : m_pHead) = n;
        (next ? next->pPrev : m_pTail) = n;
        ++m_nCount;
        return Pos(n);
    }
    void Unlink(CNode* n)
    {
        (n->pPrev ? n->pPrev->pNext : m_pHead) = n->pNext;
        (n->pNext ? n->pNext->pPrev : m_pTail) = n->pPrev;
        --m_nCount;
        delete n;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

// Holds pointers it does not own; Serialize writes a count and each object (WriteObject).
class CObList : public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    using CList::CList;
    void Serialize(CArchive& ar) override;
};

class CPtrList : public CList<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    using CList::CList;
};

class CStringList : public CList<CString, const CString&> {
    DECLARE_SERIAL(CStringList)
public:
    using CList::CList;
    void Serialize(CArchive& ar) override;
};

// ---- maps
// -----------------------------------------------------------------------------------------

// The bucket hash. Specialise for a key type of your own, as with the framework.
template <class ARG_KEY> inline UINT HashKey(ARG_KEY key)
{
    if constexpr (std::is_pointer_v<ARG_KEY>)
        return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(key)) >> 4;
    else
        return static_cast<DWORD>(key) >> 4;
}

template <> inline UINT HashKey<LPCTSTR>(LPCTSTR key)
{
    UINT h = 0;
    if (!key)
        return 0;
    for (; *key; ++key)
        h = (h << 5) + h + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
    return h;
}

template <> inline UINT HashKey<const CString&>(const CString& key)
{
    return HashKey<LPCTSTR>(key.GetString());
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
public:
    // An entry as PGetFirstAssoc and PGetNextAssoc hand it out: read in place, nothing copied.
    struct CPair {
        const KEY key;
        VALUE value;

    protected:
        explicit CPair(ARG_KEY keyval)
            : key(keyval)
            , value()
        {
        }
    };

private:
    struct CAssoc : CPair {
        CAssoc(CAssoc* next, UINT hash, ARG_KEY keyval)
            : CPair(keyval)
            , pNext(next)
            , nHashValue(hash)
        {
        }
        CAssoc* pNext;
        UINT nHashValue; // the full hash; the bucket is nHashValue % table size
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) { }
    ~CMap() override { RemoveAll(); }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // Sets the bucket count (0 is taken as 1). On a map that already has entries they are
    // re-entered in their current map order.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        if (hashSize == 0)
            hashSize = 1;
        std::vector<CAssoc*> order;
        for (UINT b = 0; b < m_table.size(); ++b) {
            for (CAssoc* a = m_table[b]; a; a = a->pNext)
                order.push_back(a);
        }
        m_nHashTableSize = hashSize;
        m_table.assign(hashSize, nullptr);
        for (CAssoc* a : order) {
            CAssoc*& head = m_table[a->nHashValue % hashSize];
            a->pNext = head;
            head = a;
        }
    }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* a = Find(key);
        if (!a)
            return FALSE;
        rValue = a->value;
        return TRUE;
    }
    // The value for key, entered with a default value when missing.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* a = Find(key))
            return a->value;
        if (m_table.empty())
            InitHashTable(m_nHashTableSize);
        const UINT h = HashKey<ARG_KEY>(key);
        CAssoc*& head = m_table[h % m_nHashTableSize];
        head = new CAssoc(head, h, key);
        ++m_nCount;
        return head->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_table.empty())
            return FALSE;
        const UINT h = HashKey<ARG_KEY>(key);
        for (CAssoc** link = &m_table[h % m_nHashTableSize]; *link; link = &(*link)->pNext) {
            if ((*link)->key == key) {
                CAssoc* dead = *link;
                *link = dead->pNext;
                delete dead;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        // A large map's entries go in the order of their addresses: entered one after
        // another, they lie in that order on the heap, and freeing them in bucket order
        // jumped about it (100,000 entries of a large album took tens of milliseconds, most
        // of it waiting for memory).
        if (m_nCount >= kSortedRemoveCount) {
            std::vector<CAssoc*> all;
            all.reserve(static_cast<size_t>(m_nCount));
            for (CAssoc* head : m_table)
                for (CAssoc* a = head; a; a = a->pNext)
                    all.push_back(a);
            std::sort(all.begin(), all.end(), std::less<CAssoc*>());
            m_table.clear();
            m_nCount = 0;
            for (CAssoc* a : all)
                delete a;
            return;
        }
        for (CAssoc*& head : m_table) {
            while (head) {
                CAssoc* next = head->pNext;
                delete head;
                head = next;
            }
        }
        m_table.clear();
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    // The entry at rNextPosition; rNextPosition moves on (NULL after the last). Removing the
    // entry just returned is allowed.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        CAssoc* a = reinterpret_cast<CAssoc*>(rNextPosition);
        if (rNextPosition == BEFORE_START_POSITION) {
            a = nullptr;
            for (UINT b = 0; b < m_table.size() && !a; ++b)
                a = m_table[b];
        }
        if (!a)
            AfxThrowInvalidArgException();
        CAssoc* next = a->pNext;
        for (UINT b = a->nHashValue % m_nHashTableSize + 1; !next && b < m_table.size(); ++b)
            next = m_table[b];
        rNextPosition = reinterpret_cast<POSITION>(next);
        rKey = a->key;
        rValue = a->value;
    }

    // Every entry in map order (PGetFirstAssoc's), to f(const CPair&), with touch(const CPair&)
    // called on the entries a few buckets ahead of it, to ask early for memory f will read. The
    // buckets are walked straight, so an entry's place is not waited for to find the next
    // one's: a large map's entries lie all over the heap, and a walk through PGetNextAssoc
    // waits for each entry in turn before it knows where the next one lies. f may remove the
    // entry it is given; removing another, or adding one, may end or repeat the walk.
    template <class F, class Touch> void ForEachPair(F f, Touch touch) const
    {
        constexpr size_t kEntriesAhead = 16, kTouchAhead = 8;
        const size_t n = m_table.size();
        for (size_t b = 0; b < n; ++b) {
            if (b + kEntriesAhead < n)
                if (const CAssoc* ahead = m_table[b + kEntriesAhead])
                    __builtin_prefetch(ahead);
            if (b + kTouchAhead < n)
                for (const CAssoc* ahead = m_table[b + kTouchAhead]; ahead; ahead = ahead->pNext)
                    touch(static_cast<const CPair&>(*ahead));
            for (const CAssoc* a = m_table[b]; a;) {
                const CAssoc* next = a->pNext; // f may remove the entry it is given
                f(static_cast<const CPair&>(*a));
                a = next;
            }
        }
    }

    // The entries in the order GetNextAssoc gives them, in place: the first (null when the
    // map is empty), and the one after pAssoc (null after the last). Removing an entry other
    // than the one held, or adding one, may end or repeat the walk.
    CPair* PGetFirstAssoc() { return First(); }
    const CPair* PGetFirstAssoc() const { return First(); }
    CPair* PGetNextAssoc(const CPair* pAssoc) { return Next(pAssoc); }
    const CPair* PGetNextAssoc(const CPair* pAssoc) const { return Next(pAssoc); }

private:
    CAssoc* First() const
    {
        for (CAssoc* head : m_table)
            if (head)
                return head;
        return nullptr;
    }
    CAssoc* Next(const CPair* pAssoc) const
    {
        if (!pAssoc)
            AfxThrowInvalidArgException();
        const CAssoc* a = static_cast<const CAssoc*>(pAssoc);
        CAssoc* next = a->pNext;
        for (UINT b = a->nHashValue % m_nHashTableSize + 1; !next && b < m_table.size(); ++b)
            next = m_table[b];
        return next;
    }
    CAssoc* Find(ARG_KEY key) const
    {
        if (m_table.empty())
            return nullptr;
        const UINT h = HashKey<ARG_KEY>(key);
        for (CAssoc* a = m_table[h % m_nHashTableSize]; a; a = a->pNext) {
            if (a->key == key)
                return a;
        }
        return nullptr;
    }

    static constexpr INT_PTR kSortedRemoveCount = 4096; // RemoveAll frees in address order
    std::vector<CAssoc*> m_table; // empty until the first entry
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
};

// count, then key and value strings in map order
class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {
    DECLARE_SERIAL(CMapStringToString)
public:
    using CMap::CMap;
    void Serialize(CArchive& ar) override;
};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    using CMap::CMap;
};

class CMapStringToOb : public CMap<CString, LPCTSTR, CObject*, CObject*> {
    DECLARE_DYNAMIC(CMapStringToOb)
public:
    using CMap::CMap;
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    using CMap::CMap;
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    using CMap::CMap;
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    using CMap::CMap;
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
    DECLARE_DYNAMIC(CMapWordToOb)
public:
    using CMap::CMap;
};
