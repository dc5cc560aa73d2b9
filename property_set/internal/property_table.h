// property_set/internal/property_table.h
//
// CPropertyTable: the hash map from a key (16-bit id or name) to a PropertyValue pointer that
// a property set keeps twice. Its layout is fixed because the stored form lists entries in
// its enumeration order:
//
//   buckets     17, allocated at the first insertion, freed when the table becomes empty
//   bucket      Traits::Hash(key) % 17
//   chain       newest association first; replacing a key's value keeps its place
//   enumeration bucket 0 to 16, each chain from its head
//   storage     associations come from blocks of 10 and return to a free list
//
// The table owns its values: replacing, removing and RemoveAll delete them. Nothing here
// throws; an allocation failure is reported as false.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"
#include "property_set/property_value.h"

#include <new>

template <class Traits> class CPropertyTable {
public:
    using Key = typename Traits::Key; // as stored
    using ArgKey = typename Traits::ArgKey; // as looked up

    static constexpr UINT kBuckets = 17;
    static constexpr int kBlockSize = 10;

    CPropertyTable() = default;
    ~CPropertyTable() { RemoveAll(); }
    CPropertyTable(const CPropertyTable&) = delete;
    CPropertyTable& operator=(const CPropertyTable&) = delete;

    INT_PTR GetCount() const { return m_nCount; }

    // The association's value slot for key, or null when the key is absent.
    PropertyValue** Lookup(ArgKey key) const
    {
        CAssoc* a = Find(key);
        return a ? &a->pValue : nullptr;
    }

    // Stores pValue under key, deleting the value it replaces. On failure (no memory for a
    // new association or key) pValue is deleted and false returned.
    bool Set(ArgKey key, PropertyValue* pValue)
    {
        if (CAssoc* a = Find(key)) {
            if (a->pValue != pValue)
                delete a->pValue;
            a->pValue = pValue;
            return true;
        }
        if (!m_pBuckets) {
            m_pBuckets = new (std::nothrow) CAssoc*[kBuckets]();
            if (!m_pBuckets) {
                delete pValue;
                return false;
            }
        }
        CAssoc* a = NewAssoc();
        if (!a || !Traits::Assign(a->key, key)) {
            if (a)
                FreeAssoc(a);
            delete pValue;
            return false;
        }
        const UINT bucket = Traits::Hash(key) % kBuckets;
        a->nBucket = bucket;
        a->pValue = pValue;
        a->pNext = m_pBuckets[bucket];
        m_pBuckets[bucket] = a;
        ++m_nCount;
        return true;
    }

    // Unlinks key's association and hands its value out (null when the key was absent and
    // false is returned).
    bool Detach(ArgKey key, PropertyValue*& rpValue)
    {
        rpValue = nullptr;
        if (!m_pBuckets)
            return false;
        for (CAssoc** link = &m_pBuckets[Traits::Hash(key) % kBuckets]; *link;
             link = &(*link)->pNext) {
            if (Traits::Equal((*link)->key, key)) {
                CAssoc* dead = *link;
                *link = dead->pNext;
                rpValue = dead->pValue;
                FreeAssoc(dead);
                GLIMMORA_ASSERT(m_nCount > 0);
                if (--m_nCount == 0)
                    FreeStorage();
                return true;
            }
        }
        return false;
    }

    void RemoveAll()
    {
        if (m_pBuckets) {
            for (UINT b = 0; b < kBuckets; ++b) {
                for (CAssoc* a = m_pBuckets[b]; a; a = a->pNext) {
                    delete a->pValue;
                    Traits::Release(a->key);
                }
            }
        }
        m_nCount = 0;
        FreeStorage();
    }

    POSITION GetStartPosition() const { return m_nCount ? BEFORE_START_POSITION : nullptr; }

    // The association at rPosition; rPosition moves to the next one in enumeration order.
    // False (and nothing moves) for a null position.
    bool GetNext(POSITION& rPosition, const Key*& rpKey, PropertyValue*& rpValue) const
    {
        rpKey = nullptr;
        rpValue = nullptr;
        CAssoc* a = reinterpret_cast<CAssoc*>(rPosition);
        if (rPosition == BEFORE_START_POSITION) {
            a = nullptr;
            for (UINT b = 0; m_pBuckets && b < kBuckets && !a; ++b)
                a = m_pBuckets[b];
        }
        if (!a) {
            rPosition = nullptr;
            return false;
        }
        GLIMMORA_ASSERT(a->nBucket < kBuckets && m_pBuckets);
        CAssoc* next = a->pNext;
        for (UINT b = a->nBucket + 1; !next && b < kBuckets; ++b)
            next = m_pBuckets[b];
        rPosition = reinterpret_cast<POSITION>(next);
        rpKey = &a->key;
        rpValue = a->pValue;
        return true;
    }

private:
    struct CAssoc {
        CAssoc* pNext;
        UINT nBucket;
        Key key;
        PropertyValue* pValue;
    };
    struct CBlock {
        CBlock* pNext;
        CAssoc assocs[kBlockSize];
    };

    CAssoc* Find(ArgKey key) const
    {
        if (!m_pBuckets)
            return nullptr;
        for (CAssoc* a = m_pBuckets[Traits::Hash(key) % kBuckets]; a; a = a->pNext) {
            if (Traits::Equal(a->key, key))
                return a;
        }
        return nullptr;
    }

    CAssoc* NewAssoc()
    {
        if (!m_pFreeList) {
            CBlock* block = new (std::nothrow) CBlock();
            if (!block)
                return nullptr;
            block->pNext = m_pBlocks;
            m_pBlocks = block;
            for (int i = kBlockSize - 1; i >= 0; --i) {
                block->assocs[i].pNext = m_pFreeList;
                m_pFreeList = &block->assocs[i];
            }
        }
        CAssoc* a = m_pFreeList;
        m_pFreeList = a->pNext;
        a->pNext = nullptr;
        a->key = Key();
        a->pValue = nullptr;
        return a;
    }

    void FreeAssoc(CAssoc* a)
    {
        Traits::Release(a->key);
        a->pValue = nullptr;
        a->pNext = m_pFreeList;
        m_pFreeList = a;
    }

    // Buckets, blocks and the free list; only when no association is in use.
    void FreeStorage()
    {
        GLIMMORA_ASSERT(m_nCount == 0);
        delete[] m_pBuckets;
        m_pBuckets = nullptr;
        while (m_pBlocks) {
            CBlock* next = m_pBlocks->pNext;
            delete m_pBlocks;
            m_pBlocks = next;
        }
        m_pFreeList = nullptr;
    }

    CAssoc** m_pBuckets = nullptr; // kBuckets chain heads, or null before the first insertion
    CBlock* m_pBlocks = nullptr; // every block allocated, newest first
    CAssoc* m_pFreeList = nullptr; // unused associations of those blocks
    INT_PTR m_nCount = 0; // associations in the chains
};

// Ids: the bucket comes from the 32-bit word that holds the id in both halves.
struct PropertyIdTraits {
    using Key = WORD;
    using ArgKey = WORD;
    static UINT Hash(WORD id) { return static_cast<DWORD>(id) * 0x10001u; }
    static bool Equal(WORD a, WORD b) { return a == b; }
    static bool Assign(WORD& rKey, WORD id)
    {
        rKey = id;
        return true;
    }
    static void Release(WORD&) { }
};

// Names: owned NUL-terminated copies, compared byte for byte, hashed as the framework hashes
// strings (h = h * 33 + c).
struct PropertyNameTraits {
    using Key = char*;
    using ArgKey = LPCSTR;
    static UINT Hash(LPCSTR name) { return HashKey<LPCTSTR>(name); }
    static bool Equal(const char* a, LPCSTR b);
    static bool Assign(char*& rKey, LPCSTR name);
    static void Release(char*& rKey)
    {
        delete[] rKey;
        rKey = nullptr;
    }
};
