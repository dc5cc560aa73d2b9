// imageedit/internal/one_value_function.h
//
// COneValueFunction: the image function of one integer parameter, stored under one property
// id, clamped before use and run through one kit call; shared by the colour and filter
// families, whose single-level functions differ only in those five pieces.
#pragma once

#include "imageedit/internal/function_parameters.h"
#include "imageedit/internal/image_function_base.h"

// Clamp takes a copy of the stored value into the range the kit takes (the stored value
// stays); a clamped value equal to Neutral changes nothing, so no kit call is made.
template <WORD Id, int Default, int (*Clamp)(int), int (*Run)(KitBitmap*, int), int Neutral = -1>
class COneValueFunction : public CImageFunction {
public:
    struct Params {
        int value = Default;
    };
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        const int v = Clamp(m_params.value);
        if (v == Neutral)
            return S_OK;
        return KitResult(Run(b, v));
    }
    void LoadParameters(IPropertySet* s) override
    {
        function_parameters::LoadInt(s, Id, m_params.value);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        function_parameters::SaveInt(s, Id, m_params.value);
    }
};
