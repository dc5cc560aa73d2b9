// show/frei0r_plugins.h
//
// The two-input frei0r plug-ins installed on the machine, the ones that can serve as slide
// transitions: finding them on the frei0r search path, loading each library once per
// process, describing it (name, parameters with their defaults, how a progress reaches it)
// and running an instance of it over 32-bit rows. dx_transitions.h builds the catalogue and
// the transition objects on top; nothing here knows about effects or surfaces.
//
// A plug-in is outside code: everything it reports is checked before it is used, calls into
// it are caught where C++ exceptions could escape, and a plug-in that fails a check is left
// out. A library stays loaded while any description or instance of it is alive; the last one
// released runs f0r_deinit and unloads it.
#pragma once

#include "platform/ole/guid.h"
#include "platform/win32/kernel/kernel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class Frei0rParamType { Bool, Double, Color, Position, String };

// One parameter value; only the members of its type count.
struct Frei0rValue {
    double number = 0; // bool (0 or 1) and double (0..1)
    double x = 0, y = 0; // position (0..1 each)
    float r = 0, g = 0, b = 0; // colour (0..1 each)
    std::string text; // string
};

// A colour value as 0x00BBGGRR and back.
DWORD Frei0rColorRef(const Frei0rValue& value);
void SetFrei0rColor(Frei0rValue& value, DWORD colorRef);

struct Frei0rParam {
    std::string name;
    std::string explanation;
    Frei0rParamType type = Frei0rParamType::Double;
    Frei0rValue defaultValue;
};

class Frei0rLibrary;

// What a plug-in is, read once when it was found (copied out of the library, which is
// unloaded again). The progress of a step (0.0..1.0) reaches it through the double parameter
// progressParam, or through the time argument when that is -1.
struct Frei0rPlugin {
    std::string path;
    std::string name;
    std::string explanation;
    CLSID id {}; // derived from the name: stays the same when the file moves
    int colorModel = 0; // F0R_COLOR_MODEL_*
    std::vector<Frei0rParam> params;
    int progressParam = -1;
    // The plug-in steps our own rows (0x00RRGGBB, the top byte 0) to the very pixels it gives
    // from its colour model's, the top byte 0 again: it is given ours and writes ours, with
    // no conversion either way. Found by a trial at every step's progress, for a plug-in
    // whose only parameter is its progress (its pixels then depend on nothing else).
    bool ownPixels = false;

    // The parameters a person sets (every one but the progress).
    bool IsUserParam(size_t index) const { return static_cast<int>(index) != progressParam; }
    bool HasUserParams() const;
};

// The folders searched, in order: FREI0R_PATH (':'-separated) when set, else ~/.frei0r-1/lib,
// /usr/local/lib/frei0r-1, /usr/lib/frei0r-1 and /usr/lib/<multiarch>/frei0r-1.
std::vector<std::string> Frei0rSearchPath();

// The usable transitions of the search path, each name once (the first folder wins), in file
// name order within a folder. A plug-in is usable when it loads, initialises, is a two-input
// mixer of a known colour model with sound parameter descriptions, makes an instance, and a
// step from 0 to 1 leads from its first input to its second. Plug-ins whose id is in
// excluded are left out. Results are kept per file (path, size and time) for the process.
std::vector<std::shared_ptr<const Frei0rPlugin>> ListFrei0rTransitions(
    const std::vector<std::string>& excluded);

// The progress (0.0..1.0) of a step given in 255ths: 0 exactly 0.0, 255 exactly 1.0.
double Frei0rStepProgress(BYTE step);

// The id of a plug-in name: a name-based UUID (version 8 form) of "frei0r:" + name.
CLSID Frei0rPluginId(const std::string& name);

// A running plug-in at one size. The instance works at the size rounded up to multiples of 8
// (some plug-ins refuse anything else); rows are padded with black and the output cut back.
class Frei0rInstance {
public:
    // Null when the plug-in makes no instance of that size.
    static std::unique_ptr<Frei0rInstance> Create(
        std::shared_ptr<const Frei0rPlugin> plugin, LONG width, LONG height);
    ~Frei0rInstance();
    Frei0rInstance(const Frei0rInstance&) = delete;
    Frei0rInstance& operator=(const Frei0rInstance&) = delete;

    // The size it was made for.
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    // Rows of 0x00RRGGBB pixels (the GDI layer's 32-bit form), width pixels each; a row
    // stride in pixels. The inputs may be smaller than the instance: the rest is black. A
    // plug-in that steps our own pixels reads rows of the instance's size (a multiple of 8
    // each way, one row after another) where they are: they must then stay, unchanged,
    // until the input is set again.
    void SetInput(int index, const std::uint32_t* rows, LONG width, LONG height, LONG stride);
    // Runs one step with the values (one per parameter, the progress one ignored) and writes
    // the output rows (stride: from a row to the next one down, in pixels; negative for rows
    // kept bottom-up). FALSE when the plug-in threw; the rows may then hold part of a step.
    BOOL Run(double progress, const std::vector<Frei0rValue>& values, std::uint32_t* out,
        std::ptrdiff_t stride);

private:
    Frei0rInstance() = default;
    void ApplyParams(double progress, const std::vector<Frei0rValue>& values);
    // The rows the plug-in reads for input index (0 or 1).
    const std::uint32_t* Input(int index);

    std::shared_ptr<const Frei0rPlugin> m_plugin;
    std::shared_ptr<Frei0rLibrary> m_library; // the code stays loaded while the instance lives
    void* m_instance = nullptr;
    LONG m_width = 0, m_height = 0; // the caller's size
    LONG m_paddedWidth = 0, m_paddedHeight = 0;
    int m_model = 0; // the plug-in's colour model, or kOwnPixels
    std::vector<std::uint32_t> m_in[2]; // converted inputs, made when first needed
    const std::uint32_t* m_direct[2] = {}; // the caller's rows read where they are; else m_in
    std::vector<std::uint32_t> m_out; // made by the first step whose rows are not the instance's
};
