// fuzz/imagewindow/property_set_seeds.cpp
//
// Writes stored property sets made by our own writer into the folder it is given: an empty
// set, one of every kind in each collection, colliding keys, and nesting.
#include "fuzz/seed_registry.h"
#include "platform/ole/com_ptr.h"
#include "property_set/property_set.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds property sets through their setters and saves each one's serialized bytes as a file. Save
// asks for the size first, and writes nothing when the set cannot be serialized or the file cannot
// be opened; MakeSeeds returns 0 even then. The set of all kinds is used again inside the nested
// seed, so a kind added where it is filled reaches both files.
void Save(const std::string& folder, const char* name, IPropertySet* set)
{
    std::vector<BYTE> bytes(set->GetSaveSize());
    if (!set->SaveToMemory(bytes.data(), static_cast<DWORD>(bytes.size())))
        return;
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

ComPtr<IPropertySet> NewSet()
{
    ComPtr<IPropertySet> set;
    CreatePropertySet(set.GetAddressOf());
    return set;
}

// inner may be null, as for id 2 of the nested seed. The new value is handed to outer and not
// deleted here.
void Nest(IPropertySet* outer, WORD id, IPropertySet* inner)
{
    PropertyValue* v = new PropertyValue;
    v->SetPropertySet(inner);
    outer->SetValueById(id, v);
}

int MakeSeeds(const std::string& folder)
{
    const ComPtr<IPropertySet> empty = NewSet();
    Save(folder, "empty", empty.Get());

    const ComPtr<IPropertySet> all = NewSet();
    const BYTE block[] = { 0, 1, 2, 3, 0xFF };
    all->SetStringById(1, "text", -1);
    // The top bit is set here and in the 16-bit value below, so a signed reading would show:
    // 0xBEEF is 48879 unsigned but -16657 signed.
    all->SetUInt32ById(2, 0xDEADBEEF);
    all->SetBoolById(3, TRUE);
    all->SetUInt16ById(4, 0xBEEF);
    all->SetUInt8ById(5, 7);
    all->SetInt64ById(6, 1, 2);
    all->SetBinaryById(7, block, sizeof block);
    all->SetDoubleById(8, 2.5);
    all->SetFloatById(9, 0.5f);
    // Two kinds of empty entry: a null pointer, then a value left as constructed.
    all->SetValueById(10, nullptr);
    all->SetValueById(11, new PropertyValue);
    all->SetInt8ByName("i8", -1);
    all->SetInt16ByName("i16", -2);
    all->SetInt32ByName("i32", -3);
    all->SetIntByName("int", -4);
    all->SetUIntByName("uint", 5);
    all->SetStringByName("Title", "Holidays", -1);
    all->SetBinaryByName("blob", block, sizeof block);
    all->Append(nullptr);
    PropertyValue* listed = new PropertyValue;
    listed->SetText("list", 4);
    all->Append(listed);
    Save(folder, "all_kinds", all.Get());

    const ComPtr<IPropertySet> colliding = NewSet();
    // Divided by 17, the ids 1, 18 and 35 leave 1, while 0, 17 and 65535 leave 0. The cast stores
    // 65535 as 255.
    for (WORD id : { 1, 18, 35, 0, 17, 0xFFFF })
        colliding->SetUInt8ById(id, static_cast<BYTE>(id));
    for (const char* name : { "Speed", "Title", "Zoom" })
        colliding->SetBoolByName(name, TRUE);
    Save(folder, "colliding", colliding.Get());

    const ComPtr<IPropertySet> nested = NewSet();
    Nest(nested.Get(), 1, all.Get());
    Nest(nested.Get(), 2, nullptr);
    const ComPtr<IPropertySet> deeper = NewSet();
    // This makes three levels: deeper holds nested at id 3, which holds the full set at id 1 and
    // the null one at id 2.
    Nest(deeper.Get(), 3, nested.Get());
    Save(folder, "nested", deeper.Get());
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagewindow_property_set", MakeSeeds);
