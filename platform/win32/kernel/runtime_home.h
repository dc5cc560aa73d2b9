// platform/win32/kernel/runtime_home.h
//
// Where the product keeps what it keeps. With GLIMMORA_HOME set (tests always set it to a
// fresh temporary folder) everything lives below that one root; otherwise the XDG folders:
//
//   config   $GLIMMORA_HOME/config  | $XDG_CONFIG_HOME/glimmora  (registry database)
//   data     $GLIMMORA_HOME/data    | $XDG_DATA_HOME/glimmora    (Data, Backup, Albums, ...)
//   runtime  $GLIMMORA_HOME/run     | $XDG_RUNTIME_DIR/glimmora  (locks, sockets, shm names)
//
// The environment is read at every call, so a test that changes GLIMMORA_HOME is followed at
// once. Each function creates its folder (mode 0700) when missing and returns it without a
// trailing '/'; an empty string means it could not be made.
#pragma once

#include <string>

namespace glimmora {

std::string ConfigHome();
std::string DataHome();
std::string RuntimeHome();

// A name made safe to be one file name inside one of the folders above: '/' and NUL become
// '_' and the result never starts with '.', so no name given by a caller can leave the folder.
std::string SafeFileName(const std::string& name);

} // namespace glimmora
