// changer/corvace_server.h
//
// The in-process server of the changer: what libCorvace.so's four exported entry points do.
#pragma once

#include "platform/ole/unknown.h"

#include <string>

// The class factory of one of the four changer classes; CLASS_E_CLASSNOTAVAILABLE for others.
// The engine's factory hands out the one engine of the module to every request.
HRESULT CorvaceGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT CorvaceCanUnloadNow();
// Registers the four classes for the library at modulePath, and the type library's key.
HRESULT CorvaceRegisterServer(const std::string& modulePath);
HRESULT CorvaceUnregisterServer();
