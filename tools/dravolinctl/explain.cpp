// explain: for a process or an executable path, what each protection answer
// would be and the rule that decided it, in the order the library applies
// its rules. The answers come from the library's own rule functions.
#include <windows.h>
// tlhelp32.h needs windows.h first.
#include <tlhelp32.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands.h"
#include "common/ascii.h"
#include "common/slot_search.h"
#include "common/untrusted_fields.h"
#include "document/qmv_processes.h"
#include "document/qmv_settings.h"
#include "dravolin/dravolin.h"
#include "library.h"
#include "lists/name_lists.h"
#include "platform/win32/win32_handles.h"
#include "protect/protected_processes.h"

namespace ctl {
namespace {

using dravolin::NameList;

// The longest path the system gives for a process's executable.
constexpr std::size_t kLongestPath = 32768;

// Whether the list has an entry that occurs in the text, and which.
// Under the list's own key, as `status` and `list` name it.
void ShowListRule(Report& r, NameList list, const std::string& text) {
  dravolin::LibraryState& state = Lib().state();
  const int entry = dravolin::FirstListedEntry(state, list, text.c_str());
  r.BeginObject(dravolin::NameListKey(list));
  r.Flag("listed", entry != dravolin::kNotFound);
  const dravolin::ListContents contents = dravolin::ReadList(state, list);
  if (entry != dravolin::kNotFound && contents.slots != nullptr) {
    const dravolin::FieldText<DRAVOLIN_NAME_SLOT_SIZE> name(contents.slots[entry].Text);
    r.BeginObject("entry");
    r.Field("slot", entry);
    r.Field("name", name.text);
    r.EndObject();
  } else {
    r.Null("entry");
  }
  r.EndObject();
}

// A value outside the cases falls through to the empty string, so a new rule needs its own text
// here.
const char* RuleText(dravolin::ProtectRule rule) {
  switch (rule) {
    case dravolin::ProtectRule::kUnattached:
      return "the main section cannot be attached: protect";
    case dravolin::ProtectRule::kExceptListed:
      return "an except-list entry occurs in the path: not protected";
    case dravolin::ProtectRule::kInjectListed:
      return "an inject-list entry occurs in the path: not protected";
    case dravolin::ProtectRule::kRegistered:
      return "processes are registered: protected";
    case dravolin::ProtectRule::kNoneRegistered:
      return "no process is registered: not protected";
  }
  return "";
}

// Explain calls this only when it has a process id, but main may still be null. The search is then
// skipped, so it does not read through main.
void ShowRegistration(Report& r, const MainSegment* main, std::uint32_t pid) {
  r.BeginObject("registration");
  const dravolin::SlotSearch slot =
      main != nullptr ? dravolin::FindSlot(main->ProtectPids, pid) : dravolin::SlotSearch{};
  r.Flag("registered", slot.found);
  r.BeginArray("keys");
  // The keys of a process sit in the row with the same index as its slot in ProtectPids. If the
  // process is in slot 3 and that row holds 7, 0, 9, the keys shown are 7 and 9, since 0 marks an
  // empty cell.
  if (slot.found)
    for (const int32_t& key : main->DependKeyRows[slot.index])
      if (dravolin::Load(key) != 0) r.Value(dravolin::Load(key));
  r.EndArray();
  r.EndObject();
}

void ShowDocumentProtection(Report& r, const std::string& path, bool has_pid, std::uint32_t pid,
                            const std::string& document) {
  r.BeginObject("document_protection");
  ShowListRule(r, NameList::kQmvProtectProcess, path);
  dravolin::LibraryState& state = Lib().state();
  // P_GetProtectFlag answers the same whoever asks; mode 1 does not count
  // the registered processes that have ended (and frees them, which this
  // does not).
  const dravolin::QmvProtectDecision counting = dravolin::DecideQmvProtectFlag(state, 0);
  const dravolin::QmvProtectDecision sweeping = dravolin::DecideQmvProtectFlag(state, dravolin::kQmvSweepMode);
  if (has_pid) {
    const QmvSegment* qmv = state.Attach<QmvSegment>();
    r.Flag("registered", qmv != nullptr && dravolin::FindSlot(qmv->QmvPids, pid).found);
  }
  r.BeginObject("flag");
  r.Field("mode_0", counting.flag);
  r.Field("mode_1", sweeping.flag);
  r.EndObject();
  r.Field("registered_processes", sweeping.registered);
  r.BeginArray("ended_processes");
  for (const std::uint32_t ended : sweeping.ended) r.Value(ended);
  r.EndArray();
  if (!document.empty()) {
    r.BeginObject("document");
    r.Field("name", document);
    ShowListRule(r, NameList::kQmvDocumentName, document);
    r.BeginObject("policies");
    for (int32_t code = dravolin::kFirstPolicyCode; code <= dravolin::kLastPolicyCode; ++code) {
      int32_t value = 0;
      char text[dravolin::kPolicyTextCapacity] = "";
      QMVGetPolicy(code, &value, text);
      const std::string key = std::to_string(code);
      if (dravolin::IsTextPolicy(code)) {
        r.Field(key.c_str(), text);
      } else {
        r.Field(key.c_str(), value);
      }
    }
    r.EndObject();
    r.EndObject();
  }
  r.EndObject();
}

// A name without a directory: the list rules test whole paths, so it
// answers for no process.
bool IsBareName(const std::string& subject) { return subject.find_first_of("\\/:") == std::string::npos; }

// The running processes of a bare image name, each with its verdict.
int ExplainImage(const std::string& name, bool json) {
  struct Found {
    std::uint32_t pid;
    std::string path;
  };
  std::vector<Found> found;
  const dravolin::win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = snapshot && Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    if (!dravolin::EqualsIgnoringAsciiCase(entry.szExeFile, name.c_str()) &&
        !dravolin::EqualsIgnoringAsciiCase(entry.szExeFile, (name + ".exe").c_str()))
      continue;
    std::vector<char> buffer(kLongestPath);
    Lib().os().processes.ProcessImagePath(entry.th32ProcessID, buffer.data(), buffer.size());
    found.push_back({entry.th32ProcessID, buffer.data()});
  }
  if (found.empty())
    return Unable("explain", TextQuoted(name) +
                                 " is a bare name and no running process has that image: give the "
                                 "executable's full path or a process id");
  Report r(json);
  r.BeginObject("explain");
  r.Field("verdict", "a bare name: each running process of that image, with its own verdict");
  r.Field("image", name);
  r.BeginArray("processes");
  for (const Found& f : found) {
    char own[dravolin::kModulePathCapacity];
    dravolin::CutAsOwnPath(f.path.c_str(), own);
    const dravolin::ProtectDecision d = dravolin::DecideProtectFlag(Lib().state(), own);
    r.BeginObject(nullptr);
    r.Field("pid", f.pid);
    r.Field("path", own);
    r.Field("verdict", d.flag != 0 ? "protected" : "not protected");
    r.Field("rule", RuleText(d.rule));
    r.EndObject();
  }
  r.EndArray();
  r.EndObject();
  return kExitOk;
}

}  // namespace

int Explain(const ExplainValues& v) {
  const std::string& subject = v.subject;
  const std::string document = v.document.value_or("");
  std::int64_t number = 0;
  const bool has_pid = ParseNumberInRange(subject, 1, UINT32_MAX, &number);
  const auto pid = static_cast<std::uint32_t>(number);
  if (!has_pid && IsBareName(subject)) return ExplainImage(subject, v.json);
  std::string image = subject;
  if (has_pid) {
    std::vector<char> buffer(kLongestPath);
    if (Lib().os().processes.ProcessImagePath(pid, buffer.data(), buffer.size()) == dravolin::PathLookup::kNone)
      return Unable("explain", "process " + std::to_string(pid) + " cannot be opened for its executable path");
    image = buffer.data();
  }
  // Every rule is applied to the path as a process started there holds it.
  char own[dravolin::kModulePathCapacity];
  const bool cut = dravolin::CutAsOwnPath(image.c_str(), own);
  const std::string path = own;

  const MainSegment* main = Q_GetShareData();
  const dravolin::ProtectDecision decision = dravolin::DecideProtectFlag(Lib().state(), path.c_str());
  Report r(v.json);
  r.BeginObject("explain");
  // The verdict and the rule that decided it first, then the evidence.
  r.Field("verdict", decision.flag != 0 ? "protected" : "not protected");
  r.Field("rule", RuleText(decision.rule));
  if (has_pid) {
    r.Field("pid", pid);
  } else {
    r.Null("pid");
  }
  r.Field("path", path);
  r.Flag("path_cut", cut);
  if (has_pid) ShowRegistration(r, main, pid);
  if (main != nullptr) {
    r.Field("default_protect", dravolin::Load(main->DefaultProtect));
  } else {
    r.Null("default_protect");
  }
  ShowListRule(r, NameList::kExcept, path);
  ShowListRule(r, NameList::kInjectExcept, path);
  r.BeginObject("protect_flag");
  r.Field("answer", decision.flag);
  r.Field("rule", RuleText(decision.rule));
  r.EndObject();
  ShowListRule(r, NameList::kClipboardExcept, path);
  ShowDocumentProtection(r, path, has_pid, pid, document);
  if (has_pid) ShowWindowEntries(r, main, pid);
  r.EndObject();
  return kExitOk;
}

}  // namespace ctl
