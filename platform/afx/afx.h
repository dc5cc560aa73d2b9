// platform/afx/afx.h
//
// The framework's data classes in one include: CObject and run-time classes, CString,
// exceptions, CFile/CMemFile, CArchive and the collections.
#pragma once

#include "platform/afx/archive.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"
#include "platform/afx/object.h"
