// The OS seam: one small interface per concern, bundled for the one place
// that holds them all. Every system call of the library goes through one of
// them. The DLL binds the Win32 implementations; host tests bind simulated
// processes over one simulated kernel.
#pragma once

#include "platform/file_os.h"
#include "platform/locale_os.h"
#include "platform/process_os.h"
#include "platform/registry_os.h"
#include "platform/section_os.h"
#include "platform/shell_os.h"
#include "platform/window_os.h"

namespace dravolin {

struct Platform {
  SectionOs& sections;
  ProcessOs& processes;
  LocaleOs& locale;
  WindowOs& windows;
  RegistryOs& registry;
  ShellOs& shell;
  FileOs& files;
};

}  // namespace dravolin
