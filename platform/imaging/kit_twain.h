// platform/imaging/kit_twain.h
//
// The imaging kit's scanner acquisition, in the shape of its TWAIN operations: one image,
// pages one by one, the sources' names, the source chooser, the acquisition properties and
// closing the connection. The scanners are SANE's (libsane): a source is a SANE device, its
// name is the device name; SANE_CONFIG_DIR chooses the backends as SANE documents. There is
// no source's own dialog: an acquisition scans with the properties last applied.
//
// Result codes: KIT_TWAIN_SUCCESS, or one of the kit's TWAIN error codes below.
//
// Threads: every call takes one process-wide lock; SANE is driven from one thread at a time.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/kernel/kernel.h"

constexpr int KIT_TWAIN_SUCCESS = 1;
constexpr int KIT_TWAIN_ERROR_NO_MANAGER = -79; // SANE could not be started
constexpr int KIT_TWAIN_ERROR_FAILURE = -80;
constexpr int KIT_TWAIN_ERROR_NO_MEMORY = -81;
constexpr int KIT_TWAIN_ERROR_NO_SOURCE = -82; // no device, or the named one is missing
constexpr int KIT_TWAIN_ERROR_BUSY = -83;
constexpr int KIT_TWAIN_ERROR_SOURCE = -84; // the device reported a fault (jam, cover, I/O)
constexpr int KIT_TWAIN_ERROR_CAPABILITY = -85;
constexpr int KIT_TWAIN_ERROR_COMBINATION = -86;
constexpr int KIT_TWAIN_ERROR_RANGE = -87;
constexpr int KIT_TWAIN_ERROR_SEQUENCE = -88;
constexpr int KIT_TWAIN_ERROR_DESTINATION = -89;
constexpr int KIT_TWAIN_CANCELLED = -90;

// Acquisition flags of KitTwainAcquireMulti: pages come from the document feeder when the
// source has one (else one page from the glass).
constexpr DWORD KIT_TWAIN_FEEDER = 0x0001;

// What KitTwainSetProperties takes.
constexpr DWORD KIT_TWAIN_SET_SOURCE = 0x0010; // identity texts and source name
constexpr DWORD KIT_TWAIN_SET_VALUES = 0x0020; // pixel type to orientation

// The acquisition properties. -1 (brightness and contrast 2000) leaves a value to the source.
struct KitTwainProperties {
    char Manufacturer[36];
    char ProductFamily[36];
    char ProductName[36];
    char SourceName[36]; // empty: the chosen or first source
    DWORD Reserved;
    int PixelType; // 0 line art, 1 grey, 2 palettized colour, 3 true colour
    int Bits; // per colour plane
    int Resolution; // dots per inch
    int XPos, YPos, Width, Height; // the scan frame in 1/1440 inch
    int Brightness; // -1000..1000
    int Contrast;
    int Orientation; // 0 as scanned, 1 turned 90 degrees, 2 180, 3 270
    int Words[2];
};

// Called once per page; the page is in the bitmap given to KitTwainAcquireMulti, and belongs
// to the callback (free it there). Answer 1 for the next page, 0 to stop.
using KitTwainPageCallback = int (*)(KitBitmap* page, void* data);
// Called once per source name, in the order SANE lists the devices.
using KitTwainSourceCallback = void (*)(const char* name, void* data);

// One page from the current source into bitmap (its old data is not freed).
int KitTwainAcquire(HWND window, KitBitmap* bitmap);
// Pages until the feeder is empty (or one page), each handed to callback.
int KitTwainAcquireMulti(
    HWND window, KitBitmap* bitmap, DWORD flags, KitTwainPageCallback callback, void* data);
int KitTwainEnumSources(HWND window, KitTwainSourceCallback callback, void* data);
// A small modal list of the sources owned by window; the chosen one becomes current.
int KitTwainSelectSource(HWND window);
int KitTwainSetProperties(HWND window, const KitTwainProperties* properties, DWORD what);
// The properties in force for the current source (values left to the source as -1).
int KitTwainGetProperties(KitTwainProperties* properties);

// Applied values that the device of the last acquisition did not take as asked: it has no
// such option, or the value lies outside what it offers. The scan goes on with the device's
// own value.
constexpr DWORD KIT_TWAIN_DECLINED_PIXEL_TYPE = 0x01;
constexpr DWORD KIT_TWAIN_DECLINED_BITS = 0x02;
constexpr DWORD KIT_TWAIN_DECLINED_RESOLUTION = 0x04;
constexpr DWORD KIT_TWAIN_DECLINED_AREA = 0x08;
constexpr DWORD KIT_TWAIN_DECLINED_BRIGHTNESS = 0x10;
constexpr DWORD KIT_TWAIN_DECLINED_CONTRAST = 0x20;
// The declined values of the last acquisition (0 when all were taken, or before any) and the
// values the device scanned with (-1 where the device has no such option; brightness and
// contrast on -1000..1000, 2000 without the option).
int KitTwainGetDeclined(DWORD* declined, KitTwainProperties* used);
// Ends the SANE connection; the next call starts it again.
int KitTwainClose(HWND window);

// The source chooser's list box (its OK is IDOK).
constexpr int KIT_TWAIN_SOURCE_LIST = 1000;
