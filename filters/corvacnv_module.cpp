// filters/corvacnv_module.cpp
//
// libCorvaCnv.so, the filter library deliverable: the filters folder's static library linked
// whole, and the four standard entry points of an in-process server.
#include "filters/corvacnv_server.h"
#include "platform/ole/server_module.h"

GLIMMORA_INPROC_SERVER_ENTRY_POINTS(
    CorvaCnvGetClassObject, CorvaCnvCanUnloadNow, CorvaCnvRegisterServer, CorvaCnvUnregisterServer)
