// imagefile/acquisition/twain_acquisition.h
//
// Getting pictures from the TWAIN source through the imaging kit: one image (with the
// advanced dialog first when asked), choosing the source, the sources' names, and the error
// box. The batch acquisition that hands pages to a batch run lives with the batch layer.
#pragma once

#include "imagefile/acquisition/twain_settings.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

struct KitTwainProperties;

inline constexpr int kTwainAdvancedCancelled = -256;
// Missing resolutions of acquired pages.
inline constexpr LONG kTwainDefaultDpi = 150;

// 1 with a new bitmap in *out (free it with FreeBitmap); -2 without out; -256 when the
// advanced dialog was cancelled; 0 when the acquisition was cancelled (no message); a kit
// code after the error box otherwise.
int AcquireFromTwain(HWND window, KitBitmap** out, BOOL advanced);
// 1 chosen, 0 cancelled, a negative code after the error box.
int SelectTwainSource(HWND window);
// The sources' names into list (emptied first); their count, or -2 without a window or list.
int EnumTwainSources(HWND window, CStringList* list);
// The stop box "Scanner error": string 513, then the text on a line of its own when given.
void ShowTwainError(HWND window, LPCTSTR text);

// "From Scanner..." of a document: one image, then the save dialog on it starting in folder.
void AcquireOneForDocument(HWND owner, LPCTSTR folder);

// The record as the kit takes it, field by field, and back.
void TwainSettingsToKit(const TwainSettings& settings, KitTwainProperties& properties);
void TwainSettingsFromKit(const KitTwainProperties& properties, TwainSettings& settings);
// The record's source and acquisition values become the kit's for every later scan.
void ApplyTwainSettings(HWND window, const TwainSettings& settings);
// What the last scan's device did not take of the applied values, one line each ("\r\n"
// after each), with the value it scanned with instead; empty when it took them all.
CString DescribeDeclinedTwainValues();
// Resolutions of 0 or less become 150 dpi.
void FixTwainResolution(KitBitmap* bitmap);
