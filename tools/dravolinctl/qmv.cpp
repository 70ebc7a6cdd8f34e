// Document protection: the policy block, the configuration path and the
// process set.
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "document/qmv_settings.h"
#include "dravolin/dravolin.h"
#include "library.h"

namespace ctl {
namespace {

using dravolin::IsTextPolicy;
bool IsPolicy(int32_t code) { return dravolin::IsPolicyCode(code); }

// Each code gets one QMVGetPolicy call that is handed both a number and a text buffer;
// IsTextPolicy then decides which of the two is reported. A code whose call fails is listed as
// null, so the set of keys is the same in every report.
void ShowPolicies(Report& r) {
  r.BeginObject("policies");
  for (int32_t code = dravolin::kFirstPolicyCode; code <= dravolin::kLastPolicyCode; ++code) {
    const std::string key = std::to_string(code);
    // Both outputs are set up afresh in each round, so nothing from the previous code can appear
    // under this one.
    int32_t value = 0;
    char text[dravolin::kPolicyTextCapacity] = "";
    if (QMVGetPolicy(code, &value, text) != DRAVOLIN_OK) {
      r.Null(key.c_str());
    } else if (IsTextPolicy(code)) {
      r.Field(key.c_str(), text);
    } else {
      r.Field(key.c_str(), value);
    }
  }
  r.EndObject();
}

}  // namespace

// Gathers the path and the policies through the exported calls, but reads the process slots
// straight from the section, because the report needs the slot numbers.
void ShowQmv(Report& r) {
  r.BeginObject("document_protection");
  char path[dravolin::kConfigPathCapacity];
  if (QMVGetConfigFilePath(path) == DRAVOLIN_OK) {
    r.Field("config_path", path);
  } else {
    r.Null("config_path");
  }
  r.BeginArray("processes");
  // Without a view the array is still opened and closed, and simply stays empty.
  if (const QmvSegment* q = Lib().state().Attach<QmvSegment>()) {
    for (int i = 0; i < DRAVOLIN_PID_SLOTS; ++i) {
      const uint32_t pid = dravolin::Load(q->QmvPids[i]);
      // Zero marks a free slot. Free slots may lie between used ones, so the loop goes on: with 0
      // in slot 0 and 812 in slot 1, the one entry shown has slot 1.
      if (pid == 0) continue;
      r.BeginObject(nullptr);
      r.Field("slot", i);
      r.Field("pid", pid);
      r.Flag("alive", Lib().Alive(pid));
      r.EndObject();
    }
  }
  r.EndArray();
  ShowPolicies(r);
  r.EndObject();
}

// The code is parsed and checked before the verb, so a wrong code is reported even when the verb
// is wrong too.
int Policy(const Args& a, const Options& o) {
  const char* usage = "usage: policy list | policy get CODE | policy set CODE VALUE|TEXT";
  if (a.size() == 1 && a[0] == "list") {
    Report r(o.json);
    ShowPolicies(r);
    return kExitOk;
  }
  if (a.size() < 2) return Usage(usage);
  int32_t code = 0;
  if (!NeedInt32(a[1], "policy code", &code)) return kExitUsage;
  if (!IsPolicy(code))
    return Usage("unknown policy code " + a[1] + "; the codes are " + std::to_string(dravolin::kFirstPolicyCode) +
                 " to " + std::to_string(dravolin::kLastPolicyCode) + " (1000 and 1002 are texts)");
  if (a[0] == "get" && a.size() == 2) {
    int32_t value = 0;
    char text[dravolin::kPolicyTextCapacity] = "";
    const int32_t result = QMVGetPolicy(code, &value, text);
    // Leaves before the Report is made, so a failed call never starts one.
    if (result != DRAVOLIN_OK) return Failed("QMVGetPolicy", result, DravolinResultText(result));
    Report r(o.json);
    if (IsTextPolicy(code)) {
      r.Field(a[1].c_str(), text);
    } else {
      r.Field(a[1].c_str(), value);
    }
    return kExitOk;
  }
  if (a[0] == "set" && a.size() == 3) {
    int32_t value = 0;
    // Only numeric policies are parsed; for a text policy value stays 0. The call below gets both
    // forms either way: "5" for a numeric policy is passed as 5 and as "5".
    if (!IsTextPolicy(code) && !NeedInt32(a[2], "policy value", &value)) return kExitUsage;
    // Must run before the setter, which may attach the section whose existence the note tests.
    NoteIfStateEndsHere();
    const int32_t result = QMVSetPolicy(code, value, a[2].c_str());
    if (result == DRAVOLIN_OK) return std::printf("policy %d set\n", static_cast<int>(code)), kExitOk;
    return Failed("QMVSetPolicy", result, DravolinResultText(result));
  }
  return Usage(usage);
}

// With an argument it sets the path, without one it reads it.
int ConfigPath(const Args& a, const Options& o) {
  if (a.size() > 1) return Usage("usage: config-path [PATH]");
  if (a.size() == 1) {
    NoteIfStateEndsHere();
    const int32_t result = QMVSetConfigFilePath(a[0].c_str());
    if (result == DRAVOLIN_OK) return std::printf("config-path = %s\n", TextQuoted(a[0]).c_str()), kExitOk;
    // Length is looked at only after the library has refused, to give a clearer reason. The field
    // also holds the terminator, so a length equal to its size is already too long. The test uses
    // the field's size and the message uses kConfigPathCapacity, so these two must stay equal.
    if (a[0].size() >= sizeof(QmvSegment::QmvConfigPath))
      return Failed(
          "QMVSetConfigFilePath", result,
          "refused: the path holds at most " + std::to_string(dravolin::kConfigPathCapacity - 1) + " characters");
    return Failed("QMVSetConfigFilePath", result, DravolinResultText(result));
  }
  char path[dravolin::kConfigPathCapacity];
  const int32_t result = QMVGetConfigFilePath(path);
  if (result != DRAVOLIN_OK) return Failed("QMVGetConfigFilePath", result, DravolinResultText(result));
  Report r(o.json);
  r.Field("config_path", path);
  return kExitOk;
}

int Qmv(const Args& a, const Options& o) {
  const char* usage = "usage: qmv show | qmv add PID | qmv del PID | qmv flag MODE";
  if (a.size() == 1 && a[0] == "show") {
    Report r(o.json);
    ShowQmv(r);
    return kExitOk;
  }
  if (a.size() != 2) return Usage(usage);
  // This branch only asks, so it gives no note about state that ends with the command.
  if (a[0] == "flag") {
    int32_t mode = 0;
    if (!NeedInt32(a[1], "mode", &mode)) return kExitUsage;
    Report r(o.json);
    r.Field("protect_flag", P_GetProtectFlag(mode));
    return kExitOk;
  }
  uint32_t pid = 0;
  // Once this has passed, the verb is "add" or "del", and the code below can treat whatever is not
  // "add" as "del".
  if (a[0] != "add" && a[0] != "del") return Usage(usage);
  if (!NeedUint32(a[1], "process id", &pid)) return kExitUsage;
  NoteIfStateEndsHere();
  const int32_t result = a[0] == "add" ? AddQMVDepend(pid) : DelQMVDepend(pid);
  if (result != DRAVOLIN_OK)
    return Failed(a[0] == "add" ? "AddQMVDepend" : "DelQMVDepend", result, DravolinResultText(result));
  std::printf("%s %u\n", a[0] == "add" ? "added" : "removed", pid);
  return kExitOk;
}

}  // namespace ctl
