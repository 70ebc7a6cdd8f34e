// The benchmark's floors (floors.h), built by the fixed compiler.
#include <windows.h>

#include <string>
#include <vector>

#include "floors.h"

#define FLOOR extern "C" __declspec(dllexport)

namespace {

struct ByteScan {
  std::vector<std::string> entries;
  std::string name;
  bool operator()() const {
    for (const std::string& e : entries) {
      const std::size_t n = e.size();
      if (n == 0 || n > name.size()) continue;
      for (std::size_t p = 0; p + n <= name.size(); ++p) {
        std::size_t k = 0;
        while (k < n) {
          char c = e[k];
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
          if (c != name[p + k]) break;
          ++k;
        }
        if (k == n) return true;
      }
    }
    return false;
  }
};

ByteScan g_scan;  // the texts of the byte-scan floor

}  // namespace

FLOOR void FloorByteScanSet(const char* const* entries, int count, const char* lowered_name) {
  g_scan.entries.assign(entries, entries + count);
  g_scan.name = lowered_name;
}

FLOOR int FloorByteScan(void) { return g_scan() ? 1 : 0; }

FLOOR unsigned FloorFirstByteScan(const char* slots) {
  unsigned any = 0;
  for (std::size_t i = 0; i < 255; ++i) any |= static_cast<unsigned char>(slots[i * 260]);
  return any;
}

FLOOR unsigned FloorTick(void) { return GetTickCount(); }

FLOOR unsigned FloorTickInOut(volatile long* count) {
  InterlockedIncrement(count);
  const unsigned tick = GetTickCount();
  InterlockedDecrement(count);
  return tick;
}

FLOOR void FloorPipeRoundTrip(void* pipe) {
  char request[16] = "0123456789abcde";
  char reply[16];
  DWORD read = 0;
  TransactNamedPipe(static_cast<HANDLE>(pipe), request, sizeof request, reply, sizeof reply, &read, nullptr);
}

FLOOR void FloorMutexPair(void* mutex) {
  WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE);
  ReleaseMutex(static_cast<HANDLE>(mutex));
}

FLOOR void FloorProbeEach(const unsigned* pids, int count) {
  for (int i = 0; i < count; ++i) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pids[i]);
    WaitForSingleObject(h, 0);
    CloseHandle(h);
  }
}
