// platform/wia/gphoto2_imports.cpp
//
// The functions of libgphoto2 and its port library the camera layer calls, loaded with the
// libraries at the first call (platform/win32/kernel/delay_load.h): a program that never looks
// for a camera never maps them, nor the USB and device libraries they bring.
#include "platform/wia/gphoto2_imports.h"

#include <gphoto2/gphoto2.h>

namespace glimmora::wia {

const DelayLoad& Gphoto2Library()
{
    // A function-local static is built on the first call, and the language makes that hold for
    // several threads at once. It also avoids depending on the order in which statics of different
    // source files are built.
    static const DelayLoad library("libgphoto2.so.6");
    return library;
}

// Kept apart from the main library because the gp_port_info_list functions are looked up in this
// one; both must be present for cameras to work, so callers test both.
const DelayLoad& Gphoto2PortLibrary()
{
    // The number in the file name is the library's binary interface version, so it has to go with
    // the gphoto2 headers this is compiled against. The two libraries count their versions
    // separately.
    static const DelayLoad library("libgphoto2_port.so.12");
    return library;
}

} // namespace glimmora::wia

using glimmora::wia::Gphoto2Library;
using glimmora::wia::Gphoto2PortLibrary;

// An entry gives the library, the return type, the function name, the parameters in parentheses
// and then the same parameters as bare arguments. The types must match the declaration in the
// gphoto2 header, and the arguments must repeat the parameter names in the same order, as they are
// what gets passed on. A function without parameters, such as gp_context_new, has two empty lists.
// When the camera layer starts to use another gphoto2 function, it needs an entry here under the
// library that exports it.
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_abilities_list_detect,
    (CameraAbilitiesList * list, GPPortInfoList* info_list, CameraList* l, GPContext* context),
    (list, info_list, l, context))
DELAY_LOAD_FUNCTION(
    Gphoto2Library(), int, gp_abilities_list_free, (CameraAbilitiesList * list), (list))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_abilities_list_get_abilities,
    (CameraAbilitiesList * list, int index, CameraAbilities* abilities), (list, index, abilities))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_abilities_list_load,
    (CameraAbilitiesList * list, GPContext* context), (list, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_abilities_list_lookup_model,
    (CameraAbilitiesList * list, const char* model), (list, model))
DELAY_LOAD_FUNCTION(
    Gphoto2Library(), int, gp_abilities_list_new, (CameraAbilitiesList * *list), (list))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_exit, (::Camera * camera, GPContext* context),
    (camera, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_file_delete,
    (::Camera * camera, const char* folder, const char* file, GPContext* context),
    (camera, folder, file, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_file_get,
    (::Camera * camera, const char* folder, const char* file, CameraFileType type,
        CameraFile* camera_file, GPContext* context),
    (camera, folder, file, type, camera_file, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_file_get_info,
    (::Camera * camera, const char* folder, const char* file, CameraFileInfo* info,
        GPContext* context),
    (camera, folder, file, info, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_folder_list_files,
    (::Camera * camera, const char* folder, CameraList* list, GPContext* context),
    (camera, folder, list, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_folder_list_folders,
    (::Camera * camera, const char* folder, CameraList* list, GPContext* context),
    (camera, folder, list, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_init, (::Camera * camera, GPContext* context),
    (camera, context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_new, (::Camera * *camera), (camera))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_set_abilities,
    (::Camera * camera, CameraAbilities abilities), (camera, abilities))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_set_port_info,
    (::Camera * camera, GPPortInfo info), (camera, info))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_camera_unref, (::Camera * camera), (camera))
DELAY_LOAD_FUNCTION(Gphoto2Library(), GPContext*, gp_context_new, (), ())
DELAY_LOAD_FUNCTION(Gphoto2Library(), void, gp_context_unref, (GPContext * context), (context))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_file_get_data_and_size,
    (CameraFile * file, const char** data, unsigned long* size), (file, data, size))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_file_new, (CameraFile * *file), (file))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_file_unref, (CameraFile * file), (file))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_list_count, (CameraList * list), (list))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_list_free, (CameraList * list), (list))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_list_get_name,
    (CameraList * list, int index, const char** name), (list, index, name))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_list_get_value,
    (CameraList * list, int index, const char** value), (list, index, value))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_list_new, (CameraList * *list), (list))
DELAY_LOAD_FUNCTION(Gphoto2Library(), int, gp_list_reset, (CameraList * list), (list))

DELAY_LOAD_FUNCTION(
    Gphoto2PortLibrary(), int, gp_port_info_list_free, (GPPortInfoList * list), (list))
DELAY_LOAD_FUNCTION(Gphoto2PortLibrary(), int, gp_port_info_list_get_info,
    (GPPortInfoList * list, int n, GPPortInfo* info), (list, n, info))
DELAY_LOAD_FUNCTION(
    Gphoto2PortLibrary(), int, gp_port_info_list_load, (GPPortInfoList * list), (list))
DELAY_LOAD_FUNCTION(Gphoto2PortLibrary(), int, gp_port_info_list_lookup_path,
    (GPPortInfoList * list, const char* path), (list, path))
DELAY_LOAD_FUNCTION(
    Gphoto2PortLibrary(), int, gp_port_info_list_new, (GPPortInfoList * *list), (list))
