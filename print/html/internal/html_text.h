// print/html/internal/html_text.h
//
// The bits of text the gallery's pages are spelled with, shared by the page writer
// (html_page_writer.cpp, which defines them) and the generator's run (html_generator.cpp).
#pragma once

#include "platform/afx/cstring.h"

namespace html_text {

// The line end of every page.
extern const char kCrLf[];
// Text for a single- or double-quoted script string: quotes, backslashes and '<' as octal
// escapes, so no file name can end the string or the script element.
CString ScriptText(LPCTSTR text);
// A number in decimal.
CString Number(unsigned long value);
CString SignedNumber(long value);

} // namespace html_text
