// The one place that reads the cover-service setting; each program build compiles it with its own value.
//
// vantrel_add_program (app/CMakeLists.txt) compiles this file into each program
// with that program's copy of settings/settings.h, so a test build of the
// program points at its own cover service and shares every other object with
// the real one. The settings library carries a copy compiled with the build's
// default value; the linker takes it only where no program copy (or a test's
// own definition) defines the address first.
#define VANTREL_READS_COVER_SERVICE
#include "settings/settings.h"

#include "settings/cover_service.h"

#ifndef VANTREL_COVER_SERVICE_ADDRESS_TEXT
#error "settings/settings.h does not carry the cover-service address"
#endif

const char CoverServiceAddress[] = VANTREL_COVER_SERVICE_ADDRESS_TEXT;
