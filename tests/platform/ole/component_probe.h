// tests/platform/ole/component_probe.h
//
// The one interface and class of libComponentProbe.so, the small in-process server the
// component runtime's tests register, create by class identifier and unload.
#pragma once

#include "platform/ole/unknown.h"

// {6A0C1E52-3B1D-4F7A-9C2E-1D5B7E9A0C41}
inline constexpr CLSID CLSID_ComponentProbe
    = { 0x6A0C1E52, 0x3B1D, 0x4F7A, { 0x9C, 0x2E, 0x1D, 0x5B, 0x7E, 0x9A, 0x0C, 0x41 } };
// {6A0C1E53-3B1D-4F7A-9C2E-1D5B7E9A0C41}
inline constexpr IID IID_IComponentProbe
    = { 0x6A0C1E53, 0x3B1D, 0x4F7A, { 0x9C, 0x2E, 0x1D, 0x5B, 0x7E, 0x9A, 0x0C, 0x41 } };
// {6A0C1E54-3B1D-4F7A-9C2E-1D5B7E9A0C41}: a class the probe's factory table does not hold
inline constexpr CLSID CLSID_ComponentProbeMissing
    = { 0x6A0C1E54, 0x3B1D, 0x4F7A, { 0x9C, 0x2E, 0x1D, 0x5B, 0x7E, 0x9A, 0x0C, 0x41 } };

struct IComponentProbe : public IUnknown {
    // 42, and the number of probe objects alive in the module.
    STDMETHOD(Answer)(LONG* plAnswer, LONG* plAlive) PURE;

protected:
    ~IComponentProbe() = default;
};
