// The one place that reads the cover-service setting; each program build compiles it with its own value.
//
// vantrel_add_program (app/CMakeLists.txt) compiles this file into each program
// with that program's copy of app/settings.h, so a test build of the program
// points at its own cover service and shares every other object with the real
// one. vantrel_win carries a copy compiled with the build's default value; the
// linker takes it only where no program copy defines the address first (the
// window tests, which link the library alone).
#define VANTREL_READS_COVER_SERVICE
#include "app/settings.h"

#include "app/cover_service.h"

#ifndef VANTREL_COVER_SERVICE_ADDRESS_TEXT
#error "app/settings.h does not carry the cover-service address"
#endif

const char CoverServiceAddress[] = VANTREL_COVER_SERVICE_ADDRESS_TEXT;
