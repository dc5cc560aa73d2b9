// imageedit/stamp_frame_functions.h
//
// The property ids of the stamp (1600) and frame (1610) functions, shared with their dialogs
// and the tests, and what a run outside the editor tells the stamp about its image. Values
// are 32-bit integers unless the comment says otherwise.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

constexpr WORD PID_STAMP_IS_TEXT = 105; // boolean; false: a picture stamp
constexpr WORD PID_STAMP_TEXT = 106; // binary, 80 bytes: 3 x 0, colour, background, LOGFONT
constexpr WORD PID_STAMP_TEMPLATE = 107; // text: the stamp text with its fields
constexpr WORD PID_STAMP_PICTURE = 108; // binary, 8 bytes: 0, transparent colour
constexpr WORD PID_STAMP_PATH = 109; // text: the stamp picture
constexpr WORD PID_STAMP_PLACEMENT = 110; // binary, 44 bytes: StampPlacement
constexpr WORD PID_FRAME_KIND = 111;
constexpr WORD PID_FRAME_FILL = 112;
constexpr WORD PID_FRAME_BAND_WIDTH = 113;
constexpr WORD PID_FRAME_IMAGE = 114; // text, stored with its terminating zero
constexpr WORD PID_FRAME_INNER_STYLE = 115;
constexpr WORD PID_FRAME_OUTER_STYLE = 116;
constexpr WORD PID_FRAME_INNER_WIDTH = 117;
constexpr WORD PID_FRAME_OUTER_WIDTH = 118;
constexpr WORD PID_FRAME_GRADIENT_STEPS = 119;
constexpr WORD PID_FRAME_GRADIENT_STYLE = 120;
constexpr WORD PID_FRAME_PAIR_INDEX = 121;
constexpr WORD PID_FRAME_EXTRA_COLOR = 122;
constexpr WORD PID_FRAME_INNER_LEFT = 127; // 127..130: left, top, right, bottom
constexpr WORD PID_FRAME_LEFT_MARKERS = 131; // 131..134: binary, 4 bytes a marker, for the
constexpr WORD PID_FRAME_EXTRA_WORD = 135; //   left, top, right and bottom edges
constexpr WORD PID_FRAME_COLOR = 136;
constexpr WORD PID_FRAME_OUTER_SHADOW = 137;
constexpr WORD PID_FRAME_OUTER_HIGHLIGHT = 138;
constexpr WORD PID_FRAME_INNER_SHADOW = 139;
constexpr WORD PID_FRAME_INNER_HIGHLIGHT = 140;
constexpr WORD PID_FRAME_LEFT_COUNT = 141; // 141..144: the number of markers of each edge
constexpr WORD PID_FRAME_STRETCH = 145; // boolean stored as an integer

constexpr DWORD kStampTextBlockSize = 80;
constexpr DWORD kStampPictureBlockSize = 8;
constexpr DWORD kFrameMaxMarkers = 4096; // per edge; more in stored settings are dropped

class CParamBag;
class CBatchItem;

// What a run outside the editor knows of the image a stamp is drawn on. The batch processor
// registers a reader; in the editor (no bag) the running number is 0 and only the special
// fields are expanded.
struct StampRunInfo {
    DWORD increment = 0; // the running number of the image in the run
    BOOL albumDocument = FALSE; // the image belongs to an album document
    CString albumName;
    CString currentFile; // the file the work item holds now, for its file fields
};
using StampRunReader = BOOL (*)(CParamBag* bag, CBatchItem* item, StampRunInfo* info);
void SetStampRunReader(StampRunReader reader);
