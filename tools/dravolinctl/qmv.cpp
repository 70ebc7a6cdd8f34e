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

void ShowPolicies(Report& r) {
  r.BeginObject("policies");
  for (int32_t code = dravolin::kFirstPolicyCode; code <= dravolin::kLastPolicyCode; ++code) {
    const std::string key = std::to_string(code);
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
  r.BeginArray("processes");
  if (const QmvSegment* q = Lib().state().Attach<QmvSegment>()) {
    for (int i = 0; i < DRAVOLIN_PID_SLOTS; ++i) {
      const uint32_t pid = dravolin::Load(q->QmvPids[i]);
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

int GetPolicy(const Invocation& in) {
  const int32_t code = in.Int32(0);
  int32_t value = 0;
  char text[dravolin::kPolicyTextCapacity] = "";
  const int32_t result = QMVGetPolicy(code, &value, text);
  if (result != DRAVOLIN_OK) return Failed("QMVGetPolicy", result, DravolinResultText(result));
  Report r(in.json);
  if (IsTextPolicy(code)) {
    r.Field(in.Text(0).c_str(), text);
  } else {
    r.Field(in.Text(0).c_str(), value);
  }
  return kExitOk;
}

int SetPolicy(const Invocation& in) {
  const int32_t code = in.Int32(0);
  std::int64_t value = 0;
  if (!IsTextPolicy(code) && !ParseNumberInRange(in.Text(1), INT32_MIN, INT32_MAX, &value))
    return Usage(TextQuoted(in.Text(1)) + " is not a valid value of policy " + std::to_string(code) +
                 " (a 32-bit signed integer, decimal or 0x-hexadecimal)");
  const SectionWrite write(dravolin::kQmvSection);
  const int32_t result = QMVSetPolicy(code, static_cast<int32_t>(value), in.Text(1).c_str());
  if (result != DRAVOLIN_OK) return Failed("QMVSetPolicy", result, DravolinResultText(result));
  Out("policy " + std::to_string(code) + " set\n");
  write.Done();
  return kExitOk;
}

int ShowConfigPath(const Invocation& in) {
  char path[dravolin::kConfigPathCapacity];
  const int32_t result = QMVGetConfigFilePath(path);
  if (result != DRAVOLIN_OK) return Failed("QMVGetConfigFilePath", result, DravolinResultText(result));
  Report r(in.json);
  r.Field("config_path", path);
  return kExitOk;
}

int SetConfigPath(const Invocation& in) {
  const std::string& path = in.Text(0);
  const SectionWrite write(dravolin::kQmvSection);
  const int32_t result = QMVSetConfigFilePath(path.c_str());
  if (result == DRAVOLIN_OK) {
    Out("config-path = " + TextQuoted(path) + "\n");
    write.Done();
    return kExitOk;
  }
  if (path.size() >= dravolin::kConfigPathCapacity)
    return Failed(
        "QMVSetConfigFilePath", result,
        "refused: the path holds at most " + std::to_string(dravolin::kConfigPathCapacity - 1) + " characters");
  return Failed("QMVSetConfigFilePath", result, DravolinResultText(result));
}

int FlagQmv(const Invocation& in) {
  Report r(in.json);
  r.Field("protect_flag", P_GetProtectFlag(in.Int32(0)));
  return kExitOk;
}

namespace {

int ChangeQmv(const Invocation& in, bool add) {
  const uint32_t pid = in.Uint32(0);
  const SectionWrite write(dravolin::kQmvSection);
  const int32_t result = add ? AddQMVDepend(pid) : DelQMVDepend(pid);
  if (result != DRAVOLIN_OK) return Failed(add ? "AddQMVDepend" : "DelQMVDepend", result, DravolinResultText(result));
  Out(std::string(add ? "added " : "removed ") + std::to_string(pid) + "\n");
  write.Done();
  return kExitOk;
}

}  // namespace

int AddQmv(const Invocation& in) { return ChangeQmv(in, true); }
int DelQmv(const Invocation& in) { return ChangeQmv(in, false); }

}  // namespace ctl
