// core/field_templates.h
//
// Custom-field templates, from which new albums take their custom field names: "corva.fld"
// in the Data folder, a compound file with one root stream per template, named by the first
// 30 characters of the template's name and holding DWORD 0x10009 and a string array.
#pragma once

#include "platform/afx/collections.h"

CString FieldTemplatesPath();
// Makes the file (empty) when it does not exist; TRUE when it exists afterwards.
BOOL EnsureFieldTemplatesFile(LPCTSTR path);
void ListFieldTemplates(CStringArray& names);
// Destroys every template whose name is not in keep (exact comparison).
void DeleteFieldTemplatesExcept(const CStringArray& keep);
void SaveFieldTemplate(LPCTSTR name, const CStringArray& fieldNames);
BOOL LoadFieldTemplate(LPCTSTR name, CStringArray& fieldNames);
