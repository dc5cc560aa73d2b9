// print/printer_settings.h
//
// What printing knows about printers: the installed printers with the default one, each
// printer's capabilities as its driver lists them, the printer choice of a job with its
// device mode (stored in a settings section), and the page that layouts work with. Paper
// sizes are 0.1 mm as device modes keep them; pages are twips.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/spool/spool.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The page of the current printer: portrait width and height in twips (not exchanged for
// landscape), and an information context when one was asked for (the asker deletes it).
struct PageInfo {
    HDC hdc;
    LONG width;
    LONG height;
    BOOL landscape;
};

// The pages to print. Mode 1: pages first to last (1-based; last 0 = to the end); any other
// mode, all pages.
struct PageRange {
    DWORD mode;
    DWORD first;
    DWORD last;
    // Whether the page of index i (from 0) prints.
    bool Includes(DWORD i) const
    {
        return mode != 1 || (first <= i + 1 && (last == 0 || i < last));
    }
};

constexpr DWORD PRINTER_SETTINGS_CHECKED = 0x1; // the device mode went through the driver
constexpr DWORD PRINTER_SETTINGS_FOLLOW_DEFAULT = 0x10000;

// The bin's name, else "Paper source #<id>"; buffer holds 24 characters.
void PaperSourceName(WORD bin, char buffer[24]);
// The standard paper's size in 0.1 mm; Letter for an unknown id.
SIZE PaperSizeDimensions(WORD paper);
// The standard paper's name, else "Paper size #<id> (<w> x <h> mm)"; buffer of 64.
void PaperSizeName(WORD paper, char buffer[64], LONG width, LONG height);
// The paper of a device mode (its own length and width, else its paper's, else Letter).
SIZE DevModePaperDimensions(const DEVMODEA* mode);
// The device mode printing starts from when a driver gives none (148 bytes).
void MakeDefaultDevMode(LPCSTR device, DEVMODEA* buffer);
// Copies the fields set in source that the printer knows (its DC_FIELDS) into target.
void MergeDevModeFields(DEVMODEA* target, const DEVMODEA* source, DWORD printerFields);

// A device mode in its own buffer of dmSize + dmDriverExtra bytes (or more).
using DevModeBuffer = std::vector<BYTE>;
inline DEVMODEA* AsDevMode(DevModeBuffer& b)
{
    return b.empty() ? nullptr : reinterpret_cast<DEVMODEA*>(b.data());
}
inline const DEVMODEA* AsDevMode(const DevModeBuffer& b)
{
    return b.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(b.data());
}

class PrinterInfo {
public:
    explicit PrinterInfo(std::string name);

    BOOL LoadDetails(HANDLE printer);
    // Reads every capability group that is not read yet.
    void LoadCapabilities();
    // A new device mode built by the driver from input (of this or another printer) or from
    // the printer's own; an empty buffer when the driver refused it or its dialog was cancelled.
    DevModeBuffer BuildDevMode(HWND owner, const DEVMODEA* input, BOOL prompt, BOOL advanced);
    BOOL GetPaperDimensions(WORD paper, SIZE* size);
    void AttributesText(CString& out) const;

    std::string name;
    std::string port;
    std::string server;
    std::string share;
    std::string driver;
    std::string comment;
    std::string location;
    std::string printProcessor;
    std::string dataType;
    std::string parameters;
    DWORD enumAttributes = 0; // level 4
    DWORD attributes = 0; // PRINTER_INFO_2
    DWORD status = 0;
    DWORD averagePpm = 0;
    bool detailsRead = false;
    DevModeBuffer ownDevMode; // PRINTER_INFO_2's, or empty

    bool generalRead = false;
    bool generalAvailable = false;
    DWORD fields = 0;
    int devModeSize = 148;
    int driverExtra = 0;
    int maxCopies = 0;
    int orientation = 0;
    SIZE minExtent {};
    SIZE maxExtent {};

    bool binsRead = false;
    std::vector<WORD> binIds;
    std::vector<std::string> binNames;

    bool papersRead = false;
    std::vector<WORD> paperIds;
    std::vector<std::string> paperNames;
    std::vector<POINT> paperSizes;

    bool resolutionsRead = false;
    std::vector<POINT> resolutions;

private:
    void ReadGeneral();
    void ReadBins();
    void ReadPapers();
    void ReadResolutions();
};

class PrinterList {
public:
    // Refills the list; the enumeration's answer.
    BOOL Enumerate();
    PrinterInfo* Find(LPCSTR name) const;
    std::string FirstName() const;
    // Every printer's name, in name order.
    std::vector<std::string> Names() const;
    void Clear();
    const std::string& DefaultName() const { return m_default; }
    size_t Count() const { return m_printers.size(); }

private:
    std::map<std::string, std::unique_ptr<PrinterInfo>> m_printers;
    std::string m_default;
};

class PrinterSettings {
public:
    PrinterSettings() = default;
    PrinterSettings(const PrinterSettings& other) = default;
    PrinterSettings& operator=(const PrinterSettings& other) = default;

    // The section "PrinterSettings" or "PrinterSettings_<suffix>".
    static CString SectionName(LPCSTR suffix);
    HRESULT Load(LPCSTR suffix);
    void Save(LPCSTR suffix) const;
    BOOL Resolve(PrinterList* list);
    BOOL UseDefaultPrinter(PrinterList* list);
    BOOL SelectPrinter(PrinterList* list, LPCSTR name);
    BOOL ShowProperties(HWND owner, PrinterList* list, BOOL advanced);
    BOOL SetOrientation(short orientation);
    BOOL SetPaperSize(short paper, PrinterList* list);
    BOOL SetResolution(short x, short y);
    BOOL SetPaperSource(short bin);
    BOOL GetPageInfo(PageInfo* out, PrinterList* list, BOOL withInformationContext) const;
    void ResetToDefault(LPCSTR device);
    void Clear();

    DWORD m_flags = 0;
    CString m_deviceName;
    DevModeBuffer m_devMode;
};
