// print/internal/decimal_text.h
//
// A whole number as the decimal text the contact sheets put into file names and template
// values.
#pragma once

#include "platform/afx/cstring.h"

inline CString DecimalText(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}
