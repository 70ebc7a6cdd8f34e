// events and diff: the changes of the shared state, one line each, as text
// or as JSON lines. events follows the sections and changes nothing; diff
// compares a saved `status --json` with now, or two saved ones.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "changes.h"
#include "commands.h"
#include "common/process_watch.h"
#include "common/slot_search.h"
#include "library.h"
#include "snapshot.h"
#include "terminal.h"

namespace ctl {
namespace {

// Set by OnCtrl, which Windows runs on a thread of its own, and read by the loop in Events;
// volatile makes each pass read it again.
volatile LONG g_stop = 0;

// Answering TRUE keeps Ctrl+C from reaching the default handler, which would end the process. The
// loop instead finishes its pass and Events returns normally.
BOOL WINAPI OnCtrl(DWORD) {
  InterlockedExchange(&g_stop, 1);
  return TRUE;
}

// The sections as they are: each copied whole (a bounded read of its exact
// size) where it exists, and the registered processes found ended. A
// section is attached only where it exists: following creates nothing.
class Looker {
 public:
  Picture Look() {
    Picture p;
    dravolin::ForEachSection([&](auto section) {
      using Traits = decltype(section);
      using Layout = typename Traits::Layout;
      dravolin::LibraryState& state = Lib().state();
      const Layout* view = state.Held<Layout>();
      if (view == nullptr && Lib().SectionExists(Traits::kIndex)) view = state.Attach<Layout>();
      if (view != nullptr) std::memcpy(p.bytes[Traits::kIndex].data(), view, sizeof(Layout));
    });
    for (std::uint32_t pid : protected_.Sweep(dravolin::ReadIds(p.Main().ProtectPids).ids))
      p.ended_protected.insert(pid);
    for (std::uint32_t pid : document_.Sweep(dravolin::ReadIds(p.Qmv().QmvPids).ids)) p.ended_document.insert(pid);
    return p;
  }

 private:
  // Held handles, as the sweeps keep them: a look costs what changed.
  dravolin::ProcessWatch protected_{Lib().os().processes};
  dravolin::ProcessWatch document_{Lib().os().processes};
};

// The local time of now, to the millisecond.
std::string Stamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return stamp;
}

void Print(const Change& c, bool json) {
  std::string line;
  if (json) {
    line = "{\"format\":" + std::to_string(kJsonFormat) + ",\"time\":\"" + Stamp() + "\",\"event\":\"" + c.kind + "\"";
    for (const Change::Field& f : c.fields)
      line += ",\"" + f.key + "\":" + (f.is_number ? std::to_string(f.number) : JsonQuoted(f.text));
    line += "}";
  } else {
    line = Stamp() + " " + c.kind;
    for (const Change::Field& f : c.fields)
      line += " " + f.key + "=" + (f.is_number ? std::to_string(f.number) : TextQuoted(f.text));
  }
  Out(line + "\n");
  FlushOrEnd();
}

bool ReadFileText(const std::string& path, std::string* text) {
  // Binary mode keeps line ends as they are in the file. An empty file is not a failure here; it
  // yields an empty text, which is left to the JSON parser to judge.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace

int Diff(const DiffValues& v) {
  Snapshot sides[2];
  const bool against_now = !v.to.has_value();
  const std::string* files[2] = {&v.from, v.to ? &*v.to : nullptr};
  for (int i = 0; i < 2; ++i) {
    std::string text, error;
    if (files[i] != nullptr && !ReadFileText(*files[i], &text))
      return Unable("diff", "cannot read " + TextQuoted(*files[i]));
    if (files[i] == nullptr) text = StatusJson();
    if (!SnapshotOfStatus(text, &sides[i], &error))
      return Unable("diff",
                    (files[i] != nullptr ? TextQuoted(*files[i]) : std::string("the state now")) + ": " + error);
  }
  Change compared("compared");
  compared.Text("from", v.from).Text("since", sides[0].taken.empty() ? "unknown" : sides[0].taken);
  compared.Text("to", v.to.value_or("now"));
  if (!against_now) compared.Text("until", sides[1].taken.empty() ? "unknown" : sides[1].taken);
  Print(compared, v.json);
  for (const Change& c : Changes(sides[0].picture, sides[1].picture)) Print(c, v.json);
  return kExitOk;
}

int Events(const EventsValues& v) {
  const std::uint32_t interval = v.interval_ms.value_or(100);
  const std::uint64_t seconds = v.seconds.value_or(0);
  SetConsoleCtrlHandler(OnCtrl, TRUE);
  const ULONGLONG end = GetTickCount64() + seconds * 1000;  // 64 bits: no duration wraps
  Looker looker;
  Picture last = looker.Look();
  Print(Change("watching").Number("interval_ms", interval), v.json);
  while (g_stop == 0 && (seconds == 0 || GetTickCount64() < end)) {
    Sleep(interval);
    Picture now = looker.Look();
    for (const Change& c : Changes(last, now)) Print(c, v.json);
    last = std::move(now);
  }
  return kExitOk;
}

}  // namespace ctl
