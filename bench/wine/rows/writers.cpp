// Writers against one named-mutex wait and release, and how long the
// add-and-delete pair holds the main writer lock: the wait of another
// writer that asks for it at random moments.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dravolin/dravolin.h"
#include "rows.h"

namespace bench {
namespace {

struct Waiter {
  volatile LONG stop = 0;
  std::vector<double> waits;
};

DWORD WINAPI WaiterThread(LPVOID param) {
  auto* w = static_cast<Waiter*>(param);
  HANDLE lock = CreateMutexA(nullptr, FALSE, DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  for (int i = 0; !w->stop; ++i) {
    Sleep(i % 3);
    const double start = Now();
    WaitForSingleObject(lock, INFINITE);
    w->waits.push_back(Now() - start);
    ReleaseMutex(lock);
  }
  CloseHandle(lock);
  return 0;
}

using Pair = int32_t(uint32_t, int32_t);

MakeOperation AddAndDelete() {
  return [](const Dll& d) {
    auto add = d.Get<Pair>("AddDepend");
    auto del = d.Get<Pair>("DelDepend");
    return [add, del] {
      add(GetCurrentProcessId(), 7);
      del(GetCurrentProcessId(), 7);
    };
  };
}

// The waits of a writer on another thread while `dll` adds and deletes.
void WaitBehind(const Dll& dll, const std::string& what) {
  const Operation pair = AddAndDelete()(dll);
  Waiter waiter;
  HANDLE thread = CreateThread(nullptr, 0, WaiterThread, &waiter, 0, nullptr);
  const double until = Now() + 2.0;
  while (Now() < until) pair();
  InterlockedExchange(&waiter.stop, 1);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  std::sort(waiter.waits.begin(), waiter.waits.end());
  std::printf("%-50s %s: median %s, p90 %s over %zu waits\n", what.c_str(), dll.label(),
              Human(waiter.waits[waiter.waits.size() / 2]).c_str(),
              Human(waiter.waits[waiter.waits.size() * 9 / 10]).c_str(), waiter.waits.size());
}

}  // namespace

void WriterRows(Bench& b) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, Unique("mutex").c_str());
  const auto lock_pair = [&] { b.floors.mutex_pair(mutex); };
  HWND window = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  (void)window;
  auto set_default = b.ours.Get<int32_t(int32_t)>("SetDefaultProtect");
  for (int protect : {0, 1}) {
    set_default(protect);
    b.Time("AddDepend + DelDepend, DefaultProtect " + std::to_string(protect), "mutex wait+release", AddAndDelete(),
           lock_pair, 300);
  }
  for (int protect : {0, 1}) {
    set_default(protect);
    for (const Dll* dll : {&b.ours, &b.reference})
      WaitBehind(*dll, "writer's wait behind them, DefaultProtect " + std::to_string(protect));
  }
  b.Time(
      "AddQMVDepend + DelQMVDepend", "mutex wait+release",
      [](const Dll& d) {
        auto add = d.Get<int32_t(uint32_t)>("AddQMVDepend");
        auto del = d.Get<int32_t(uint32_t)>("DelQMVDepend");
        return [add, del] {
          add(0x40000001);
          del(0x40000001);
        };
      },
      lock_pair, 300);
  b.Time(
      "QMVInsertProtectDocumentName + QMVEarse...", "mutex wait+release",
      [](const Dll& d) {
        auto insert = d.Get<int32_t(const char*)>("QMVInsertProtectDocumentName");
        auto erase = d.Get<int32_t(const char*)>("QMVEarseProtectDocumentName");
        return [insert, erase] {
          insert("bench.docx");
          erase("bench.docx");
        };
      },
      lock_pair, 300);
  b.Time(
      "SetQAdminLog + DelQAdminLog", "mutex wait+release",
      [](const Dll& d) {
        auto set_log = d.Get<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*,
                                     const char*, const int32_t*)>("SetQAdminLog");
        auto del_log = d.Get<int32_t(int32_t, int32_t, const char*, const char*)>("DelQAdminLog");
        return [set_log, del_log] {
          const auto self = static_cast<int32_t>(GetCurrentProcessId());
          set_log(self, 99, "s", "m", "key", "n", "c", "l", nullptr);
          del_log(self, 99, "key", "c");
        };
      },
      lock_pair, 300);
  CloseHandle(mutex);
}

}  // namespace bench
