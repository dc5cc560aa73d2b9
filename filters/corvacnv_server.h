// filters/corvacnv_server.h
//
// The in-process server of the filters: what libCorvaCnv.so's four exported entry points do.
// The module's own source (corvacnv_module.cpp) only forwards to these, with its own path for
// the registration.
#pragma once

#include "platform/ole/unknown.h"

#include <string>

// The class factory of one of the four filter classes; CLASS_E_CLASSNOTAVAILABLE for others.
HRESULT CorvaCnvGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
// Offers the four classes in the calling process's class table, so that a program carrying
// the filters creates them (and shows their dialogs) on its own window layer; a second call
// does nothing. S_OK, or the first failure.
HRESULT CorvaCnvRegisterClassObjects();
// S_OK when no object of the library is alive and no lock is held.
HRESULT CorvaCnvCanUnloadNow();
// Registers the four classes for the library at modulePath, and the type library's key.
HRESULT CorvaCnvRegisterServer(const std::string& modulePath);
HRESULT CorvaCnvUnregisterServer();
