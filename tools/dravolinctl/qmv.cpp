// Document protection: the policy block, the configuration path and the
// process set.
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "document/qmv_settings.h"
#include "dravolin/dravolin.h"
#include "library.h"

namespace ctl {
using dravolin::IsTextPolicy;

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

void ShowQmv(Report& r) {
  r.BeginObject("document_protection");
  char path[dravolin::kConfigPathCapacity];
  if (QMVGetConfigFilePath(path) == DRAVOLIN_OK) {
    r.Field("config_path", path);
  } else {
    r.Null("config_path");
  }
  if (const QmvSegment* q = Lib().state().Attach<QmvSegment>()) {
    ShowProcessTable(r, q->QmvPids);
  } else {
    r.BeginArray("processes");
    r.EndArray();
  }
  ShowPolicies(r);
  r.EndObject();
}

// The value under the code in decimal, as `policy list` and `status` name it.
int GetPolicy(const CodeValues& v) {
  const int32_t code = v.code;
  const std::string key = std::to_string(code);
  int32_t value = 0;
  char text[dravolin::kPolicyTextCapacity] = "";
  const int32_t result = QMVGetPolicy(code, &value, text);
  if (result != DRAVOLIN_OK) return Failed("QMVGetPolicy", result, DravolinResultText(result));
  Report r(v.json);
  if (IsTextPolicy(code)) {
    r.Field(key.c_str(), text);
  } else {
    r.Field(key.c_str(), value);
  }
  return kExitOk;
}

int SetPolicy(const PolicySetValues& v) {
  const int32_t code = v.code;
  std::int64_t value = 0;
  if (!IsTextPolicy(code) && !ParseNumberInRange(v.value, INT32_MIN, INT32_MAX, &value))
    return Usage(TextQuoted(v.value) + " is not a valid value of policy " + std::to_string(code) +
                 " (a 32-bit signed integer, decimal or 0x-hexadecimal)");
  const SectionWrite write(dravolin::kQmvSection);
  const int32_t result = QMVSetPolicy(code, static_cast<int32_t>(value), v.value.c_str());
  if (result != DRAVOLIN_OK) return Failed("QMVSetPolicy", result, DravolinResultText(result));
  Out("policy " + std::to_string(code) + " set\n");
  write.Done();
  return kExitOk;
}

int ShowConfigPath(const JsonValues& v) {
  char path[dravolin::kConfigPathCapacity];
  const int32_t result = QMVGetConfigFilePath(path);
  if (result != DRAVOLIN_OK) return Failed("QMVGetConfigFilePath", result, DravolinResultText(result));
  Report r(v.json);
  r.Field("config_path", path);
  return kExitOk;
}

int SetConfigPath(const PathValues& v) {
  const std::string& path = v.path;
  const SectionWrite write(dravolin::kQmvSection);
  const int32_t result = QMVSetConfigFilePath(path.c_str());
  if (result == DRAVOLIN_OK) {
    Out("config-path = " + TextQuoted(path) + "\n");
    write.Done();
    return kExitOk;
  }
  if (path.size() >= dravolin::kConfigPathCapacity)
    return Failed("QMVSetConfigFilePath", result,
                  "refused: the path holds at most " + std::to_string(dravolin::kConfigPathCapacity - 1) +
                      " bytes, and this path has " + std::to_string(path.size()) + " bytes");
  return Failed("QMVSetConfigFilePath", result, DravolinResultText(result));
}

int FlagQmv(const ModeValues& v) {
  Report r(v.json);
  r.Field("protect_flag", P_GetProtectFlag(v.mode));
  return kExitOk;
}

namespace {

int ChangeQmv(const PidValues& v, bool add) {
  const uint32_t pid = v.pid;
  const SectionWrite write(dravolin::kQmvSection);
  const int32_t result = add ? AddQMVDepend(pid) : DelQMVDepend(pid);
  if (result != DRAVOLIN_OK) return Failed(add ? "AddQMVDepend" : "DelQMVDepend", result, DravolinResultText(result));
  Out(std::string(add ? "added " : "removed ") + std::to_string(pid) + "\n");
  write.Done();
  return kExitOk;
}

}  // namespace

int AddQmv(const PidValues& v) { return ChangeQmv(v, true); }
int DelQmv(const PidValues& v) { return ChangeQmv(v, false); }

}  // namespace ctl
