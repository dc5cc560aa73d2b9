// changer/corvace_module.cpp
//
// libCorvace.so, the changer engine deliverable: the changer folder's static library linked
// whole, and the four standard entry points of an in-process server.
#include "changer/corvace_server.h"
#include "platform/ole/server_module.h"

GLIMMORA_INPROC_SERVER_ENTRY_POINTS(
    CorvaceGetClassObject, CorvaceCanUnloadNow, CorvaceRegisterServer, CorvaceUnregisterServer)
