// player/engine/show_database.h
//
// The player's read-only layer over the storage engine: CShowDatabase opens one show (a
// ".kds" file, or a container appended to a program file at its offset) and its tables by
// name; CShowTable is a cursor over a table whose field values come out as PropertyValue
// records (the property set's tagged value); EntityInfo describes one slide as T_ENTITY
// holds it. Everything read here is outside data: values are copied out of the engine, and
// a stream value is handed on only as a reference for a bounded reader.
#pragma once

#include "player/engine/token_registry.h"

#include "show/player_image.h"

#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/guid.h"
#include "platform/ole/unknown.h"
#include "platform/win32/kernel/kernel.h"
#include "property_set/property_value.h"

struct IShowTable;

extern const IID IID_IShowDatabase; // {A1579242-BB19-4D74-8257-5B69D74E7B08}
extern const IID IID_IShowTable; // {792A3862-97B9-4D22-BD2C-2E92CC168271}

struct EntityFileInfo {
    CString path;
    DWORD size = 0;
    ULONGLONG created = 0; // never stored in a show
    ULONGLONG modified = 0;
    ULONGLONG accessed = 0; // never stored in a show
    // Same path (ignoring case), same times, and this size 0 or both sizes equal.
    BOOL SameFile(const EntityFileInfo& other) const;
};

struct EntityDataInfo {
    CString caption;
    CString soundPath;
};

struct EntityInfo {
    explicit EntityInfo(ULONGLONG id = 0)
        : recordId(id)
    {
    }
    void Clear() { *this = EntityInfo(); }
    // A caption token "Entity.<group>.<field>" (any case) as text: FALSE for a token that
    // is not an entity's; any other entity token is answered, unknown ones with nothing
    // (entity_tokens.cpp).
    BOOL ResolveToken(const TokenParts& parts, CString& value) const;

    ULONGLONG recordId = 0;
    EntityFileInfo file;
    EntityImageInfo image;
    EntityDataInfo data;
};

struct IShowDatabase : IUnknown {
    // E_INVALIDARG for a null path; E_FAIL when open already or when the engine cannot open
    // the file (its own detail code is not passed on).
    STDMETHOD(Open)(LPCSTR path, DWORD access, DWORD containerOffset) PURE;
    STDMETHOD(Close)() PURE;
    // E_INVALIDARG for a null name or output; E_FAIL when closed; the engine's failure for a
    // missing table. The cursor stands on the table's first record.
    STDMETHOD(OpenTable)(LPCSTR name, IShowTable** table) PURE;
    STDMETHOD(Reserved)(DWORD argument) PURE; // E_NOTIMPL

protected:
    virtual ~IShowDatabase() = default;
};
template <> inline constexpr const IID* kInterfaceId<IShowDatabase> = &IID_IShowDatabase;

struct IShowTable : IUnknown {
    // steps >= 1 moves on, steps <= 0 back by -steps; S_FALSE when the cursor met the end.
    STDMETHOD(Move)(LONG steps, DWORD* moved) PURE;
    STDMETHOD(MoveFirst)() PURE;
    STDMETHOD(MoveLast)() PURE;
    // E_INVALIDARG for id 0 (without moving); TRUE when the cursor now stands on the record,
    // FALSE when there is none (the cursor stays).
    STDMETHOD(Seek)(ULONGLONG id) PURE;
    STDMETHOD_(DWORD, GetCount)() PURE;
    STDMETHOD_(DWORD, GetPosition)() PURE;
    STDMETHOD(Clone)(IShowTable** table) PURE;
    STDMETHOD(GetRecordId)(ULONGLONG* id) PURE;
    // Kinds out: 1 text (UTF-8), 2 32-bit, 3 stream reference (IPageStream, extra = the
    // stream's length), 9 64-bit, 10 byte block. A failure leaves value as it was.
    STDMETHOD(GetValue)(LPCSTR field, PropertyValue* value) PURE;
    // Reads the slide's fields in order; the first failing one ends the reading with its code
    // and the fields read before it stay.
    STDMETHOD(ReadEntity)(EntityInfo* entity) PURE;

protected:
    virtual ~IShowTable() = default;
};
template <> inline constexpr const IID* kInterfaceId<IShowTable> = &IID_IShowTable;

// A new closed show database with one reference.
HRESULT CreateShowDatabase(IShowDatabase** database);
