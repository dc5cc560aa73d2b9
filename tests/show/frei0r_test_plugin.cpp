// tests/show/frei0r_test_plugin.cpp
//
// Tiny frei0r plug-ins for the installed-transition tests, one library per TEST_PLUGIN_*
// definition, so that the tests do not depend on which plug-ins a machine has:
//   wipe           a two-input wipe stepped by its "position", with one parameter of every
//                  type; it refuses sizes that are not multiples of 8, throws when its
//                  "label" is "throw", and writes position * 0xFFFFFF into pixel (0, 0) so a
//                  test can read the exact progress it was given
//   time           a two-input cut stepped by the time argument (RGBA byte order)
//   tint           a two-input cut stepped by its "position" alone (RGBA byte order) that
//                  flips the lowest bit of each pixel's red: it steps its own byte order, not
//                  ours (built into a folder of its own, frei0r-test-tint/)
//   static         a two-input plug-in that a step does not change
//   fail_init      f0r_init fails
//   filter         a one-input filter
//   null_instance  makes no instance
//   bad_params     describes a parameter without a name
// frei0r.h declares its entry points without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

struct Instance {
    unsigned width, height;
    double position = 0.0;
    double reverse = 0.0;
    f0r_param_color_t border { 1.0f, 0.0f, 0.0f };
    f0r_param_position_t origin { 0.25, 0.75 };
    std::string label = "plain";
    double softness = 0.5;
};

#if defined(TEST_PLUGIN_wipe)
constexpr int kParams = 6;
const f0r_param_info_t kParamInfo[kParams] = {
    { "position", F0R_PARAM_DOUBLE, "progress of the wipe" },
    { "reverse", F0R_PARAM_BOOL, "wipe from the right" },
    { "border", F0R_PARAM_COLOR, "unused colour" },
    { "origin", F0R_PARAM_POSITION, "unused position" },
    { "label", F0R_PARAM_STRING, "throw: fail the step" },
    { "softness", F0R_PARAM_DOUBLE, "unused number" },
};
#elif defined(TEST_PLUGIN_tint)
constexpr int kParams = 1;
const f0r_param_info_t kParamInfo[kParams] = {
    { "position", F0R_PARAM_DOUBLE, "progress of the cut" },
};
#elif defined(TEST_PLUGIN_bad_params)
constexpr int kParams = 1;
const f0r_param_info_t kParamInfo[kParams] = { { nullptr, F0R_PARAM_DOUBLE, nullptr } };
#else
constexpr int kParams = 0;
const f0r_param_info_t kParamInfo[1] = { { "none", F0R_PARAM_DOUBLE, nullptr } };
#endif

} // namespace

extern "C" {

// How many steps the plug-in has drawn while loaded; a test holding the library reads it.
std::atomic<int> test_plugin_updates { 0 };
// The first input and the output of the last step, as the plug-in was given them.
std::atomic<const void*> test_plugin_last_in1 { nullptr };
std::atomic<const void*> test_plugin_last_out { nullptr };

int f0r_init()
{
#if defined(TEST_PLUGIN_fail_init)
    return 0;
#else
    return 1;
#endif
}

void f0r_deinit() { }

void f0r_get_plugin_info(f0r_plugin_info_t* info)
{
    std::memset(info, 0, sizeof *info);
#if defined(TEST_PLUGIN_wipe)
    info->name = "test wipe";
#elif defined(TEST_PLUGIN_time)
    info->name = "test time";
#elif defined(TEST_PLUGIN_tint)
    info->name = "test tint";
#else
    info->name = "test other";
#endif
    info->author = "tests";
#if defined(TEST_PLUGIN_filter)
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
#else
    info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
#endif
#if defined(TEST_PLUGIN_time) || defined(TEST_PLUGIN_tint)
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
#else
    info->color_model = F0R_COLOR_MODEL_BGRA8888;
#endif
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->num_params = kParams;
    info->explanation = "a plug-in of the tests";
}

void f0r_get_param_info(f0r_param_info_t* info, int index)
{
    if (index >= 0 && index < kParams)
        *info = kParamInfo[index];
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height)
{
#if defined(TEST_PLUGIN_null_instance)
    return nullptr;
#endif
    if (width % 8 != 0 || height % 8 != 0)
        return nullptr;
    return new Instance { width, height };
}

void f0r_destruct(f0r_instance_t instance)
{
    delete static_cast<Instance*>(instance);
}

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index)
{
    Instance* self = static_cast<Instance*>(instance);
    switch (index) {
    case 0:
        self->position = *static_cast<double*>(param);
        break;
    case 1:
        self->reverse = *static_cast<double*>(param);
        break;
    case 2:
        self->border = *static_cast<f0r_param_color_t*>(param);
        break;
    case 3:
        self->origin = *static_cast<f0r_param_position_t*>(param);
        break;
    case 4:
        self->label = *static_cast<char**>(param);
        break;
    case 5:
        self->softness = *static_cast<double*>(param);
        break;
    default:
        break;
    }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index)
{
    Instance* self = static_cast<Instance*>(instance);
    switch (index) {
    case 0:
        *static_cast<double*>(param) = self->position;
        break;
    case 1:
        *static_cast<double*>(param) = self->reverse;
        break;
    case 2:
        *static_cast<f0r_param_color_t*>(param) = self->border;
        break;
    case 3:
        *static_cast<f0r_param_position_t*>(param) = self->origin;
        break;
    case 4:
        *static_cast<char**>(param) = const_cast<char*>(self->label.c_str());
        break;
    case 5:
        *static_cast<double*>(param) = self->softness;
        break;
    default:
        break;
    }
}

void f0r_update2(f0r_instance_t instance, double time, const std::uint32_t* in1,
    const std::uint32_t* in2, const std::uint32_t*, std::uint32_t* out)
{
    const Instance* self = static_cast<Instance*>(instance);
    const unsigned w = self->width, h = self->height;
    ++test_plugin_updates;
    test_plugin_last_in1 = in1;
    test_plugin_last_out = out;
#if defined(TEST_PLUGIN_wipe)
    if (self->label == "throw")
        throw std::runtime_error("asked to fail");
    const unsigned edge = static_cast<unsigned>(self->position * w + 0.5);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const unsigned from = self->reverse >= 0.5 ? w - 1 - x : x;
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            out[i] = from < edge ? in2[i] : in1[i];
        }
    out[0] = 0xFF000000u | static_cast<std::uint32_t>(self->position * 0xFFFFFF);
#elif defined(TEST_PLUGIN_time)
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        out[i] = time < 0.5 ? in1[i] : in2[i];
#elif defined(TEST_PLUGIN_tint)
    (void)time;
    // Red is the lowest byte of an RGBA pixel.
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        out[i] = (self->position < 0.5 ? in1[i] : in2[i]) ^ 1u;
#else
    (void)time;
    (void)in2;
    std::memcpy(out, in1, static_cast<std::size_t>(w) * h * 4);
#endif
}

} // extern "C"
