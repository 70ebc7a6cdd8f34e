// The consumer in C++, as a C++ project includes the header: the exports
// under their C names, noexcept, the layouts' sizes checked at compile time,
// and a registration that ends with its scope. Like consumer.c it builds
// with a C runtime (main) or without one (ConsumerEntry, no_runtime.h); a
// C++ program without a runtime has no exceptions and no RTTI either.
#include "dravolin/dravolin.h"
#include "no_runtime.h"

static_assert(sizeof(MainSegment) == DRAVOLIN_MAIN_SECTION_SIZE, "the main section's layout");
static_assert(noexcept(Q_GetPiece()), "the exports throw nothing");

namespace {

// A key of a process, registered for as long as the object lives.
class Registration {
 public:
  Registration(uint32_t pid, int32_t key) : pid_(pid), key_(key), result_(AddDepend(pid, key)) {}
  ~Registration() { DelDepend(pid_, key_); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;
  bool ok() const { return result_ == DRAVOLIN_OK; }

 private:
  uint32_t pid_;
  int32_t key_;
  int32_t result_;
};

char g_text[4096];  // large buffers are static: no __chkstk without a runtime

int Run() {
  constexpr uint32_t kPid = 0x40000078u;
  {
    const Registration registration(kPid, 5);
    if (!registration.ok() || Q_GetProtectCount() != 1) return 1;
  }
  if (Q_GetProtectCount() != 0) return 2;
  if (SetImagePath("C:\\cxx\\logo.png") != DRAVOLIN_OK || GetImagePath(g_text) != DRAVOLIN_OK ||
      !Same(g_text, "C:\\cxx\\logo.png"))
    return 3;
  if (InsertInjectExceptProcess("cxx.exe") != DRAVOLIN_OK || IsInjectExceptProcess("D:\\CXX.EXE") != DRAVOLIN_LISTED)
    return 4;
  if (DravolinResultText(DRAVOLIN_LIST_FULL)[0] == '\0') return 5;
  Say("consumer (C++): Dravolin " DRAVOLIN_VERSION_STRING " answered as documented\n");
  return 0;
}

}  // namespace

DRAVOLIN_CONSUMER_MAIN(Run)
