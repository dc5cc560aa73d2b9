// fuzz/imagewindow/property_set_fuzzer.cpp
//
// The readers of the stored property set form over arbitrary bytes. The stream reader and
// the memory reader must agree on every input (same success, same contents kept); what
// either reads, the writers must write at the size they announce, and the readers must read
// that back to an equal set. The named values are also read through the property bag.
#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/ole/property_bag.h"
#include "platform/win32/kernel/kernel.h"
#include "property_set/property_set.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

ComPtr<IStream> StreamOver(const BYTE* data, size_t size)
{
    ComPtr<IStream> stream;
    Check(SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf())));
    ULONG written = 0;
    if (size)
        stream->Write(data, static_cast<ULONG>(size), &written);
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

void ReadThroughBag(IPropertySet* set)
{
    ComPtr<IPropertyBag> bag;
    Check(SUCCEEDED(
        set->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(bag.GetAddressOf()))));
    CString name;
    PropertyValue* v;
    for (POSITION pos = set->GetFirstNamePosition(); pos;) {
        set->GetNextByName(pos, name, v);
        const std::u16string wide = glimmora::os::WideFromUtf8(name.GetString());
        VARIANT var;
        VariantInit(&var);
        if (SUCCEEDED(bag->Read(wide.c_str(), &var, nullptr)))
            VariantClear(&var);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    ComPtr<IPropertySet> fromStream;
    ComPtr<IPropertySet> fromMemory;
    Check(SUCCEEDED(CreatePropertySet(fromStream.GetAddressOf())));
    Check(SUCCEEDED(CreatePropertySet(fromMemory.GetAddressOf())));

    const HRESULT hr = fromStream->Load(StreamOver(data, size).Get());
    // Exactly the input's bytes, so that a read past them is a sanitizer report.
    std::vector<BYTE> exact(data, data + size);
    const BYTE* cursor = exact.data();
    const BOOL ok = fromMemory->LoadFromMemoryAt(&cursor, exact.data() + exact.size());
    Check((hr == S_OK) == (ok != FALSE));
    Check(cursor >= exact.data() && cursor <= exact.data() + exact.size());
    Check(SamePropertySet(fromStream.Get(), fromMemory.Get()));

    ReadThroughBag(fromStream.Get());
    if (ok) {
        // What was read is written at the announced size and reads back the same.
        const DWORD saveSize = fromMemory->GetSaveSize();
        std::vector<BYTE> saved(saveSize);
        Check(fromMemory->SaveToMemory(saved.data(), saveSize));
        const ComPtr<IStream> out = StreamOver(nullptr, 0);
        Check(fromMemory->Save(out.Get()) == S_OK);
        ULARGE_INTEGER end {};
        LARGE_INTEGER zero {};
        out->Seek(zero, STREAM_SEEK_CUR, &end);
        Check(end.QuadPart == saveSize);

        const auto again = ComPtr<IPropertySet>::Adopt(fromMemory->Clone());
        Check(again != nullptr);
        again->Clear();
        Check(again->LoadFromMemory(saved.data(), saveSize));
        Check(SamePropertySet(again.Get(), fromMemory.Get()));
    }
    return 0;
}
